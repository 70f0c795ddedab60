#pragma once
// Files read whole, for window tests, and the PDF copy the command-line tool makes, to compare with the window's.

#include "core/Proceso.h"
#include "core/TempDir.h"
#include "platform/ConversionQt.h"

#include <QString>

#include <filesystem>
#include <optional>
#include <string>

inline std::string LeerFichero(const QString& ruta)
{
    return LeerFichero(ARuta(ruta));
}

// `brasvel-cli pdf` of the build folder (BRASVEL_BIN) run on the issued invoice `numSerie` of `registro`, the copy
// going to `salida`. None when BRASVEL_BIN is not set.
inline std::optional<prueba::SalidaProceso> CopiaDeLaLineaDeOrdenes(
    const std::filesystem::path& registro, const std::string& numSerie, const QString& salida)
{
    const QByteArray bin = qgetenv("BRASVEL_BIN");
    if (bin.isEmpty()) return std::nullopt;
    return prueba::Ejecutar({bin.toStdString() + "/brasvel-cli", "pdf", numSerie, "-o", salida.toStdString(),
        "--register", registro.string()});
}
