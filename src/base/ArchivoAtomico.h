#pragma once
// Output files that are never harmed. A regular file (or one not there yet) is replaced atomically: the new
// text goes to a temporary file beside it, is flushed to disk and renamed over it, keeping the old file's
// permissions, and the folder is flushed too; so a crash or a full disk never leaves half a file. A symbolic
// link is followed and its target replaced, the link staying a link. A FIFO or a device (/dev/null, a
// terminal) cannot be renamed over and is written through directly, as is the standard output.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace base {

class ArchivoAtomico
{
public:
    struct SalidaEstandar
    {
    };

    explicit ArchivoAtomico(std::filesystem::path destino);
    explicit ArchivoAtomico(SalidaEstandar);
    ~ArchivoAtomico(); // an uncommitted temporary file is removed
    ArchivoAtomico(const ArchivoAtomico&) = delete;
    ArchivoAtomico& operator=(const ArchivoAtomico&) = delete;

    // False, with the Spanish message in `error`, when the destination cannot be written.
    bool Abrir(std::string& error);
    void Escribir(std::string_view texto);
    // Flushes, syncs and renames; on any failure the destination is left as it was (a device or a FIFO may
    // have taken part of the text).
    bool Confirmar(std::string& error);

private:
    enum class Modo { Reemplazar, Directo, Estandar };

    // The system's part, each false with the error number in `codigo`: opening the destination or a temporary
    // file beside it, flushing the temporary file to disk, and putting it in place of the destination.
    bool AbrirSistema(int& codigo);
    bool SincronizarSistema(int& codigo);
    bool RenombrarSistema(int& codigo);
    // Closes what is open and removes an uncommitted temporary file.
    void Descartar();
    void SoltarCerrojo();
#ifdef _WIN32
    void* AbrirManejador(int& codigo); // a HANDLE
#endif
    bool Terminar(int& codigo);
    std::string Mensaje(int codigo) const;

    std::filesystem::path m_destino; // as given: messages name it
    std::filesystem::path m_final; // the file written: the target of a link
    std::filesystem::path m_temporal;
    Modo m_modo = Modo::Reemplazar;
    bool m_existia = false;
    // Of the replaced file.
    unsigned m_permisos = 0;
    unsigned m_dueno = 0;
    unsigned m_grupo = 0;
    std::FILE* m_fichero = nullptr;
    // Holds a lock on the temporary file until it is renamed: a temporary file nobody holds locked was left
    // by a save that died, and the next save beside it removes it.
    int m_cerrojo = -1;
    bool m_fallo = false;
    int m_errno = 0;
};

bool SaveAtomically(const std::filesystem::path& destino, std::string_view contenido, std::string& error);

} // namespace base
