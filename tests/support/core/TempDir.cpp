/*
 * Creates a uniquely named folder in the system temporary directory when constructed and removes
 * it, with all its contents, when destroyed. The helpers build paths inside it and write, read or
 * check files there. LeerFichero reads any file whole as bytes.
 */
#include "core/TempDir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir()
{
    // mkdtemp overwrites the trailing XXXXXX of the buffer in place, so the string itself becomes
    // the path of the new folder.
    std::string plantilla = (std::filesystem::temp_directory_path() / "brasvel-XXXXXX").string();
    if (!::mkdtemp(plantilla.data())) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    m_ruta = plantilla;
}

TempDir::~TempDir()
{
    // Errors are collected in `ec` instead of being thrown, since a destructor must not throw. If
    // a step fails, the folder may be left behind.
    std::error_code ec;
    // A test may leave a folder without permissions; give them back so everything can go.
    for (auto it = std::filesystem::recursive_directory_iterator(m_ruta, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        std::filesystem::permissions(
            it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_ruta, ec);
}

const std::filesystem::path& TempDir::Ruta() const
{
    return m_ruta;
}

std::filesystem::path TempDir::operator/(std::string_view nombre) const
{
    return m_ruta / std::filesystem::path(nombre);
}

std::filesystem::path TempDir::Escribir(std::string_view nombre, std::string_view bytes) const
{
    const std::filesystem::path ruta = *this / nombre;
    // A plain name has the TempDir itself as its parent, and that folder already exists.
    std::filesystem::create_directories(ruta.parent_path());
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw std::runtime_error("no se pudo escribir " + ruta.string());
    return ruta;
}

std::string TempDir::Leer(std::string_view nombre) const
{
    return LeerFichero(*this / nombre);
}

bool TempDir::Existe(std::string_view nombre) const
{
    return std::filesystem::exists(*this / nombre);
}

std::string LeerFichero(const std::filesystem::path& ruta)
{
    std::ifstream f(ruta, std::ios::binary);
    // A file that cannot be opened gives a failed stream, so the result is an empty string.
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
