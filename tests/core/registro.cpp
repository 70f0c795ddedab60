/*
 * Exercises reading and writing Registro.Ini, an INI file with CRLF line ends. GuardarMisDatos
 * writes the MISDATOS section with a fixed key order, choosing which Party fields go into NOMBRE,
 * the surnames and CONTACTO by the person type. LeerMisDatos reads back only the keys that belong
 * to the PERSONA letter found. GuardarAutoFirma adds its own section and leaves the others alone.
 * Saves keep the file's permissions and any symlink in front of it, and they fail with a message
 * when the folder is missing.
 */
#include "settings/Registro.h"

#include "core/Impresion.h"
#include "core/TempDir.h"
#include "settings/Concellos.h"
#include "settings/ProfileFile.h"

#include <gtest/gtest.h>

#include <functional>

using invoice::TipoPersona;

namespace {

// Fills the natural-person and the legal-person fields at once, so each test can see which of them
// a save or read picks for the type it passes.
invoice::Party Persona(TipoPersona tipo)
{
    invoice::Party p;
    p.tipo = tipo;
    p.razonSocial = "Talleres D\xC3\xAD"
                    "az S.L.";
    p.nombre = "Mar\xC3\xAD"
               "a";
    p.apellido1 = "Pe\xC3\xB1"
                  "a";
    p.apellido2 = "Rey";
    p.direccion = "R\xC3\xBA"
                  "a Nova 1";
    p.cp = "15001";
    p.poblacion = "A Coru\xC3\xB1"
                  "a";
    p.provincia = "A CORU\xC3\x91"
                  "A";
    p.nif = "B15000000";
    p.contacto = "Xan";
    p.mail = "a@b.es";
    return p;
}

// The fields appear in the file in this order as ENTIDAD, OFICINA, DC, CUENTA and IBAN.
const invoice::BankAccount kBanco {"2100", "0001", "23", "0123456789", "ES0021000001230123456789"};

TEST(Registro, FisicaEscribeSuOrdenYContactoVacio)
{
    TempDir dir;
    EXPECT_FALSE(settings::ExisteRegistro(dir.Ruta()));
    std::string error;
    ASSERT_TRUE(settings::GuardarMisDatos(dir.Ruta(), kBanco, Persona(TipoPersona::Fisica), error)) << error;
    EXPECT_TRUE(settings::ExisteRegistro(dir.Ruta()));
    // For a natural person NOMBRE holds the first name, and razonSocial is not written. CONTACTO
    // is written empty although the Party has one. Each accented letter takes one byte in the
    // file, where the Party's text used two.
    EXPECT_EQ(dir.Leer("Registro.Ini"),
        "[MISDATOS]\r\nENTIDAD=2100\r\nOFICINA=0001\r\nDC=23\r\nCUENTA=0123456789\r\n"
        "IBAN=ES0021000001230123456789\r\nPERSONA=F\r\nNOMBRE=Mar\xED"
        "a\r\nAPELLIDO1=Pe\xF1"
        "a\r\nAPELLIDO2=Rey\r\n"
        "DIRECCION=R\xFA"
        "a Nova 1\r\nCP=15001\r\nPOBLACION=A Coru\xF1"
        "a\r\nPROVINCIA=A CORU\xD1"
        "A\r\n"
        "NIF=B15000000\r\nCONTACTO=\r\nMAIL=a@b.es\r\n");

    // Read back as written: the keys of a natural person, and an empty contact.
    invoice::Party fisica = Persona(TipoPersona::Fisica);
    // The read leaves razonSocial and contacto empty, because a natural person's record has no
    // company name and its contact is blank.
    fisica.razonSocial.clear();
    fisica.contacto.clear();
    EXPECT_EQ(settings::LeerMisDatos(dir.Ruta()), (settings::MisDatos {kBanco, TipoPersona::Fisica, fisica}));
}

TEST(Registro, JuridicaTrasFisicaConservaLosApellidos)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(settings::GuardarMisDatos(dir.Ruta(), kBanco, Persona(TipoPersona::Fisica), error)) << error;
    // The second save runs over the file the first one left. A legal person does not write the
    // surname keys, so APELLIDO1 from the first save stays in the file.
    ASSERT_TRUE(settings::GuardarMisDatos(dir.Ruta(), kBanco, Persona(TipoPersona::Juridica), error)) << error;
    const settings::ProfileFile ini(dir / "Registro.Ini");
    EXPECT_EQ(ini.LeerTexto("MISDATOS", "PERSONA"), "J");
    // LeerTexto hands back the same two-byte text that was given to the save, so the byte change
    // made on writing is undone on reading.
    EXPECT_EQ(ini.LeerTexto("MISDATOS", "NOMBRE"),
        "Talleres D\xC3\xAD"
        "az S.L.");
    EXPECT_EQ(ini.LeerTexto("MISDATOS", "APELLIDO1"),
        "Pe\xC3\xB1"
        "a");
    EXPECT_EQ(ini.LeerTexto("MISDATOS", "CONTACTO"), "Xan");

    // Only the keys of a legal person are read; the kept surnames stay in the file.
    invoice::Party juridica = Persona(TipoPersona::Juridica);
    juridica.nombre.clear();
    juridica.apellido1.clear();
    juridica.apellido2.clear();
    EXPECT_EQ(settings::LeerMisDatos(dir.Ruta()), (settings::MisDatos {kBanco, TipoPersona::Juridica, juridica}));
}

TEST(Registro, SoloLaPrimeraLetraMayusculaDePersonaCuenta)
{
    struct Caso
    {
        const char* persona;
        std::optional<TipoPersona> tipo;
    };
    // "Jx" still counts as a legal person, because only the first letter matters, while lowercase
    // "j" or "f" gives no type.
    const Caso kCasos[] = {{"J", TipoPersona::Juridica}, {"Jx", TipoPersona::Juridica}, {"F", TipoPersona::Fisica},
        {"j", std::nullopt}, {"jJ", std::nullopt}, {"f", std::nullopt}, {"", std::nullopt}, {"X", std::nullopt}};
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.persona);
        TempDir dir;
        // The section and key names are lowercase and the lines end in bare LF. This file is still
        // read, so the lookup ignores case in names and accepts either line end.
        dir.Escribir("Registro.Ini",
            std::string("[misdatos]\nentidad=2100\nPERSONA=") + c.persona
                + "\nNOMBRE=N\nCONTACTO=C\nAPELLIDO1=A\nNIF=X1\n");
        settings::MisDatos esperado;
        esperado.banco.entidad = "2100";
        esperado.tipo = c.tipo;
        // With J, NOMBRE fills razonSocial and CONTACTO is read. With F, NOMBRE fills nombre and
        // APELLIDO1 is read, and CONTACTO is ignored.
        if (c.tipo == TipoPersona::Juridica) {
            esperado.emisor.razonSocial = "N";
            esperado.emisor.contacto = "C";
        }
        if (c.tipo == TipoPersona::Fisica) {
            esperado.emisor.nombre = "N";
            esperado.emisor.apellido1 = "A";
        }
        // Without a valid type, neither the names nor the NIF are read, but the bank entity still
        // is.
        if (c.tipo) {
            esperado.emisor.tipo = *c.tipo;
            esperado.emisor.nif = "X1";
        }
        EXPECT_EQ(settings::LeerMisDatos(dir.Ruta()), esperado);
    }
}

TEST(Registro, AutoFirmaEnSuSeccionSinTocarMisDatos)
{
    TempDir dir;
    const std::string misDatos = "[MISDATOS]\r\nNOMBRE=Yo\r\n";
    dir.Escribir("Registro.Ini", misDatos);
    const settings::AutoFirmaSettings valores {"/opt/autofirma", "AutoFirma.exe", "Sign -certgui", "-format FACTURAE"};
    std::string error;
    ASSERT_TRUE(settings::GuardarAutoFirma(dir.Ruta(), valores, error)) << error;
    // The MISDATOS text that was already there stays byte for byte, and the AUTOFIRMA section is
    // appended after it.
    EXPECT_EQ(dir.Leer("Registro.Ini"),
        misDatos
            + "[AUTOFIRMA]\r\nRUTAPROGRAMA=/opt/autofirma\r\n"
              "PROGRAMA=AutoFirma.exe\r\nCOMANDO=Sign -certgui\r\n"
              "FIRMA=-format FACTURAE\r\n");
    EXPECT_EQ(settings::LeerAutoFirma(dir.Ruta()), valores);
}

TEST(Registro, SinFicheroTodoVacioYGuardarEnCarpetaInexistenteFalla)
{
    TempDir dir;
    // When there is no file, both reads return default-constructed values instead of failing.
    EXPECT_EQ(settings::LeerMisDatos(dir.Ruta()), settings::MisDatos {});
    EXPECT_EQ(settings::LeerAutoFirma(dir.Ruta()), settings::AutoFirmaSettings {});
    std::string error;
    // The error text names the full path of the file that could not be written and gives the
    // missing folder as the cause.
    EXPECT_FALSE(settings::GuardarAutoFirma(dir / "falta", {}, error));
    EXPECT_EQ(error, "No se puede escribir '" + (dir / "falta" / "Registro.Ini").string() + "': no existe la carpeta");
}

// Registro.Ini holds the bank account: a file the user closed to others stays closed, and one that is a link
// to a file kept elsewhere stays a link.
TEST(Registro, LosFicherosDeAjustesConservanPermisosYEnlace)
{
    namespace fs = std::filesystem;
    struct Caso
    {
        const char* fichero;
        // Each case saves through a different settings function, so both settings files go through
        // the same checks.
        std::function<bool(const fs::path& carpeta, std::string& error)> guardar;
        const char* clave; // a key the save writes, in `seccion`
        const char* seccion;
    };
    const Caso casos[] = {
        {"Registro.Ini",
            [](const fs::path& c, std::string& e) {
                return settings::GuardarMisDatos(c, kBanco, Persona(TipoPersona::Juridica), e);
            },
            "ENTIDAD", "MISDATOS"},
        {"Concellos.Ini",
            [](const fs::path& c, std::string& e) {
                return settings::GuardarConcello(c, "Lugo", invoice::UnidadesAdmon {"G1", "", "", "", "", ""}, e);
            },
            "ORGANO", "LUGO"},
    };
    for (const Caso& c : casos) {
        for (const bool enlace : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.fichero << (enlace ? " por un enlace" : ""));
            TempDir dir;
            // With a link, the real file lives under guardado/ and holds a section the save does
            // not own. Its mode is then set to owner read and write only.
            const fs::path real
                = dir.Escribir(enlace ? std::string("guardado/") + c.fichero : c.fichero, "[OTRA]\r\nk=v\r\n");
            fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
            fs::create_directories(dir / "programa");
            const fs::path carpeta = enlace ? dir / "programa" : dir.Ruta();
            // The relative link target ../guardado resolves from inside programa/, so the save
            // must follow the link rather than replace it.
            if (enlace) fs::create_symlink(fs::path("..") / "guardado" / c.fichero, carpeta / c.fichero);

            std::string error;
            ASSERT_TRUE(c.guardar(carpeta, error)) << error;
            // The link must survive and the mode must stay 0600. The foreign section must be kept,
            // and the new key must reach the real file.
            EXPECT_EQ(fs::is_symlink(carpeta / c.fichero), enlace);
            EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
            const settings::ProfileFile leido(real);
            EXPECT_EQ(leido.LeerTexto("OTRA", "k"), "v");
            EXPECT_TRUE(leido.Leer(c.seccion, c.clave).has_value());
        }
    }
}

} // namespace
