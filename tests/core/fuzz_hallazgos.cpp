// Inputs the fuzzers found that broke a rule, kept so that the fault stays mended.

#include "core/TempDir.h"
#include "settings/ProfileFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string Dato(const std::string& nombre)
{
    const char* datos = std::getenv("BRASVEL_TEST_DATA");
    return LeerFichero(std::filesystem::path(datos ? datos : "tests/data") / "fuzz" / nombre);
}

// A Windows-1252 file whose only byte that is not UTF-8 is overwritten: saved as Windows-1252 it would read
// back as UTF-8, and a key nobody wrote ("Ã±") would turn into "ñ".
TEST(FuzzHallazgos, AnsiFileThatWouldTurnIntoUtf8KeepsEveryValue)
{
    TempDir dir;
    const std::string bytes = Dato("ansi_casi_utf8.ini");
    ASSERT_FALSE(bytes.empty());
    settings::ProfileFile ini(dir.Escribir("Registro.Ini", bytes));
    ASSERT_EQ(ini.LeerTexto("S", "a"), "Ã±");
    ASSERT_EQ(ini.LeerTexto("S", "k"), "ñ");

    for (const char* valor : {"n", "Ã±"}) {
        SCOPED_TRACE(valor);
        ini.Escribir("S", "k", valor);
        std::string error;
        ASSERT_TRUE(ini.Guardar(error)) << error;
        const settings::ProfileFile otra(dir / "Registro.Ini");
        EXPECT_EQ(otra.LeerTexto("S", "a"), "Ã±");
        EXPECT_EQ(otra.LeerTexto("S", "k"), valor);
    }
}

} // namespace
