#pragma once
// The bytes of a profile file and the UTF-8 text the INI layer works on. Read: UTF-16 with its mark (either
// byte order), UTF-8 with its mark or valid UTF-8 beyond ASCII, otherwise Windows-1252. Written back in the
// encoding the file had, so that every byte nobody changed survives.

#include <string>

namespace settings {

enum class Codificacion { Ansi, Utf8, Utf16LE, Utf16BE };

struct TextoFichero
{
    Codificacion codificacion = Codificacion::Ansi;
    bool marcaUtf8 = false;
    std::string colaImpar; // a last odd byte of a UTF-16 file
    // UTF-8. Unpaired halves of a UTF-16 file stay in it as encoded surrogates, so that they are written back.
    std::string texto;
};

// The text of a file's bytes; `bytes` is taken over, and a Windows-1252 text grows into UTF-8 in place.
TextoFichero Decodificar(std::string&& bytes);

struct BytesFichero
{
    std::string bytes;
    Codificacion codificacion; // the one written: a Windows-1252 file may have become UTF-16LE
};

// The bytes of the text in its file's encoding. A Windows-1252 file whose text Windows-1252 cannot hold is
// written as UTF-16LE with its mark, which loses nothing and which Windows reads too.
BytesFichero Codificar(const TextoFichero& fichero);

} // namespace settings
