#pragma once
// Files read whole, for window tests.

#include "core/TempDir.h"
#include "platform/ConversionQt.h"

#include <QString>

#include <filesystem>
#include <string>

inline std::string LeerFichero(const QString& ruta)
{
    return LeerFichero(ARuta(ruta));
}
