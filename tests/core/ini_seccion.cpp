// Reading a whole section in one pass, and sections with many keys.
#include "settings/ProfileFile.h"

#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using settings::ProfileFile;

namespace {

using Pares = std::vector<std::pair<std::string, std::string>>;

// Copies each key and value into owned strings, so the pairs keep the order the walk delivered
// them in and stay usable after RecorrerClaves returns.
Pares Recorrido(const ProfileFile& ini, std::string_view seccion)
{
    Pares pares;
    ini.RecorrerClaves(seccion, [&](std::string_view clave, std::string_view valor) {
        pares.emplace_back(std::string(clave), std::string(valor));
    });
    return pares;
}

TEST(ProfileFileRecorrer, CadaLineaDeClaveDeLaPrimeraSeccionLeidaComoLeer)
{
    TempDir dir;
    const ProfileFile ini(dir.Escribir("r.ini",
        "a=fuera\n"
        "[S]\r\n"
        " Uno =  \"con comillas\"  \r\n"
        "; comentario=no\n"
        "sin igual\n"
        "=vacio\n"
        "uno=repetida\r"
        "ansi=\xC3\n"
        "largo="
            + std::string(3000, 'x')
            + "\n"
              "[Otra]\n"
              "b=2\n"
              "[s]\n"
              "c=copia\n"));
    // Walking "s" finds only the first [S]: the key before any section and the later [s] are left
    // out. Keys and values are trimmed and quotes dropped, the comment and the line with no '='
    // are skipped, an empty key is kept, the lone \r ends a line, the byte \xC3 comes back as two
    // UTF-8 bytes, the long value is cut to kMaxValor, and the duplicate "uno" is listed too.
    const Pares esperado {{"Uno", "con comillas"}, {"", "vacio"}, {"uno", "repetida"}, {"ansi", "\xC3\x83"},
        {"largo", std::string(ProfileFile::kMaxValor, 'x')}};
    EXPECT_EQ(Recorrido(ini, "s"), esperado);
    for (const auto& [clave, valor] : esperado) {
        // Skipped because Leer matches keys regardless of case and returns the first copy, as the
        // next check shows.
        if (clave != "uno") {
            EXPECT_EQ(ini.Leer("S", clave), valor) << clave;
        }
    }
    EXPECT_EQ(ini.Leer("S", "UNO"), "con comillas"); // the first copy is the one read
    EXPECT_EQ(Recorrido(ini, "falta"), Pares {});
    EXPECT_EQ(Recorrido(ini, "OTRA"), (Pares {{"b", "2"}}));
}

// Thousands of keys, with copies in other cases, before and after a write drops the index.
TEST(ProfileFileIndice, SeccionConMilesDeClaves)
{
    constexpr int kClaves = 5000;
    std::string texto = "[Grande]\n";
    for (int i = 0; i < kClaves; ++i)
        texto += "Clave" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    // Every seventh key gets an upper-case copy after all the originals, so Leer must still return
    // the first value and Claves must not count the copies.
    for (int i = 0; i < kClaves; i += 7)
        texto += "CLAVE" + std::to_string(i) + "=copia\n";
    texto += "[Fin]\nx=1\n";
    TempDir dir;
    ProfileFile ini(dir.Escribir("g.ini", texto));
    const auto comprobar = [&] {
        for (int i = 0; i < kClaves; ++i)
            ASSERT_EQ(ini.Leer("grande", "clave" + std::to_string(i)), std::to_string(i)) << i;
        EXPECT_EQ(ini.Leer("grande", "clave" + std::to_string(kClaves)), std::nullopt);
        EXPECT_EQ(ini.Leer("fin", "x"), "1");
    };
    comprobar();
    EXPECT_EQ(ini.Claves("Grande").size(), std::size_t {kClaves});
    // Adding a key must leave every earlier answer unchanged, so comprobar runs again after the
    // write.
    ini.Escribir("Grande", "nueva", "n");
    comprobar();
    EXPECT_EQ(ini.Leer("Grande", "NUEVA"), "n");
}

} // namespace
