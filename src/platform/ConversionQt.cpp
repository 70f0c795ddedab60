/*
 * Thin conversions for the windows: text through std::string with Qt's UTF-8 calls, dates field by
 * field, and paths through UTF-16 strings.
 */
#include "platform/ConversionQt.h"

#include <QLineEdit>

QString Q(const std::string& texto)
{
    return QString::fromStdString(texto);
}

std::string S(const QLineEdit* campo)
{
    return campo ? campo->text().toStdString() : std::string();
}

std::chrono::year_month_day AFecha(const QDate& fecha)
{
    return std::chrono::year_month_day {std::chrono::year {fecha.year()},
        std::chrono::month {static_cast<unsigned>(fecha.month())},
        std::chrono::day {static_cast<unsigned>(fecha.day())}};
}

std::filesystem::path ARuta(const QString& ruta)
{
    return std::filesystem::path(ruta.toStdU16String());
}

QDate AQDate(const std::chrono::year_month_day& fecha)
{
    // The chrono month and day convert only to unsigned, so each goes through unsigned before int;
    // the year converts straight to int.
    return QDate(static_cast<int>(fecha.year()), static_cast<int>(static_cast<unsigned>(fecha.month())),
        static_cast<int>(static_cast<unsigned>(fecha.day())));
}

QString AQString(const std::filesystem::path& ruta)
{
    return QString::fromStdU16String(ruta.u16string());
}
