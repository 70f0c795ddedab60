// Saving over every kind of destination: regular files are replaced whole and keep their permissions, links are
// followed, FIFOs and devices are written through, and what cannot be written is said in Spanish.

#include "base/ArchivoAtomico.h"

#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Everything a non-blocking descriptor holds now.
std::string LeerTodo(int fd)
{
    // The loop stops when read returns 0 at end of data or -1 when a non-blocking descriptor is
    // empty, so it returns what is buffered without waiting.
    std::string texto;
    char trozo[4096];
    for (ssize_t n; (n = ::read(fd, trozo, sizeof trozo)) > 0;)
        texto.append(trozo, static_cast<std::size_t>(n));
    return texto;
}

// fs::status follows links, so for a link these are the permissions of the file it leads to.
fs::perms Permisos(const fs::path& ruta)
{
    return fs::status(ruta).permissions();
}

// Hidden temporary files of a save (".name.XXXXXX") anywhere in the folder.
int Temporales(const fs::path& carpeta)
{
    // Counts every entry whose name starts with a dot, at any depth. No name the cases create
    // starts with one, so any count above zero is a leftover from a save.
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(carpeta))
        if (e.path().filename().string().front() == '.') ++n;
    return n;
}

TEST(ArchivoAtomico, CadaClaseDeDestino)
{
    TempDir dir;
    // The pipe is non-blocking, so LeerTodo on its read end cannot hang.
    int tuberia[2] = {-1, -1};
    ASSERT_EQ(::pipe2(tuberia, O_NONBLOCK | O_CLOEXEC), 0);
    // Opened while the FIFO case is prepared, and closed once its check has read from it.
    int lectorFifo = -1;

    struct Caso
    {
        const char* nombre;
        std::function<fs::path()> preparar; // the path saved to
        const char* motivo; // nullptr: the save succeeds
        std::function<void()> comprobar; // the state of the files afterwards
    };
    const Caso casos[] = {
        {"fichero 0600",
            [&] {
                const fs::path a = dir.Escribir("a/Registro.Ini", "viejo");
                // Mode 0600 must survive the replacement.
                fs::permissions(a, fs::perms::owner_read | fs::perms::owner_write);
                return a;
            },
            nullptr,
            [&] {
                EXPECT_EQ(dir.Leer("a/Registro.Ini"), "nuevo");
                EXPECT_EQ(Permisos(dir / "a/Registro.Ini"), fs::perms::owner_read | fs::perms::owner_write);
            }},
        {"enlaces relativos encadenados",
            [&] {
                const fs::path real = dir.Escribir("b/real/F.XML", "viejo");
                fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
                // A directory link followed by two chained relative links. Each link must be
                // resolved from its own folder to reach b/real/F.XML.
                fs::create_directory_symlink("real", dir / "b/carpeta");
                fs::create_symlink("carpeta/F.XML", dir / "b/uno");
                fs::create_symlink("uno", dir / "b/dos");
                return dir / "b/dos";
            },
            nullptr,
            [&] {
                // The links themselves are left as they were; only the final file gets the new
                // text, and it keeps its mode.
                EXPECT_EQ(fs::read_symlink(dir / "b/dos"), "uno");
                EXPECT_EQ(fs::read_symlink(dir / "b/uno"), "carpeta/F.XML");
                EXPECT_EQ(dir.Leer("b/real/F.XML"), "nuevo");
                EXPECT_EQ(Permisos(dir / "b/real/F.XML"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            }},
        {"enlace a nada",
            [&] {
                fs::create_directories(dir / "c");
                // A link to a name that does not exist: the save creates that file and leaves the
                // link in place.
                fs::create_symlink("nuevo.XML", dir / "c/enlace.XML");
                return dir / "c/enlace.XML";
            },
            nullptr,
            [&] {
                EXPECT_TRUE(fs::is_symlink(dir / "c/enlace.XML"));
                EXPECT_EQ(dir.Leer("c/nuevo.XML"), "nuevo");
            }},
        {"FIFO",
            [&] {
                fs::create_directories(dir / "d");
                EXPECT_EQ(::mkfifo((dir / "d/tuberia").c_str(), 0600), 0);
                // A reader that does not block: the save's open finds it and the text fits the FIFO's buffer.
                lectorFifo = ::open((dir / "d/tuberia").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                return dir / "d/tuberia";
            },
            nullptr,
            [&] {
                EXPECT_TRUE(fs::is_fifo(dir / "d/tuberia"));
                EXPECT_EQ(LeerTodo(lectorFifo), "nuevo");
                ::close(lectorFifo);
            }},
        // What /dev/stdout leads to when the output is a pipe: a link that names no file.
        {"/proc/self/fd de una tuberia", [&] { return fs::path("/proc/self/fd") / std::to_string(tuberia[1]); },
            nullptr, [&] { EXPECT_EQ(LeerTodo(tuberia[0]), "nuevo"); }},
        {"/dev/null", [] { return fs::path("/dev/null"); }, nullptr,
            [] { EXPECT_TRUE(fs::is_character_file("/dev/null")); }},
        {"/dev/full", [] { return fs::path("/dev/full"); }, "no queda espacio en el disco",
            [] { EXPECT_TRUE(fs::is_character_file("/dev/full")); }},
        {"carpeta",
            [&] {
                // A folder stands where the file should go; the check expects it to stay empty
                // after the failed save.
                fs::create_directories(dir / "e/F.XML");
                return dir / "e/F.XML";
            },
            "es una carpeta", [&] { EXPECT_TRUE(fs::is_empty(dir / "e/F.XML")); }},
        {"carpeta que falta", [&] { return dir / "falta/F.XML"; }, "no existe la carpeta",
            [&] { EXPECT_FALSE(fs::exists(dir / "falta")); }},
        {"fichero en lugar de carpeta", [&] { return dir.Escribir("g", "viejo") / "F.XML"; },
            "una parte de la ruta no es una carpeta", [&] { EXPECT_EQ(dir.Leer("g"), "viejo"); }},
        {"bucle de enlaces",
            [&] {
                fs::create_directories(dir / "h");
                fs::create_symlink("b", dir / "h/a");
                fs::create_symlink("a", dir / "h/b");
                return dir / "h/a";
            },
            "hay demasiados enlaces simbólicos", [&] { EXPECT_EQ(fs::read_symlink(dir / "h/a"), "b"); }},
    };
    // Each case prepares its destination, saves "nuevo" there, and checks the result and the error
    // text. After every case, success or failure, no hidden temporary file may remain.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const fs::path ruta = c.preparar();
        std::string error;
        const bool bien = base::SaveAtomically(ruta, "nuevo", error);
        if (c.motivo) {
            EXPECT_FALSE(bien);
            // The message quotes the path exactly as it was passed, not its resolved target.
            EXPECT_EQ(error, "No se puede escribir '" + ruta.string() + "': " + c.motivo);
        } else {
            EXPECT_TRUE(bien) << error;
        }
        c.comprobar();
        EXPECT_EQ(Temporales(dir.Ruta()), 0);
    }
    ::close(tuberia[0]);
    ::close(tuberia[1]);
}

TEST(ArchivoAtomico, RootDevuelveElFicheroASuDueno)
{
    // Only root can change a file's owner, so the test is skipped for any other user.
    if (::geteuid() != 0) GTEST_SKIP() << "only root can save a file that another user owns";
    TempDir dir;
    const fs::path ruta = dir.Escribir("Registro.Ini", "viejo");
    // Gives the file another owner and group, and mode 0640, before it is replaced.
    ASSERT_EQ(::chown(ruta.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(ruta.c_str(), 0640), 0);
    std::string error;
    ASSERT_TRUE(base::SaveAtomically(ruta, "nuevo", error)) << error;
    struct stat st;
    ASSERT_EQ(::stat(ruta.c_str(), &st), 0);
    // The replacement keeps the original owner, group and mode, not those of the process that
    // saved it.
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.Leer("Registro.Ini"), "nuevo");
}

} // namespace
