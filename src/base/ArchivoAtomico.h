#pragma once
// Files replaced atomically: the new text goes to a temporary file beside the destination, is flushed to
// disk and renamed over it, so a crash or a full disk never leaves half a file.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace base {

class ArchivoAtomico
{
public:
    explicit ArchivoAtomico(std::filesystem::path destino);
    ~ArchivoAtomico(); // an uncommitted temporary file is removed
    ArchivoAtomico(const ArchivoAtomico&) = delete;
    ArchivoAtomico& operator=(const ArchivoAtomico&) = delete;

    // False (with the system's text in `error`) when the temporary file cannot be created.
    bool Abrir(std::string& error);
    void Escribir(std::string_view texto);
    // Flushes, syncs and renames; on any failure the destination is left as it was.
    bool Confirmar(std::string& error);

private:
    std::filesystem::path m_destino;
    std::filesystem::path m_temporal;
    std::FILE* m_fichero = nullptr;
    // Holds a lock on the temporary file until it is renamed: a temporary file nobody holds locked was left
    // by a save that died, and the next save beside it removes it.
    int m_cerrojo = -1;
    bool m_fallo = false;
    int m_errno = 0;
};

bool SaveAtomically(const std::filesystem::path& destino, std::string_view contenido, std::string& error);

} // namespace base
