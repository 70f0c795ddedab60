/*
 * Tests the municipality settings store: saving an upper-cased name with its three administrative
 * codes and names into Concellos.Ini, listing the saved names, and reading units and a buyer back.
 * A save writes the name as a section and lists it under a numbered key in CONCELLOS, with the
 * count kept in REGISTRO/CUANTOS. The listing tests show that only keys from zero to that count,
 * written in plain decimal form, are read. Names come back in key order, and empty values are
 * skipped. Each test works in a TempDir of its own.
 */
#include "settings/Concellos.h"

#include "core/Impresion.h"
#include "core/TempDir.h"
#include "settings/ProfileFile.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Lista = std::vector<std::string>;

// Builds a set of codes and names that differs for each suffix, so a test can tell which save's
// values were kept; with "1" the six strings are G1, Gestor 1, O1, Oficina 1, U1 and Unidad 1, in
// that order.
invoice::UnidadesAdmon Unidades(const std::string& sufijo)
{
    return {"G" + sufijo, "Gestor " + sufijo, "O" + sufijo, "Oficina " + sufijo, "U" + sufijo, "Unidad " + sufijo};
}

// A buyer as the catalogue gives it: company name, address, postcode, town, province and tax number.
invoice::Party Comprador(const std::array<std::string, 6>& campos)
{
    invoice::Party p;
    p.razonSocial = campos[0];
    p.direccion = campos[1];
    p.cp = campos[2];
    p.poblacion = campos[3];
    p.provincia = campos[4];
    p.nif = campos[5];
    return p;
}

// Starting with no file, the listing is empty. The first save creates the file with CRLF line
// ends: the new name's section comes first, then CONCELLOS with key 1, then CUANTOS=1.
TEST(Concellos, PrimerGuardadoEnFicheroInexistente)
{
    TempDir dir;
    EXPECT_EQ(settings::ListarConcellos(dir.Ruta()), Lista {});
    std::string error;
    ASSERT_TRUE(settings::GuardarConcello(dir.Ruta(),
        "vilagarc\xC3\xAD"
        "a",
        Unidades("1"), error))
        << error;
    // Upper-cased with its accent, written in Windows-1252.
    EXPECT_EQ(dir.Leer("Concellos.Ini"),
        "[VILAGARC\xCD"
        "A]\r\nNOMBRE_ORGANO=Gestor 1\r\nNombre_Oficina=Oficina 1\r\nNombre_Unidad=Unidad 1\r\n"
        "ORGANO=G1\r\nOficina=O1\r\nUnidad=U1\r\n[CONCELLOS]\r\n1=VILAGARC\xCD"
        "A\r\n[REGISTRO]\r\nCUANTOS=1\r\n");
    // The list gives the upper-cased name back in the caller's multi-byte form, not in the file's
    // single-byte form.
    EXPECT_EQ(settings::ListarConcellos(dir.Ruta()),
        Lista {"VILAGARC\xC3\x8D"
               "A"});
}

// Names match without regard to case. The third save, of a differently cased name, rewrites that
// section's units but adds no key, so CUANTOS stays at 2.
TEST(Concellos, SegundoGuardadoEnOtraCajaSobrescribeSinEntradaNueva)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(settings::GuardarConcello(dir.Ruta(), "Lugo", Unidades("1"), error)) << error;
    ASSERT_TRUE(settings::GuardarConcello(dir.Ruta(), "Ourense", Unidades("2"), error)) << error;
    ASSERT_TRUE(settings::GuardarConcello(dir.Ruta(), "lUGo", Unidades("3"), error)) << error;
    EXPECT_EQ(settings::ListarConcellos(dir.Ruta()), (Lista {"LUGO", "OURENSE"}));
    const settings::ProfileFile ini(dir / "Concellos.Ini");
    EXPECT_EQ(ini.LeerEntero("REGISTRO", "CUANTOS"), 2);
    // LeerUnidades also takes the name in any case and returns the values of the last save.
    EXPECT_EQ(settings::LeerUnidades(dir.Ruta(), "lugo"), Unidades("3"));
}

TEST(Concellos, ListaDeClavesCeroACuantos)
{
    struct Caso
    {
        const char* nombre;
        const char* fichero;
        Lista lista;
    };
    // CUANTOS=9 skips the absent key 2, and CUANTOS=1 drops key 2 as out of range. A negative
    // count reads nothing, and a non-numeric count reads only key 0. 01 and +2 are not taken as
    // keys 1 and 2, while ' 2 ' is read as key 2. A count too large for an integer still lets key
    // 7 through. Section and key names match in any case.
    const Caso kCasos[] = {
        {"cuantos mayor que las claves", "[REGISTRO]\nCUANTOS=9\n[CONCELLOS]\n1=A\n3=C\n", {"A", "C"}},
        {"clave cero y vacías", "[registro]\ncuantos=3\n[concellos]\n2=B\n0=CERO\n1=\n3=\"\"\n", {"CERO", "B"}},
        {"más claves que cuantos", "[REGISTRO]\nCUANTOS=1\n[CONCELLOS]\n1=A\n2=B\n", {"A"}},
        {"cuantos negativo", "[REGISTRO]\nCUANTOS=-1\n[CONCELLOS]\n0=A\n1=B\n", {}},
        {"cuantos no numérico", "[REGISTRO]\nCUANTOS=muchos\n[CONCELLOS]\n0=A\n1=B\n", {"A"}},
        {"solo la forma decimal", "[REGISTRO]\nCUANTOS=2\n[CONCELLOS]\n01=A\n+2=B\n 2 =C\n", {"C"}},
        {"cuantos enorme", "[REGISTRO]\nCUANTOS=99999999999999999999\n[CONCELLOS]\n7=A\n", {"A"}},
    };
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nombre);
        TempDir dir;
        dir.Escribir("Concellos.Ini", c.fichero);
        EXPECT_EQ(settings::ListarConcellos(dir.Ruta()), c.lista);
    }
}

// With CUANTOS=-3 the new name goes to key CUANTOS+1, which is -2, and CUANTOS becomes -2, even
// though a negative count makes ListarConcellos show nothing.
TEST(Concellos, CuantosNegativoGuardaEnCuantosMasUno)
{
    TempDir dir;
    dir.Escribir("Concellos.Ini", "[REGISTRO]\nCUANTOS=-3\n");
    std::string error;
    ASSERT_TRUE(settings::GuardarConcello(dir.Ruta(), "Vigo", Unidades("1"), error)) << error;
    const settings::ProfileFile ini(dir / "Concellos.Ini");
    EXPECT_EQ(ini.LeerTexto("CONCELLOS", "-2"), "VIGO");
    EXPECT_EQ(ini.LeerEntero("REGISTRO", "CUANTOS"), -2);
}

// An empty name reports success but writes nothing: no file is created, and an existing file is
// left byte for byte as it was.
TEST(Concellos, NombreVacioNoEscribeNada)
{
    TempDir dir;
    std::string error;
    EXPECT_TRUE(settings::GuardarConcello(dir.Ruta(), "", Unidades("1"), error));
    EXPECT_FALSE(dir.Existe("Concellos.Ini"));
    const std::string antes = "[REGISTRO]\nCUANTOS=0\n";
    dir.Escribir("Concellos.Ini", antes);
    EXPECT_TRUE(settings::GuardarConcello(dir.Ruta(), "", Unidades("1"), error));
    EXPECT_EQ(dir.Leer("Concellos.Ini"), antes);
}

// Letters are upper-cased, accented ones included, while digits, the hyphen, blanks and the
// non-letter characters of the second case are left unchanged.
TEST(Concellos, MayusculasConSusAcentos)
{
    EXPECT_EQ(settings::Mayusculas("vilagarc\xC3\xAD"
                                   "a"),
        "VILAGARC\xC3\x8D"
        "A");
    EXPECT_EQ(settings::Mayusculas("a coru\xC3\xB1"
                                   "a 1-z diputaci\xC3\xB3n \xC3\xB7 \xC3\x89"),
        "A CORU\xC3\x91"
        "A 1-Z DIPUTACI\xC3\x93N \xC3\xB7 \xC3\x89");
}

// Buyer fields come from the name's section, which is looked up in any case, and absent fields are
// empty. An absent PROVINCIA key falls back to a fixed default province, but a key that is present
// and empty stays empty. An empty name also gets the default.
TEST(Concellos, CompradorConSuProvinciaOLaDeSiempre)
{
    TempDir dir;
    dir.Escribir("Concellos.Ini",
        "[LUGO]\nNOMBRE=Concello de Lugo\nDIRECCION=Praza Maior 1\nCP=27001\n"
        "POBLACION=Lugo\nNIF=P2702800I\nPROVINCIA=LUGO\n"
        "[VIGO]\nNOMBRE=Concello de Vigo\nNIF=P3605700H\n[CEE]\nPROVINCIA=\n");
    EXPECT_EQ(settings::LeerCompradorConcello(dir.Ruta(), "LUGO"),
        Comprador({"Concello de Lugo", "Praza Maior 1", "27001", "Lugo", "LUGO", "P2702800I"}));
    EXPECT_EQ(settings::LeerCompradorConcello(dir.Ruta(), "vigo"),
        Comprador({"Concello de Vigo", "", "", "",
            "A CORU\xC3\x91"
            "A",
            "P3605700H"}));
    EXPECT_EQ(settings::LeerCompradorConcello(dir.Ruta(), "CEE").provincia, "");
    EXPECT_EQ(settings::LeerCompradorConcello(dir.Ruta(), "").provincia,
        "A CORU\xC3\x91"
        "A");
}

} // namespace
