/*
 * Holds the platform-independent half of the atomic save, used as Abrir, then any number of
 * Escribir calls, then Confirmar. Escribir keeps the first failed write and its errno, and
 * Confirmar turns them into the message. Every failure path and the destructor go through
 * Descartar, which closes the stream, removes the temporary file and releases its lock.
 */
#include "base/ArchivoAtomico.h"

#include "base/Errores.h"

#include <cerrno>
#include <system_error>

namespace base {

ArchivoAtomico::ArchivoAtomico(std::filesystem::path destino)
    : m_destino(std::move(destino))
{ }

ArchivoAtomico::ArchivoAtomico(SalidaEstandar)
    : m_modo(Modo::Estandar)
{ }

ArchivoAtomico::~ArchivoAtomico()
{
    Descartar();
}

std::string ArchivoAtomico::Mensaje(int codigo) const
{
    if (m_modo == Modo::Estandar) return "No se puede escribir la salida estándar: " + MotivoError(codigo);
    return NoSePuedeEscribir(m_destino, codigo);
}

bool ArchivoAtomico::Abrir(std::string& error)
{
    int codigo = 0;
    if (AbrirSistema(codigo)) return true;
    Descartar();
    // A failure that set no error number is reported as EIO, so the message always names a cause.
    error = Mensaje(codigo ? codigo : EIO);
    return false;
}

void ArchivoAtomico::Escribir(std::string_view texto)
{
    // After the first failure, later writes are skipped so that failure's errno survives for
    // Confirmar.
    if (!m_fichero || m_fallo || texto.empty()) return;
    if (std::fwrite(texto.data(), 1, texto.size(), m_fichero) != texto.size()) {
        m_fallo = true;
        m_errno = errno;
    }
}

bool ArchivoAtomico::Confirmar(std::string& error)
{
    int codigo = 0;
    if (!m_fichero) {
        // EBADF covers Confirmar without a successful Abrir, and a second Confirmar after the
        // stream was closed.
        codigo = EBADF;
    } else if (m_fallo) {
        codigo = m_errno;
    } else if (std::fflush(m_fichero) != 0) {
        codigo = errno;
    } else if (Terminar(codigo)) {
        return true;
    }
    Descartar();
    error = Mensaje(codigo ? codigo : EIO);
    return false;
}

bool ArchivoAtomico::Terminar(int& codigo)
{
    // A device, a FIFO or the standard output has nothing to sync or rename; /dev/null refuses fsync.
    const bool reemplazar = m_modo == Modo::Reemplazar;
    if (reemplazar && !SincronizarSistema(codigo)) return false;
    // The stream is closed before the rename, so a failing close still leaves the old destination
    // in place.
    const int cerrado = std::fclose(m_fichero);
    m_fichero = nullptr;
    if (cerrado != 0) {
        codigo = errno;
        return false;
    }
    if (!reemplazar) return true;
    if (!RenombrarSistema(codigo)) return false;
    // The temporary name is cleared first so that Descartar keeps the renamed file while still
    // releasing the lock.
    m_temporal.clear();
    Descartar();
    return true;
}

void ArchivoAtomico::Descartar()
{
    if (m_fichero) {
        std::fclose(m_fichero);
        m_fichero = nullptr;
    }
    if (!m_temporal.empty()) {
        std::error_code ec;
        std::filesystem::remove(m_temporal, ec);
        m_temporal.clear();
    }
    SoltarCerrojo();
}

bool SaveAtomically(const std::filesystem::path& destino, std::string_view contenido, std::string& error)
{
    ArchivoAtomico archivo(destino);
    if (!archivo.Abrir(error)) return false;
    archivo.Escribir(contenido);
    return archivo.Confirmar(error);
}

} // namespace base
