/*
 * Tests for ProfileFile, an INI reader and writer. They cover how sections, keys, quotes, comments
 * and line ends are read, and how integers and over-long values are read. Writes must change the
 * file in place while keeping its layout, line ends and encoding (Windows-1252, UTF-8 with or
 * without mark, UTF-16 in either byte order). Save errors and damaged or huge input are covered
 * too. Each test writes a file into a TempDir, opens it with ProfileFile, reads through Leer,
 * LeerTexto or LeerEntero, changes it with Escribir, and saves with Guardar, which reports failure
 * through its error string.
 */
#include "settings/ProfileFile.h"

#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using settings::ProfileFile;

namespace {

// One expected read; an empty valor means the key must be absent.
struct Lectura
{
    const char* seccion;
    const char* clave;
    std::optional<std::string> valor;
};

// Each read is traced with its section and key, so a failure names its case.
void ComprobarLecturas(const ProfileFile& ini, const std::vector<Lectura>& casos)
{
    for (const Lectura& c : casos) {
        SCOPED_TRACE(testing::Message() << "[" << c.seccion << "] " << c.clave);
        EXPECT_EQ(ini.Leer(c.seccion, c.clave), c.valor);
    }
}

// Puts a byte order mark first, little-endian by default, then splits each UTF-16 unit into low
// and high byte in that order. Characters beyond 16 bits are already two units in the u16 literal.
std::string Utf16(std::u16string_view texto, bool granEndian = false)
{
    std::string bytes = granEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : texto) {
        const char bajo = static_cast<char>(u & 0xFF), alto = static_cast<char>(u >> 8);
        bytes += granEndian ? alto : bajo;
        bytes += granEndian ? bajo : alto;
    }
    return bytes;
}

// Besides the quoting and comment cases, a key before any section, a second a=, a later [s] copy,
// an unclosed header and a non-ASCII section name check which copies count and how names compare.
constexpr char kReglas[] = "pre=antes\n"
                           "[S]\n"
                           "a=1\n"
                           " Bb = dos  palabras \n"
                           "c=\n"
                           "d=\"v\"\n"
                           "e=  \"v\"  \n"
                           "f=\" v \"\n"
                           "g=\"\"v\"\"\n"
                           "h=\"a\"b\"\n"
                           "i=\"\"\n"
                           "j=\"v\n"
                           "k=v\"\n"
                           "l=\"v'\n"
                           "m=\"a\"b\n"
                           "n=\"\n"
                           "o='v'\n"
                           "p=4 ;x\n"
                           "#q=5\n"
                           ";r=6\n"
                           "  ;s=7\n"
                           "sin igual\n"
                           "=vacio\n"
                           "a=segundo\n"
                           "t\t=\tcon tab\t\n"
                           "u=x=y\n"
                           "\vv\v=\vcon tab vertical\v\n"
                           "[ Otra  Sec ]  basura\n"
                           "x=1\n"
                           "[s]\n"
                           "a=duplicada\n"
                           "solo=en la copia\n"
                           "  [Abierta\n"
                           "y=2\n"
                           "[A\xC3\x91O]\n"
                           "z=3";

// Names compare without case and with outer blanks, tabs and vertical tabs trimmed, but inner
// blanks kept. A value loses outer blanks and then one pair of matching double or single quotes,
// only when the pair encloses the whole value. ';' starts a comment only at the start of a line
// after blanks, and '#' never does. The first section copy and the first key win. Text after ']'
// is ignored, and an unclosed header ends at the line end. The two last-section reads show that
// its non-ASCII bytes must match exactly.
TEST(ProfileFileLeer, ReglasDeWindows)
{
    TempDir dir;
    const ProfileFile ini(dir.Escribir("r.ini", kReglas));
    ComprobarLecturas(ini,
        {
            {"S", "a", "1"},
            {"s", "A", "1"},
            {"S", "BB", "dos  palabras"},
            {"S", "c", ""},
            {"S", "d", "v"},
            {"S", "e", "v"},
            {"S", "f", " v "},
            {"S", "g", "\"v\""},
            {"S", "h", "a\"b"},
            {"S", "i", ""},
            {"S", "j", "\"v"},
            {"S", "k", "v\""},
            {"S", "l", "\"v'"},
            {"S", "m", "\"a\"b"},
            {"S", "n", "\""},
            {"S", "o", "v"},
            {"S", "p", "4 ;x"},
            {"S", "#q", "5"},
            {"S", ";r", std::nullopt},
            {"S", "r", std::nullopt},
            {"S", "s", std::nullopt},
            {"S", "sin igual", std::nullopt},
            {"S", "", "vacio"},
            {"S", "t", "con tab"},
            {"S", "u", "x=y"},
            {"S", "v", "con tab vertical"},
            {" S\t", "\va ", "1"},
            {"\vs", " bb\t", "dos  palabras"},
            {"  otra  sec ", "x ", "1"},
            {"S", "pre", std::nullopt},
            {"S", "x", std::nullopt},
            {"otra  sec", "x", "1"},
            {"Otra Sec", "x", std::nullopt},
            {"S", "solo", std::nullopt},
            {"abierta", "y", "2"},
            {"a\xC3\x91o", "z", "3"},
            {"a\xC3\xB1o", "z", std::nullopt},
            {"Nada", "a", std::nullopt},
        });
    // The default is used only for a missing key; a key present with an empty value returns empty.
    EXPECT_EQ(ini.LeerTexto("S", "c", "defecto"), "");
    EXPECT_EQ(ini.LeerTexto("S", "falta", "defecto"), "defecto");
    // Keys of the first section copy, in file order and original spelling, each once; the empty
    // key is included, comment lines and lines without '=' are not.
    EXPECT_EQ(ini.Claves("s"),
        (std::vector<std::string> {
            "a", "Bb", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "#q", "", "t", "u", "v"}));
    EXPECT_EQ(ini.Claves(" S "), ini.Claves("S"));
}

// CR, LF and CRLF each end a line, even mixed in one file.
TEST(ProfileFileLeer, FinesDeLineaMezclados)
{
    TempDir dir;
    const ProfileFile ini(dir.Escribir("r.ini", "[S]\r\na=1\rb=2\nc=3\r\n\r\n[T]\rd=4"));
    ComprobarLecturas(ini, {{"S", "a", "1"}, {"S", "b", "2"}, {"S", "c", "3"}, {"T", "d", "4"}});
}

// LeerEntero reads the leading integer after outer blanks, quotes and one sign touching the
// digits, and stops at the first non-digit. No digits gives 0, not the default. Overflow gives the
// largest long long. The default 99 appears only for a missing key.
TEST(ProfileFileLeer, EnteroALaManeraDelPerfil)
{
    TempDir dir;
    const ProfileFile ini(dir.Escribir(
        "r.ini", "[N]\nA=12abc\nB=abc\nC=\nD=-5\nE=+7\nF=  42  \nG=\"13\"\nH=99999999999999999999999\nI=-3x\nJ=- 3\n"));
    struct Caso
    {
        const char* clave;
        long long valor;
    };
    constexpr Caso kCasos[] = {{"A", 12}, {"B", 0}, {"C", 0}, {"D", -5}, {"E", 7}, {"F", 42}, {"G", 13},
        {"H", std::numeric_limits<long long>::max()}, {"I", -3}, {"J", 0}, {"falta", 99}};
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.clave);
        EXPECT_EQ(ini.LeerEntero("N", c.clave, 99), c.valor);
    }
}

// Values are cut to 2047 characters, not bytes. 2048 quoted x keep 2047, 2047 y stay whole, and
// 3000 two-byte sequences keep 2047 of them, 4094 bytes, without splitting one.
TEST(ProfileFileLeer, ValorCortadoA2047CaracteresSinPartirNinguno)
{
    std::string enes;
    for (int i = 0; i < 3000; ++i)
        enes += "\xC3\xB1";
    TempDir dir;
    const ProfileFile ini(dir.Escribir("r.ini",
        "[S]\nlargo=\"" + std::string(2048, 'x') + "\"\njusto=" + std::string(2047, 'y') + "\nenes=" + enes + "\n"));
    EXPECT_EQ(ini.LeerTexto("S", "largo"), std::string(2047, 'x'));
    EXPECT_EQ(ini.LeerTexto("S", "justo"), std::string(2047, 'y'));
    EXPECT_EQ(ini.LeerTexto("S", "enes"), enes.substr(0, 2 * 2047));
}

struct Escritura
{
    const char* seccion;
    const char* clave;
    std::string valor;
};

struct CasoEscritura
{
    const char* nombre;
    std::optional<std::string> inicial; // nullopt: no file yet
    std::vector<Escritura> escrituras;
    // The whole file, byte for byte, expected after the writes and a save.
    std::string final;
};

// An existing key is replaced on its own line, keeping its spelling and the text before '='; the
// old value and its ';x' go. A new key goes after the section's last key, before comments and
// blank lines. A new section goes at the end, with a line end added first when the last line had
// none. Line ends follow the file, and a new file gets CRLF. Only the first section copy and first
// key change. Each CR or LF in a value becomes one blank. Values are written as given, and names
// are trimmed on writing.
TEST(ProfileFileEscribir, CambiaSoloLoQueDebe)
{
    const CasoEscritura kCasos[] = {
        {"fichero nuevo", std::nullopt, {{"S", "k", "v"}, {"S", "k2", "v2"}}, "[S]\r\nk=v\r\nk2=v2\r\n"},
        {"en su sitio, con la grafía original", "[Sec]\r\na=1\r\n; nota\r\nClave = viejo ;x\r\n\r\n[T]\r\nx=1\r\n",
            {{"SEC", "CLAVE", "nuevo"}}, "[Sec]\r\na=1\r\n; nota\r\nClave =nuevo\r\n\r\n[T]\r\nx=1\r\n"},
        {"clave nueva tras la última clave", "[S]\na=1\n;c\n\n[T]\nx=1\n", {{"S", "n", "2"}},
            "[S]\na=1\nn=2\n;c\n\n[T]\nx=1\n"},
        {"sección sin claves", "[S]\n[T]\n", {{"s", "k", "v"}}, "[S]\nk=v\n[T]\n"},
        {"sección nueva al final sin línea en blanco", "[S]\r\na=1", {{"T", "k", "v"}}, "[S]\r\na=1\r\n[T]\r\nk=v\r\n"},
        {"cabecera sin fin de línea", "[S]", {{"S", "k", "v"}}, "[S]\r\nk=v\r\n"},
        {"solo CR", "[S]\ra=1\r", {{"S", "b", "2"}}, "[S]\ra=1\rb=2\r"},
        {"primera sección y primera copia", "a=0\n[S]\na=1\na=2\n[s]\nb=3\n", {{"S", "a", "9"}, {"S", "b", "8"}},
            "a=0\n[S]\na=9\na=2\nb=8\n[s]\nb=3\n"},
        {"saltos de línea del valor", "[S]\na=1\n", {{"S", "a", "x\r\ny\rz\nw"}}, "[S]\na=x  y z w\n"},
        {"valor tal cual", "[S]\na=1\n", {{"S", "a", "  \"q\"  "}}, "[S]\na=  \"q\"  \n"},
        {"valor vacío", "[S]\na=1\n", {{"S", "a", ""}}, "[S]\na=\n"},
        {"nombres con blancos alrededor", "[Lugo]\r\nORGANO=1\r\n",
            {{"LUGO ", " organo\v", "2"}, {" Nueva\t", " k ", "v"}, {"nueva", "k", "w"}},
            "[Lugo]\r\nORGANO=2\r\n[Nueva]\r\nk=w\r\n"},
    };
    for (const CasoEscritura& c : kCasos) {
        SCOPED_TRACE(c.nombre);
        TempDir dir;
        const auto ruta = c.inicial ? dir.Escribir("w.ini", *c.inicial) : dir / "w.ini";
        ProfileFile ini(ruta);
        for (const Escritura& e : c.escrituras)
            ini.Escribir(e.seccion, e.clave, e.valor);
        // Reads must see pending writes before Guardar.
        for (const Escritura& e : c.escrituras)
            EXPECT_TRUE(ini.Leer(e.seccion, e.clave).has_value());
        std::string error;
        ASSERT_TRUE(ini.Guardar(error)) << error;
        EXPECT_EQ(dir.Leer("w.ini"), c.final);
    }
}

// Bytes that are not UTF-8 are read as Windows-1252 and handed out as UTF-8. On save every
// untouched line, the comment included, keeps its original bytes, and the changed value goes back
// to one byte per character.
TEST(ProfileFileCodificacion, Windows1252SeReescribeIgualSalvoElValor)
{
    TempDir dir;
    const std::string antes = "; ficha de Pe\xF1"
                              "a\r\n[Datos]\r\nNombre=Pe\xF1"
                              "a Mu\xF1oz\r\nCiudad=Ourense\r\nNota=\x80 5 \x81\r\n";
    ProfileFile ini(dir.Escribir("a.ini", antes));
    EXPECT_EQ(ini.LeerTexto("datos", "nombre"),
        "Pe\xC3\xB1"
        "a Mu\xC3\xB1oz");
    EXPECT_EQ(ini.LeerTexto("datos", "nota"), "\xE2\x82\xAC 5 \xC2\x81");
    ini.Escribir("Datos", "Ciudad", "Cami\xC3\xB1o");
    std::string error;
    ASSERT_TRUE(ini.Guardar(error)) << error;
    EXPECT_EQ(dir.Leer("a.ini"),
        "; ficha de Pe\xF1"
        "a\r\n[Datos]\r\nNombre=Pe\xF1"
        "a Mu\xF1oz\r\nCiudad=Cami\xF1o\r\nNota=\x80 5 \x81\r\n");
}

TEST(ProfileFileCodificacion, Utf16SigueSiendoUtf16ConSusBytesRaros)
{
    // Big-endian with its mark reads like little-endian, and stays big-endian.
    for (const bool granEndian : {false, true}) {
        SCOPED_TRACE(granEndian ? "UTF-16BE" : "UTF-16LE");
        TempDir dir;
        // A lone surrogate and a last odd byte are not text, but they are the user's bytes.
        const std::string cola = Utf16(u"x=\xD800\r\n", granEndian).substr(2) + "!";
        ProfileFile ini(
            dir.Escribir("u.ini", Utf16(u"[Datos]\r\nNombre=Peña\r\nCiudad=Vigo \U0001F600\r\n", granEndian) + cola));
        EXPECT_EQ(ini.LeerTexto("DATOS", "Nombre"),
            "Pe\xC3\xB1"
            "a");
        EXPECT_EQ(ini.LeerTexto("Datos", "Ciudad"), "Vigo 😀");
        ini.Escribir("Datos", "Ciudad", "Lugo");
        std::string error;
        ASSERT_TRUE(ini.Guardar(error)) << error;
        // Only the Ciudad line changes; the mark, the byte order and the odd tail come back
        // exactly as read.
        EXPECT_EQ(dir.Leer("u.ini"), Utf16(u"[Datos]\r\nNombre=Peña\r\nCiudad=Lugo\r\n", granEndian) + cola);
    }
}

// A value that Windows-1252 cannot hold turns the whole file into UTF-16 little-endian with a mark
// on save, old lines included, and a fresh read returns both values unchanged.
TEST(ProfileFileCodificacion, CaracterFueraDe1252PasaElFicheroAUtf16)
{
    TempDir dir;
    ProfileFile ini(dir.Escribir("a.ini",
        "[S]\r\nA=Pe\xF1"
        "a\r\n"));
    ini.Escribir("S", "B",
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA \xF0\x9F\x98\x80");
    std::string error;
    ASSERT_TRUE(ini.Guardar(error)) << error;
    EXPECT_EQ(dir.Leer("a.ini"), Utf16(u"[S]\r\nA=Peña\r\nB=Łódź \U0001F600\r\n"));
    const ProfileFile otra(dir / "a.ini");
    EXPECT_EQ(otra.LeerTexto("S", "A"),
        "Pe\xC3\xB1"
        "a");
    EXPECT_EQ(otra.LeerTexto("S", "B"),
        "\xC5\x81\xC3\xB3"
        "d\xC5\xBA \xF0\x9F\x98\x80");
}

// A UTF-8 file stays UTF-8, keeping its mark when it has one and adding none when it has not, even
// for a value that would have forced a Windows-1252 file into UTF-16.
TEST(ProfileFileCodificacion, Utf8ConYSinMarcaSeConserva)
{
    struct Caso
    {
        std::string antes, despues;
    };
    const Caso kCasos[] = {
        {"\xEF\xBB\xBF[S]\nA=1\n", "\xEF\xBB\xBF[S]\nA=\xC5\x81\n"},
        {"[S]\nA=Pe\xC3\xB1"
         "a\n",
            "[S]\nA=\xC5\x81\n"},
    };
    for (const Caso& c : kCasos) {
        TempDir dir;
        ProfileFile ini(dir.Escribir("a.ini", c.antes));
        EXPECT_TRUE(ini.Leer("S", "A").has_value());
        ini.Escribir("S", "A", "\xC5\x81");
        std::string error;
        ASSERT_TRUE(ini.Guardar(error)) << error;
        EXPECT_EQ(dir.Leer("a.ini"), c.despues);
    }
}

// Guardar creates no missing folder; the error names the path and the reason, and Existe is false
// for a path with no file.
TEST(ProfileFileGuardar, CarpetaInexistenteLoDiceEnCastellano)
{
    TempDir dir;
    ProfileFile ini(dir / "falta" / "a.ini");
    EXPECT_FALSE(ini.Existe());
    ini.Escribir("S", "k", "v");
    std::string error;
    EXPECT_FALSE(ini.Guardar(error));
    EXPECT_EQ(error, "No se puede escribir '" + (dir / "falta" / "a.ini").string() + "': no existe la carpeta");
    EXPECT_FALSE(dir.Existe("falta"));
}

TEST(ProfileFileGuardar, DiscoLlenoDejaElFicheroComoEstaba)
{
    TempDir dir;
    const std::string antes = "[S]\r\na=1\r\n";
    ProfileFile ini(dir.Escribir("a.ini", antes));
    ini.Escribir("S", "a", std::string(100000, 'x'));

    // A file size limit makes the writes fail the way a full disk does.
    const auto senal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limite {};
    ::getrlimit(RLIMIT_FSIZE, &limite);
    rlimit corto = limite;
    corto.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &corto);
    std::string error;
    const bool guardado = ini.Guardar(error);
    ::setrlimit(RLIMIT_FSIZE, &limite);
    std::signal(SIGXFSZ, senal);

    EXPECT_FALSE(guardado);
    EXPECT_EQ(error, "No se puede escribir '" + (dir / "a.ini").string() + "': el fichero es demasiado grande");
    // The original bytes are untouched and the folder holds one file, so a failed save leaves no
    // temporary file behind.
    EXPECT_EQ(dir.Leer("a.ini"), antes);
    const auto ficheros
        = std::distance(std::filesystem::directory_iterator(dir.Ruta()), std::filesystem::directory_iterator());
    EXPECT_EQ(ficheros, 1) << "temporary file left";
}

// Deterministic bytes from a fixed seed, taking the top byte of each step, so the garbage is the
// same on every run.
std::string Basura(std::size_t tamano)
{
    std::string s(tamano, '\0');
    std::uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// A megabyte of garbage reads without finding any key. A save appends the new section after it
// without changing one of its bytes, and the section reads back. NUL bytes count as ordinary
// characters in names and values.
TEST(ProfileFileEntradaMala, BasuraYNulosSeLeenSinRomperNada)
{
    TempDir dir;
    const std::string basura = Basura(1 << 20);
    ProfileFile ini(dir.Escribir("b.ini", basura));
    EXPECT_FALSE(ini.Leer("S", "a").has_value());
    ini.Escribir("Nueva", "k", "v");
    std::string error;
    ASSERT_TRUE(ini.Guardar(error)) << error;
    const std::string despues = dir.Leer("b.ini");
    EXPECT_EQ(despues.substr(0, basura.size()), basura);
    EXPECT_EQ(ProfileFile(dir / "b.ini").LeerTexto("nueva", "K"), "v");

    // sizeof - 1 drops the literal's final NUL, and the length-taking string constructor keeps the
    // inner NULs, which a plain const char* would stop at.
    constexpr char kNulos[] = "[S]\0x\r\na=1\0b\r\n\0=\0\r\n";
    const ProfileFile nulos(dir.Escribir("n.ini", std::string(kNulos, sizeof kNulos - 1)));
    EXPECT_EQ(nulos.Leer("S", "a"), std::string("1\0b", 3));
    EXPECT_EQ(nulos.Leer("S", std::string(1, '\0')), std::string(1, '\0'));
}

// A one-megabyte line yields a value of 2047 characters, and the key on the next line is still
// found.
TEST(ProfileFileEntradaMala, LineaDeUnMegaSeCorta)
{
    TempDir dir;
    const ProfileFile ini(dir.Escribir("l.ini", "[S]\r\nlarga=" + std::string(1 << 20, 'x') + "\r\nb=2\r\n"));
    EXPECT_EQ(ini.LeerTexto("S", "larga").size(), 2047u);
    EXPECT_EQ(ini.LeerTexto("S", "b"), "2");
}

// resize_file grows the file to 100 MB. Reading stops at a cap and Truncado reports it, yet the
// first key still reads. Saving is refused, so a partial read never overwrites the file, and its
// size and value stay as they were.
TEST(ProfileFileEntradaMala, FicheroEnormeSeLeeHastaElTopeYNoSeGuarda)
{
    TempDir dir;
    const auto ruta = dir.Escribir("e.ini", "[S]\r\na=1\r\n");
    std::filesystem::resize_file(ruta, 100u << 20); // sparse: 100 MB of NULs after the first line
    ProfileFile ini(ruta);
    EXPECT_TRUE(ini.Truncado());
    EXPECT_EQ(ini.LeerTexto("S", "a"), "1");
    ini.Escribir("S", "a", "2");
    std::string error;
    EXPECT_FALSE(ini.Guardar(error));
    EXPECT_EQ(error, "No se puede escribir '" + ruta.string() + "': el fichero es demasiado grande");
    EXPECT_EQ(std::filesystem::file_size(ruta), 100u << 20);
    EXPECT_EQ(ProfileFile(ruta).LeerTexto("S", "a"), "1");
}

// A folder at the path counts as no file: Existe is false and reads find nothing.
TEST(ProfileFileEntradaMala, UnaCarpetaNoEsUnFichero)
{
    TempDir dir;
    std::filesystem::create_directory(dir / "c.ini");
    const ProfileFile ini(dir / "c.ini");
    EXPECT_FALSE(ini.Existe());
    EXPECT_FALSE(ini.Leer("S", "a").has_value());
}

} // namespace
