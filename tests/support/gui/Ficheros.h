#pragma once
// Paths between Qt and the core, and files read whole, for window tests.

#include "core/TempDir.h"

#include <QString>

#include <filesystem>
#include <string>

inline std::filesystem::path ARuta(const QString& ruta)
{
    return std::filesystem::path(ruta.toStdU16String());
}

inline QString AQString(const std::filesystem::path& ruta)
{
    return QString::fromStdU16String(ruta.u16string());
}

inline std::string LeerFichero(const QString& ruta)
{
    return LeerFichero(ARuta(ruta));
}
