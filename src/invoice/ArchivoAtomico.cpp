/*
 * Writes a file through a hidden temporary in the same folder, which is renamed over the
 * destination only once every write, the flush and the fsync have succeeded. The calls go in
 * order: Abrir, any number of Escribir, then Confirmar. The destructor removes the temporary if
 * Confirmar never ran. SaveAtomically runs the three steps for a single text.
 */
#include "invoice/ArchivoAtomico.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace invoice {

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
}

bool ArchivoAtomico::Abrir(std::string& error)
{
    // A read-only destination stays as it is, as a direct write would leave it.
    if (::access(m_destino.c_str(), F_OK) == 0 && ::access(m_destino.c_str(), W_OK) != 0) {
        error = std::strerror(errno);
        return false;
    }
    // The temporary sits in the destination's folder so the rename stays within one filesystem:
    // "factura.xml" gives ".factura.xml.XXXXXX", and mkstemp replaces the X's. An empty parent
    // means the current folder.
    std::string plantilla = (m_destino.parent_path().empty() ? std::filesystem::path(".") : m_destino.parent_path())
        / ("." + m_destino.filename().string() + ".XXXXXX");
    const int fd = ::mkstemp(plantilla.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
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
    // After the first failure, later writes are skipped, so m_errno keeps the first cause for
    // Confirmar to report.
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
    // The flush and fsync come before the rename, so the destination is replaced only by data
    // already on disk; a failure with errno 0 is reported as EIO.
    if (bien && std::fflush(m_fichero) != 0) bien = false, codigo = errno;
    if (bien && ::fsync(::fileno(m_fichero)) != 0) bien = false, codigo = errno;
    if (std::fclose(m_fichero) != 0 && bien) bien = false, codigo = errno;
    // Cleared so the destructor does not close the stream again; on failure Confirmar removes the
    // temporary itself.
    m_fichero = nullptr;
    if (bien && std::rename(m_temporal.c_str(), m_destino.c_str()) != 0) bien = false, codigo = errno;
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

} // namespace invoice
