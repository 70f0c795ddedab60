#include "base/ArchivoAtomico.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

} // namespace

ArchivoAtomico::ArchivoAtomico(std::filesystem::path destino)
    : m_destino(std::move(destino))
{ }

ArchivoAtomico::~ArchivoAtomico()
{
    if (m_fichero) {
        std::fclose(m_fichero);
        std::error_code ec;
        std::filesystem::remove(m_temporal, ec);
    }
    if (m_cerrojo >= 0) ::close(m_cerrojo);
}

bool ArchivoAtomico::Abrir(std::string& error)
{
    // A read-only destination stays as it is, as a direct write would leave it.
    if (::access(m_destino.c_str(), F_OK) == 0 && ::access(m_destino.c_str(), W_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    const std::filesystem::path carpeta = m_destino.parent_path().empty() ? "." : m_destino.parent_path();
    QuitarHuerfanos(carpeta, m_destino.filename().string());
    std::string plantilla;
    int fd = -1;
    for (;;) {
        plantilla = carpeta / ("." + m_destino.filename().string() + ".XXXXXX");
        fd = ::mkstemp(plantilla.data());
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        // Another save may have taken the new file for an orphan between its creation and the lock. Where
        // locks are not supported the save goes on without one.
        struct stat st;
        if (::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &st) != 0 || st.st_nlink > 0) break;
        ::close(fd);
    }
    m_cerrojo = ::dup(fd);
    // mkstemp makes the file 0600; a document or settings file should be readable like any other file.
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    ::fchmod(fd, 0666 & ~mascara);
    m_temporal = plantilla;
    m_fichero = ::fdopen(fd, "wb");
    if (!m_fichero) {
        error = std::strerror(errno);
        ::close(fd);
        std::filesystem::remove(m_temporal);
        return false;
    }
    return true;
}

void ArchivoAtomico::Escribir(std::string_view texto)
{
    if (!m_fichero || m_fallo || texto.empty()) return;
    if (std::fwrite(texto.data(), 1, texto.size(), m_fichero) != texto.size()) {
        m_fallo = true;
        m_errno = errno;
    }
}

bool ArchivoAtomico::Confirmar(std::string& error)
{
    if (!m_fichero) {
        error = std::strerror(EBADF);
        return false;
    }
    bool bien = !m_fallo;
    int codigo = m_errno;
    if (bien && std::fflush(m_fichero) != 0) bien = false, codigo = errno;
    if (bien && ::fsync(::fileno(m_fichero)) != 0) bien = false, codigo = errno;
    if (std::fclose(m_fichero) != 0 && bien) bien = false, codigo = errno;
    m_fichero = nullptr;
    if (bien && std::rename(m_temporal.c_str(), m_destino.c_str()) != 0) bien = false, codigo = errno;
    if (m_cerrojo >= 0) ::close(m_cerrojo);
    m_cerrojo = -1;
    if (!bien) {
        error = std::strerror(codigo ? codigo : EIO);
        std::error_code ec;
        std::filesystem::remove(m_temporal, ec);
        return false;
    }
    return true;
}

bool SaveAtomically(const std::filesystem::path& destino, std::string_view contenido, std::string& error)
{
    ArchivoAtomico archivo(destino);
    if (!archivo.Abrir(error)) return false;
    archivo.Escribir(contenido);
    return archivo.Confirmar(error);
}

} // namespace base
