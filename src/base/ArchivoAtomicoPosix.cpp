#ifndef _WIN32

#include "base/ArchivoAtomico.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace base {

namespace {

// Temporary files of `nombre` left in `carpeta` by saves that were killed or crashed (their lock went with
// their process); without this every such save would leave one more hidden file behind.
void QuitarHuerfanos(const std::filesystem::path& carpeta, const std::string& nombre)
{
    const std::string prefijo = "." + nombre + ".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() != prefijo.size() + 6 || n.compare(0, prefijo.size(), prefijo) != 0) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

// The file a path names, following symbolic links as open() would, so that the target is replaced and the
// link stays. A path to nothing yet (a dangling link's target included) names the file to create.
bool SeguirEnlaces(const std::filesystem::path& ruta, std::filesystem::path& final, int& codigo)
{
    std::filesystem::path actual = ruta;
    for (int saltos = 0; saltos < 40; ++saltos) {
        struct stat st;
        if (::lstat(actual.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                codigo = errno;
                return false;
            }
            final = actual;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            final = actual;
            return true;
        }
        std::error_code ec;
        const std::filesystem::path destino = std::filesystem::read_symlink(actual, ec);
        if (ec) {
            codigo = ec.value();
            return false;
        }
        actual = destino.is_absolute() ? destino : actual.parent_path() / destino;
    }
    codigo = ELOOP;
    return false;
}

// Flushes the folder's entries, so that the rename survives a power cut. Some file systems cannot sync a
// folder (EINVAL); the file itself is synced and in place by then, so that is no failure of the save.
void SincronizarCarpeta(const std::filesystem::path& carpeta)
{
    const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::filesystem::path Carpeta(const std::filesystem::path& fichero)
{
    return fichero.parent_path().empty() ? "." : fichero.parent_path();
}

} // namespace

bool ArchivoAtomico::AbrirSistema(int& codigo)
{
    int fd = -1;
    struct stat st;
    if (m_modo == Modo::Estandar) {
        fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    } else if (::stat(m_destino.c_str(), &st) != 0) {
        // Nothing there yet: the file is made where the links, if any, lead.
        if (errno != ENOENT) {
            codigo = errno;
            return false;
        }
        if (!SeguirEnlaces(m_destino, m_final, codigo)) return false;
    } else if (S_ISDIR(st.st_mode)) {
        codigo = EISDIR;
        return false;
    } else if (!S_ISREG(st.st_mode)) {
        // Nothing can be renamed over a FIFO or a device: the text goes straight in, through the path as
        // given (/dev/stdout leads to the process's own output, which no link text names).
        m_modo = Modo::Directo;
        fd = ::open(m_destino.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    } else {
        if (!SeguirEnlaces(m_destino, m_final, codigo)) return false;
        struct stat destino;
        if (::stat(m_final.c_str(), &destino) != 0 || destino.st_dev != st.st_dev || destino.st_ino != st.st_ino) {
            // A link no path names (/proc/self/fd/N of a deleted file): written through as well.
            m_modo = Modo::Directo;
            fd = ::open(m_destino.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        } else if (::access(m_final.c_str(), W_OK) != 0) {
            // A read-only file stays as it is, as a direct write would leave it.
            codigo = errno;
            return false;
        } else {
            m_existia = true;
            m_permisos = st.st_mode & 07777;
            m_dueno = st.st_uid;
            m_grupo = st.st_gid;
        }
    }
    if (m_modo == Modo::Reemplazar) {
        const std::filesystem::path carpeta = Carpeta(m_final);
        QuitarHuerfanos(carpeta, m_final.filename().string());
        std::string plantilla;
        for (;;) {
            plantilla = carpeta / ("." + m_final.filename().string() + ".XXXXXX");
            fd = ::mkostemp(plantilla.data(), O_CLOEXEC);
            if (fd < 0) break;
            // Another save may have taken the new file for an orphan between its creation and the lock. Where
            // locks are not supported the save goes on without one.
            struct stat creado;
            if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &creado) != 0 || creado.st_nlink > 0) break;
            ::close(fd);
        }
        if (fd >= 0) {
            m_temporal = plantilla;
            m_cerrojo = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
            if (m_existia) {
                if (m_dueno != ::geteuid() || m_grupo != ::getegid()) {
                    // Root saving someone else's file gives it back to its owner. Anyone else can only stay
                    // the owner (a failure here), and the new file keeps at least the old permissions.
                    [[maybe_unused]] const int devuelto = ::fchown(fd, m_dueno, m_grupo);
                }
                ::fchmod(fd, static_cast<mode_t>(m_permisos));
            } else {
                // mkstemp makes the file 0600; a new document or settings file is readable like any other file.
                const mode_t mascara = ::umask(0);
                ::umask(mascara);
                ::fchmod(fd, 0666 & ~mascara);
            }
        }
    }
    if (fd < 0) {
        codigo = errno;
        return false;
    }
    m_fichero = ::fdopen(fd, "wb");
    if (!m_fichero) {
        codigo = errno;
        ::close(fd);
        return false;
    }
    return true;
}

bool ArchivoAtomico::SincronizarSistema(int& codigo)
{
    if (::fsync(::fileno(m_fichero)) == 0) return true;
    codigo = errno;
    return false;
}

bool ArchivoAtomico::RenombrarSistema(int& codigo)
{
    if (std::rename(m_temporal.c_str(), m_final.c_str()) != 0) {
        codigo = errno;
        return false;
    }
    SincronizarCarpeta(Carpeta(m_final));
    return true;
}

void ArchivoAtomico::SoltarCerrojo()
{
    if (m_cerrojo >= 0) ::close(m_cerrojo);
    m_cerrojo = -1;
}

} // namespace base

#endif
