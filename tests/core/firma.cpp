/*
 * Tests the signing helpers: the name of the signed output, the program, working folder and
 * argument list built from AutoFirma settings, the signer folder, and the judgement of a signing
 * run against a mark of the output taken beforehand. One test runs a fake signer through fork and
 * execv with no shell, to show that every argument arrives unchanged as a single word. The
 * remaining tests cover finding installed programs from desktop entry files in XDG data folders.
 * The CarpetasXdg fixture saves HOME and the XDG variables and restores them, because its test
 * changes them.
 */
#include "signing/Firma.h"
#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates any missing parent folders and overwrites the file; binary mode keeps "\r\n" line ends
// exactly as given.
void Escribir(const fs::path& fichero, const std::string& contenido)
{
    fs::create_directories(fichero.parent_path());
    std::ofstream(fichero, std::ios::binary) << contenido;
}

// ------------------------------------------------------------------ output name and command

struct CasoSalida
{
    const char* entrada;
    const char* salida;
};

// The last three characters, whatever they are, become XSIG: "F001.xml" gives "F001.XSIG".
// Characters are counted rather than bytes, so the two-byte ñ counts once, and a name shorter than
// three characters loses only its own characters, never the folder part.
constexpr CasoSalida kSalidas[] = {
    {"F001.xml", "F001.XSIG"},
    {"/home/ana/Mis Facturas/F001.XML", "/home/ana/Mis Facturas/F001.XSIG"},
    {"/home/ana/Factura 7.xml", "/home/ana/Factura 7.XSIG"},
    {"/home/ana/F001.ini", "/home/ana/F001.XSIG"},
    {"/home/ana/F001", "/home/ana/FXSIG"}, // no extension: three characters go all the same
    {"/home/ana/Facturaño", "/home/ana/FacturXSIG"}, // characters, not bytes
    {"/home/ana/ab", "/home/ana/XSIG"}, // never the separator: the output stays in the folder
    {"ab", "XSIG"},
    {"", "XSIG"},
};

TEST(RutaSalida, TresUltimosCaracteresPorXsig)
{
    for (const CasoSalida& c : kSalidas) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(signing::RutaSalida(c.entrada), c.salida);
    }
}

// Fills, in order, the installation folder /opt/AutoFirma, the program name AutoFirma, then the
// command words and the format words.
settings::AutoFirmaSettings Ajustes(std::string comando, std::string firma)
{
    return {"/opt/AutoFirma", "AutoFirma", std::move(comando), std::move(firma)};
}

TEST(ComponerOrden, PalabrasDelComandoYDelFormatoEnSuSitio)
{
    const std::string entrada = "/home/ana/Mis Facturas/Factura 7.xml";
    const std::string salida = "/home/ana/Mis Facturas/Factura 7.XSIG";
    // Arguments go as command words, "-i" input, "-o" output, then format words; the program is
    // the folder joined with its name, and the folder is also the working folder.
    const signing::Orden orden = signing::ComponerOrden(Ajustes("Sign -certgui", "-format FACTURAE"), entrada, salida);
    EXPECT_EQ(orden.programa, "/opt/AutoFirma/AutoFirma");
    EXPECT_EQ(orden.carpetaTrabajo, "/opt/AutoFirma");
    EXPECT_EQ(orden.argumentos,
        (std::vector<std::string> {"Sign", "-certgui", "-i", entrada, "-o", salida, "-format", "FACTURAE"}));

    // An empty command (no item chosen when saving) starts at -i; extra blanks make no empty words.
    EXPECT_EQ(signing::ComponerOrden(Ajustes("", ""), "e.xml", "e.XSIG").argumentos,
        (std::vector<std::string> {"-i", "e.xml", "-o", "e.XSIG"}));
    // Spaces and tabs both separate words, and runs of them produce no empty arguments.
    EXPECT_EQ(signing::ComponerOrden(Ajustes("  Sign \t -gui ", " -format  XADES"), "e", "s").argumentos,
        (std::vector<std::string> {"Sign", "-gui", "-i", "e", "-o", "s", "-format", "XADES"}));
}

TEST(ComponerOrden, ProgramaDentroDeLaCarpeta)
{
    settings::AutoFirmaSettings ajustes = Ajustes("", "");
    ajustes.rutaPrograma = "/opt/Auto Firma/";
    // A trailing slash on the folder is not doubled when the program name is appended.
    EXPECT_EQ(signing::ComponerOrden(ajustes, "e", "s").programa, "/opt/Auto Firma/AutoFirma");
    ajustes.programa = "/bin/sh"; // looks absolute, still inside the folder
    // The name is appended even when it starts with a slash, giving "//", so the program stays
    // inside the folder.
    EXPECT_EQ(signing::ComponerOrden(ajustes, "e", "s").programa, "/opt/Auto Firma//bin/sh");
}

TEST(ComponerOrden, CadaRutaEsUnSoloArgumento)
{
    // Quotes, command substitution, separators, leading dashes, a glob and the empty string must
    // each pass through as one unchanged element.
    const char* const rutas[] = {
        "/home/ana/Mis Facturas/Factura 7.xml",
        "/home/ana/\"Facturas\" 'viejas'/F1.xml",
        "/home/ana/$(touch pwned)/`id`.xml",
        "/home/ana/a; rm -rf ~ && echo|F1.xml",
        "-rf.xml",
        "--help",
        "*",
        "",
    };
    for (const char* ruta : rutas) {
        SCOPED_TRACE(ruta);
        const signing::Orden orden = signing::ComponerOrden(Ajustes("Sign -gui", "-format AUTO"), ruta, ruta);
        EXPECT_EQ(
            orden.argumentos, (std::vector<std::string> {"Sign", "-gui", "-i", ruta, "-o", ruta, "-format", "AUTO"}));
    }
}

// Starts the fake signer exactly as composed (no shell) and reads back what it received.
TEST(ComponerOrden, LosArgumentosLleganAlProgramaIntactos)
{
    const char* bin = std::getenv("BRASVEL_BIN");
    // Skips rather than fails when the binaries folder is not set.
    if (bin == nullptr) GTEST_SKIP() << "BRASVEL_BIN not set";
    const fs::path firmador = fs::path(bin) / "firmador_falso";
    ASSERT_TRUE(fs::exists(firmador)) << firmador;

    TempDir tmp;
    // Spaces, quotes and $(...) in the folder, the program name and the input path would create a
    // file named pwned if a shell ever interpreted them.
    const fs::path instalacion = tmp.Ruta() / "Auto Firma $(touch pwned); 'x'";
    fs::create_directories(instalacion);
    // The symlink lets the fake signer run under a name containing quotes and a space.
    fs::create_symlink(firmador, instalacion / "firmador \"falso\"");
    const fs::path entrada = tmp.Ruta() / "Mis \"Facturas\"; $(touch pwned)" / "-Factura 7.xml";
    Escribir(entrada, "<Facturae/>");

    const settings::AutoFirmaSettings ajustes {
        instalacion.string(), "firmador \"falso\"", "Sign -certgui", "-format FACTURAE"};
    const std::string salida = signing::RutaSalida(entrada.string());
    const signing::Orden orden = signing::ComponerOrden(ajustes, entrada.string(), salida);

    // execv needs non-const char*, so it points into local copies that outlive the call, with the
    // program path as argv[0] and a null terminator.
    std::vector<char*> argv;
    std::string programa = orden.programa;
    std::vector<std::string> argumentos = orden.argumentos;
    argv.push_back(programa.data());
    for (std::string& a : argumentos)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    unsetenv("FIRMADOR_REGISTRO");
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    // In the child, a failed chdir or execv ends with _exit(127), which skips the parent's atexit
    // handlers and test framework cleanup.
    if (pid == 0) {
        if (chdir(orden.carpetaTrabajo.c_str()) == 0) execv(programa.c_str(), argv.data());
        _exit(127);
    }
    int estado = 0;
    ASSERT_EQ(waitpid(pid, &estado, 0), pid);
    ASSERT_TRUE(WIFEXITED(estado));
    ASSERT_EQ(WEXITSTATUS(estado), 0);

    // The fake signer's log must list the program, its working folder, each argument in order and
    // then "fin", read from the installation folder.
    std::vector<std::string> esperado = {"programa=" + orden.programa, "carpeta=" + instalacion.string()};
    for (const std::string& a : orden.argumentos)
        esperado.push_back("argumento=" + a);
    esperado.push_back("fin");
    std::vector<std::string> lineas;
    std::istringstream registro(LeerFichero(instalacion / "firmador.log"));
    for (std::string linea; std::getline(registro, linea);)
        lineas.push_back(linea);
    EXPECT_EQ(lineas, esperado);
    // The signed file lands at RutaSalida's path next to the input and holds "FIRMADO:" followed
    // by the input.
    EXPECT_EQ(LeerFichero(entrada.parent_path() / "-Factura 7.XSIG"), "FIRMADO:<Facturae/>");
    // No pwned file in either folder shows that no shell ran any part of the command.
    EXPECT_FALSE(fs::exists(instalacion / "pwned"));
    EXPECT_FALSE(fs::exists(tmp.Ruta() / "pwned"));
}

TEST(CarpetaDelFirmador, UnaCarpetaRelativaSeTomaDesdeLaDelPrograma)
{
    struct Caso
    {
        const char* ruta;
        const char* carpeta;
    };
    // A relative folder is joined onto the program's folder without normalising "..", blanks count
    // as a relative name, and an empty path stays empty.
    const Caso casos[] = {
        {"/opt/AutoFirma", "/opt/AutoFirma"},
        {"AutoFirma", "/usr/lib/brasvel/AutoFirma"},
        {"../AutoFirma", "/usr/lib/brasvel/../AutoFirma"},
        {"   ", "/usr/lib/brasvel/   "},
        {"", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ruta);
        EXPECT_EQ(signing::CarpetaDelFirmador(c.ruta, "/usr/lib/brasvel"), c.carpeta);
        // A trailing slash on the base must give the same result.
        EXPECT_EQ(signing::CarpetaDelFirmador(c.ruta, "/usr/lib/brasvel/"), c.carpeta);
    }
}

TEST(ComprobarFirma, SoloUnFicheroFirmadoNuevoDeUnFirmadorQueTerminaBien)
{
    TempDir tmp;
    const fs::path salida = tmp.Ruta() / "F001.XSIG";
    const signing::Resultado bien {true, {}, true, 0};
    // The mark taken before signing records whether the output already existed.
    const signing::MarcaFichero nada = signing::Marcar(salida);
    EXPECT_FALSE(nada.existe);
    EXPECT_EQ(signing::ComprobarFirma(bien, nada, salida),
        "¡¡¡ AutoFirma terminó sin crear el fichero firmado " + salida.string() + " !!!");

    Escribir(salida, "FIRMADO:1");
    const signing::MarcaFichero primera = signing::Marcar(salida);
    // A file created after an empty mark is accepted.
    EXPECT_EQ(signing::ComprobarFirma(bien, nada, salida), std::nullopt);
    // An output identical to the one marked beforehand counts as left from an earlier run.
    EXPECT_EQ(signing::ComprobarFirma(bien, primera, salida),
        "¡¡¡ AutoFirma terminó sin crear un fichero firmado nuevo: " + salida.string() + " es de antes !!!");
    Escribir(salida, "FIRMADO:22");
    // Rewriting the output with different, longer content after the mark makes it count as new.
    EXPECT_EQ(signing::ComprobarFirma(bien, primera, salida), std::nullopt);

    // A failure counts whatever file is there.
    EXPECT_EQ(signing::ComprobarFirma({true, {}, true, 1}, nada, salida),
        "¡¡¡ AutoFirma terminó con el código 1: la factura no se ha firmado !!!");
    // A non-zero exit code or an abnormal end is reported even when an output file exists.
    EXPECT_EQ(signing::ComprobarFirma({true, {}, false, 0}, nada, salida),
        "¡¡¡ AutoFirma terminó de forma anormal: la factura no se ha firmado !!!");
}

// ------------------------------------------------------------------ installed programs

TEST(ProgramasEnEscritorio, NombresConExecOrdenados)
{
    TempDir tmp;
    const fs::path usuario = tmp.Ruta() / "usuario" / "applications";
    const fs::path sistema = tmp.Ruta() / "sistema" / "applications";
    // Subfolders such as kde are searched, and only *.desktop files are read. Only Name and Exec
    // from the [Desktop Entry] group count, so localised Name[es] is ignored, blanks around "="
    // are trimmed, and CRLF line ends are accepted.
    Escribir(usuario / "visor.desktop", "[Desktop Entry]\nType=Application\nName=Visor\nExec=visor %f\n");
    Escribir(sistema / "org.autofirma.desktop",
        "[Desktop Entry]\r\nName=autoFIRMA\r\nName[es]=Firma\r\nExec=/usr/bin/autofirma %u\r\n");
    Escribir(sistema / "kde" / "calc.desktop", "# comentario\n\n[Desktop Entry]\nName = Calculadora\nExec = calc\n");
    Escribir(sistema / "sin-exec.desktop", "[Desktop Entry]\nName=Sin Orden\nTryExec=x\n");
    Escribir(sistema / "accion.desktop", "[Desktop Entry]\nName=Solo Accion\n[Desktop Action a]\nExec=a\n");
    Escribir(sistema / "otro-grupo.desktop", "[Otro]\nName=Fuera\nExec=f\n[Desktop Entry]\nName=Dentro\nExec=d\n");
    // "\s" decodes to a space and "\\" to a single backslash.
    Escribir(sistema / "escapes.desktop", "[Desktop Entry]\nName=\\sEditor\\\\ de textos\nExec=ed\n");
    Escribir(sistema / "nota.txt", "[Desktop Entry]\nName=Nota\nExec=n\n");
    constexpr char kBasura[] = "\x00\xff[[[=\n==\n[Desktop Entry\nName\n";
    Escribir(sistema / "basura.desktop", std::string(kBasura, sizeof kBasura - 1));
    // The user's entry hides the system one of the same id; Hidden=true removes it altogether.
    Escribir(usuario / "dup.desktop", "[Desktop Entry]\nName=Primero\nExec=p\n");
    Escribir(sistema / "dup.desktop", "[Desktop Entry]\nName=Segundo\nExec=s\n");
    Escribir(usuario / "oculto.desktop", "[Desktop Entry]\nName=Oculto\nExec=o\nHidden=true\n");
    Escribir(sistema / "oculto.desktop", "[Desktop Entry]\nName=Oculto\nExec=o\n");
    // Opening a FIFO would block forever.
    ASSERT_EQ(mkfifo((sistema / "tuberia.desktop").c_str(), 0600), 0);

    const std::vector<std::string> nombres
        = signing::ProgramasEnEscritorio({usuario, tmp.Ruta() / "no-existe", sistema});
    // Names are sorted by byte value, so the leading space comes first and lowercase "autoFIRMA"
    // comes last.
    EXPECT_EQ(nombres,
        (std::vector<std::string> {" Editor\\ de textos", "Calculadora", "Dentro", "Primero", "Visor", "autoFIRMA"}));
    EXPECT_TRUE(signing::AutoFirmaDetectada(nombres));
    // The user folder alone lacks the autofirma entry.
    EXPECT_FALSE(signing::AutoFirmaDetectada(signing::ProgramasEnEscritorio({usuario})));
}

TEST(AutoFirmaDetectada, SoloMayusculasDeAaZ)
{
    struct Caso
    {
        std::vector<std::string> nombres;
        bool detectada;
    };
    // A name matches when it contains "autofirma" anywhere, ignoring case for A to Z only; a space
    // inside the word prevents the match.
    const Caso casos[] = {
        {{"AutoFirma"}, true},
        {{"Editor", "Cliente autofirma 1.8"}, true},
        {{"AUTOFIRMA"}, true},
        {{"Auto Firma"}, false},
        {{"Cliente @firma"}, false},
        {{}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::PrintToString(c.nombres));
        EXPECT_EQ(signing::AutoFirmaDetectada(c.nombres), c.detectada);
    }
}

class CarpetasXdg : public testing::Test
{
protected:
    // Records each variable's value, or its absence as nullopt, in the same order as kVariables.
    void SetUp() override
    {
        for (const char* nombre : kVariables) {
            const char* valor = std::getenv(nombre);
            m_guardadas.push_back(valor ? std::optional<std::string>(valor) : std::nullopt);
        }
    }
    void TearDown() override
    {
        // Sets each variable back to its saved value, or unsets it if it was absent, so changes
        // made in the test do not reach later tests.
        for (std::size_t i = 0; i < std::size(kVariables); ++i)
            Poner(kVariables[i], m_guardadas[i] ? m_guardadas[i]->c_str() : nullptr);
    }
    static void Poner(const char* nombre, const char* valor)
    {
        if (valor)
            setenv(nombre, valor, 1);
        else
            unsetenv(nombre);
    }

    static constexpr const char* kVariables[] = {"HOME", "XDG_DATA_HOME", "XDG_DATA_DIRS"};
    std::vector<std::optional<std::string>> m_guardadas;
};

TEST_F(CarpetasXdg, DelEntornoConValoresPorDefecto)
{
    struct Caso
    {
        const char* home;
        const char* datosUsuario;
        const char* datosSistema;
        std::vector<fs::path> carpetas;
    };
    // With the variables unset, defaults apply. XDG_DATA_DIRS is split on ":", dropping relative
    // and empty entries and not doubling a trailing slash. A relative XDG_DATA_HOME falls back to
    // HOME/.local/share, an empty XDG_DATA_DIRS gives the default system folders, and without HOME
    // or XDG_DATA_HOME there is no user folder.
    const Caso casos[] = {
        {"/home/ana", nullptr, nullptr,
            {"/home/ana/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
        {"/home/ana", "/datos/ana", "/opt/share:relativo::/srv/share/",
            {"/datos/ana/applications", "/opt/share/applications", "/srv/share/applications"}},
        {"/home/ana", "relativo", "",
            {"/home/ana/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}},
        {nullptr, nullptr, "/opt/share", {"/opt/share/applications"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << (c.home ? c.home : "-") << " " << (c.datosUsuario ? c.datosUsuario : "-")
                                        << " " << (c.datosSistema ? c.datosSistema : "-"));
        Poner("HOME", c.home);
        Poner("XDG_DATA_HOME", c.datosUsuario);
        Poner("XDG_DATA_DIRS", c.datosSistema);
        EXPECT_EQ(signing::CarpetasAplicacionesXdg(), c.carpetas);
    }
}

} // namespace
