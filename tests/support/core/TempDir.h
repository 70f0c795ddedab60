#pragma once
// A fresh folder for one test, removed with everything in it when the test ends.

#include <filesystem>
#include <string>
#include <string_view>

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Ruta() const;
    std::filesystem::path operator/(std::string_view nombre) const;

    // Writes exactly these bytes (creating folders on the way) and returns the file's path.
    std::filesystem::path Escribir(std::string_view nombre, std::string_view bytes) const;
    // The file's bytes; empty text when it cannot be read.
    std::string Leer(std::string_view nombre) const;
    bool Existe(std::string_view nombre) const;

private:
    std::filesystem::path m_ruta;
};

// The bytes of any file, for files outside a TempDir; empty text when it cannot be read.
std::string LeerFichero(const std::filesystem::path& ruta);
