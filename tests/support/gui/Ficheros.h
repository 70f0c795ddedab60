#pragma once
// Paths from the core to Qt (the other way is the program's own ARuta), and files read whole, for window tests.

#include "core/TempDir.h"
#include "platform/ConversionQt.h"

#include <QString>

#include <filesystem>
#include <string>

inline QString AQString(const std::filesystem::path& ruta)
{
    return QString::fromStdU16String(ruta.u16string());
}

inline std::string LeerFichero(const QString& ruta)
{
    return LeerFichero(ARuta(ruta));
}
