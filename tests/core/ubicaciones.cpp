/*
 * Checks where the program keeps its files. DecidirUbicaciones chooses between a portable layout
 * next to the program and an installed one under the user's config and data folders. The choice
 * depends on a Sistema value holding the program folder, whether it can be written, the home
 * folder and the two XDG paths. UbicacionesDelSistema fills that value from the real environment
 * and permissions. CrearCarpeta makes each missing folder with owner-only access.
 */
#include "base/Ubicaciones.h"

#include "base/Errores.h"
#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>

namespace base {

// Lets googletest print both layouts field by field when a comparison fails.
void PrintTo(const Ubicaciones& u, std::ostream* os)
{
    *os << "{portatil=" << u.portatil << " ajustes=" << u.ajustes << " importa=" << u.importa << " datos=" << u.datos
        << " registro=" << u.registro << " recursos=" << u.recursos << "}";
}

} // namespace base

namespace {

using base::Ubicaciones;
using std::filesystem::path;

Ubicaciones Instalada(const path& config, const path& datos, const path& recursos)
{
    Ubicaciones u;
    u.ajustes = config / "brasvel";
    u.importa = config / "brasvel" / "Importa";
    u.datos = datos / "brasvel";
    u.registro = datos / "brasvel" / "Facturas.db";
    u.recursos = recursos;
    return u;
}

TEST(Ubicaciones, DecideEntrePortatilEInstalada)
{
    TempDir t;
    const path programa = t / "opt/brasvel/bin";
    const path compartido = t / "opt/brasvel/share/brasvel";
    const path portatil = t / "usb";
    t.Escribir("usb/Registro.Ini", "[MISDATOS]\r\n");
    t.Escribir("usb/Facturaev3_2_1.xsd", "<xs:schema/>");
    std::filesystem::create_directories(programa);
    const std::string home = "/home/ana";

    // The portable layout for the usb folder, which has both Registro.Ini and the schema file in
    // it.
    Ubicaciones enUsb = base::UbicacionesPortatiles(portatil);
    const struct
    {
        const char* caso;
        base::Sistema sistema;
        // Sistema fields are, in order, the program folder, whether it is writable, the home
        // folder, and the XDG config and data paths.
        Ubicaciones esperado;
    } casos[] = {
        {"portátil: escribible y con Registro.Ini", {portatil, true, home, "/x/config", "/x/datos"}, enUsb},
        {"instalada, sin Registro.Ini aunque se pueda escribir", {programa, true, home, {}, {}},
            Instalada("/home/ana/.config", "/home/ana/.local/share", compartido)},
        {"Registro.Ini en una carpeta que no se puede escribir", {portatil, false, home, {}, {}},
            Instalada("/home/ana/.config", "/home/ana/.local/share", portatil)},
        {"variables XDG absolutas", {programa, false, home, "/x/config", "/x/datos"},
            Instalada("/x/config", "/x/datos", compartido)},
        {"variables XDG vacías o relativas no cuentan", {programa, false, home, "", "datos"},
            Instalada("/home/ana/.config", "/home/ana/.local/share", compartido)},
        {"sin carpeta personal, todo junto al programa", {portatil, false, std::nullopt, {}, {}}, enUsb},
    };
    // Portable needs a writable folder holding Registro.Ini, unless there is no home folder. An
    // unwritable folder with the file keeps its own resources. Empty or relative XDG paths fall
    // back to .config and .local/share under home.
    for (const auto& c : casos)
        EXPECT_EQ(base::DecidirUbicaciones(c.sistema), c.esperado) << c.caso;
}

// The real environment and permissions: what the program and brasvel-cli see.
TEST(Ubicaciones, LeeElEntornoYLosPermisos)
{
    TempDir t;
    const path programa = t / "bin";
    t.Escribir("bin/Registro.Ini", "");
    const char* antes = std::getenv("XDG_CONFIG_HOME");
    // Keeps the old value so the variable can be put back exactly as it was, or removed, at the
    // end.
    const std::string guardado = antes ? antes : "";
    ::setenv("XDG_CONFIG_HOME", (t / "config").c_str(), 1);

    EXPECT_TRUE(base::UbicacionesDelSistema(programa).portatil);
    // The mode is restored before the checks, because the file is removed from this folder further
    // down, which needs write access.
    if (::geteuid() != 0) { // root writes anywhere: the mode says nothing then
        ::chmod(programa.c_str(), 0555);
        const Ubicaciones u = base::UbicacionesDelSistema(programa);
        ::chmod(programa.c_str(), 0755);
        EXPECT_FALSE(u.portatil);
        EXPECT_EQ(u.ajustes, t / "config" / "brasvel");
    }
    std::filesystem::remove(programa / "Registro.Ini");
    // Once Registro.Ini is gone, the layout is installed although the folder is writable, and the
    // config path comes from the variable.
    EXPECT_EQ(base::UbicacionesDelSistema(programa).ajustes, t / "config" / "brasvel");

    if (antes)
        ::setenv("XDG_CONFIG_HOME", guardado.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Ubicaciones, CreaLasCarpetasPrivadas)
{
    TempDir t;
    const path carpeta = t / "config" / "brasvel" / "Importa";
    std::string error;
    ASSERT_TRUE(base::CrearCarpeta(carpeta, error)) << error;
    // Every level the call creates is owner-only, not just the last one.
    for (const path& p : {t / "config", t / "config" / "brasvel", carpeta}) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    // A folder that already exists counts as success.
    EXPECT_TRUE(base::CrearCarpeta(carpeta, error)) << "ya existe";

    t.Escribir("fichero", "x");
    // A file in the middle of the path makes the call fail, and the error gives the path and the
    // ENOTDIR reason.
    EXPECT_FALSE(base::CrearCarpeta(t / "fichero" / "brasvel", error));
    EXPECT_EQ(error,
        "No se puede crear la carpeta '" + (t / "fichero" / "brasvel").string() + "': " + base::MotivoError(ENOTDIR));
}

} // namespace
