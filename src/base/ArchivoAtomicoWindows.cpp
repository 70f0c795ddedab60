#ifdef _WIN32

#include "base/ArchivoAtomico.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <system_error>
#include <windows.h>

namespace base {

namespace {

// The error numbers the messages know, for the Windows errors a save meets.
int Codigo(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
        return EINVAL;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
        return ENODEV;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    default:
        return EIO;
    }
}

int UltimoCodigo()
{
    return Codigo(::GetLastError());
}

// Temporary files of `nombre` left in `carpeta` by saves that died. A save still running holds its
// temporary file open without sharing deletion, so only the orphans go.
void QuitarHuerfanos(const std::filesystem::path& carpeta, const std::wstring& nombre)
{
    const std::wstring prefijo = L"." + nombre + L".";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::wstring n = it->path().filename().wstring();
        if (n.size() != prefijo.size() + 6 || n.compare(0, prefijo.size(), prefijo) != 0) continue;
        ::DeleteFileW(it->path().c_str());
    }
}

std::filesystem::path Carpeta(const std::filesystem::path& fichero)
{
    return fichero.parent_path().empty() ? std::filesystem::path(L".") : fichero.parent_path();
}

// Six characters for a temporary name, different on every call.
std::wstring Sufijo(unsigned intento)
{
    static const wchar_t kLetras[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::uint64_t x
        = ::GetTickCount64() ^ (std::uint64_t {::GetCurrentProcessId()} << 20) ^ (intento * 0x9E3779B97F4A7C15ull);
    std::wstring s;
    for (int i = 0; i < 6; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        s += kLetras[(x >> 33) % 36];
    }
    return s;
}

} // namespace

bool ArchivoAtomico::AbrirSistema(int& codigo)
{
    int fd = -1;
    if (m_modo == Modo::Estandar) {
        fd = ::_dup(::_fileno(stdout));
        if (fd < 0) {
            codigo = errno;
            return false;
        }
        ::_setmode(fd, _O_BINARY);
    } else {
        const HANDLE h = AbrirManejador(codigo);
        if (h == INVALID_HANDLE_VALUE) return false;
        fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_BINARY | _O_WRONLY);
        if (fd < 0) {
            codigo = errno;
            ::CloseHandle(h);
            return false;
        }
    }
    m_fichero = ::_fdopen(fd, "wb");
    if (!m_fichero) {
        codigo = errno;
        ::_close(fd);
        return false;
    }
    return true;
}

HANDLE ArchivoAtomico::AbrirManejador(int& codigo)
{
    // Opened without access only to learn what the path names: links are followed to their target.
    m_final = m_destino;
    const HANDLE sonda = ::CreateFileW(m_destino.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (sonda == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) {
            codigo = Codigo(error);
            return INVALID_HANDLE_VALUE;
        }
    } else {
        const DWORD tipo = ::GetFileType(sonda);
        BY_HANDLE_FILE_INFORMATION info {};
        const bool conInfo = tipo == FILE_TYPE_DISK && ::GetFileInformationByHandle(sonda, &info);
        std::wstring destino(MAX_PATH, L'\0');
        DWORD largo = 0;
        for (int intento = 0; tipo == FILE_TYPE_DISK && intento < 2; ++intento) {
            largo = ::GetFinalPathNameByHandleW(
                sonda, destino.data(), static_cast<DWORD>(destino.size()), FILE_NAME_NORMALIZED);
            if (largo < destino.size()) break;
            destino.resize(largo); // too small: `largo` is the size needed
        }
        ::CloseHandle(sonda);
        if (tipo != FILE_TYPE_DISK) {
            // A device (NUL, CON) or a pipe: nothing can be renamed over it, the text goes straight in.
            m_modo = Modo::Directo;
            const HANDLE h = ::CreateFileW(m_destino.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) codigo = UltimoCodigo();
            return h;
        }
        if (conInfo && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            codigo = EISDIR;
            return INVALID_HANDLE_VALUE;
        }
        if (conInfo && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
            // A read-only file stays as it is, as a direct write would leave it.
            codigo = EACCES;
            return INVALID_HANDLE_VALUE;
        }
        m_existia = true;
        if (largo > 0 && largo < destino.size()) m_final = std::filesystem::path(destino.substr(0, largo));
    }

    const std::filesystem::path carpeta = Carpeta(m_final);
    const std::wstring nombre = m_final.filename().wstring();
    QuitarHuerfanos(carpeta, nombre);
    for (unsigned intento = 0; intento < 100; ++intento) {
        m_temporal = carpeta / (L"." + nombre + L"." + Sufijo(intento));
        // Deletion is not shared: QuitarHuerfanos of another save leaves this file alone while it is open.
        const HANDLE h = ::CreateFileW(
            m_temporal.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        if (::GetLastError() != ERROR_FILE_EXISTS) break;
    }
    codigo = UltimoCodigo();
    m_temporal.clear();
    return INVALID_HANDLE_VALUE;
}

bool ArchivoAtomico::SincronizarSistema(int& codigo)
{
    if (::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(m_fichero))))) return true;
    codigo = UltimoCodigo();
    return false;
}

bool ArchivoAtomico::RenombrarSistema(int& codigo)
{
    ::SetFileAttributesW(m_temporal.c_str(), FILE_ATTRIBUTE_NORMAL);
    // ReplaceFileW keeps the replaced file's attributes and permissions (its ACL); a new file is moved in place,
    // written through so that the rename reaches the disk before the save reports success.
    const bool hecho = m_existia
        ? ::ReplaceFileW(
            m_final.c_str(), m_temporal.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
        : ::MoveFileExW(m_temporal.c_str(), m_final.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (hecho) return true;
    codigo = UltimoCodigo();
    return false;
}

void ArchivoAtomico::SoltarCerrojo()
{
    // Windows needs no lock: an open temporary file cannot be deleted by another save.
}

} // namespace base

#endif
