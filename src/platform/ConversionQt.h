#pragma once
// The windows' one set of conversions between Qt's types and the core's: text is UTF-8 std::string in the core,
// dates are std::chrono::year_month_day (invoice::Fecha).

#include <QDate>
#include <QString>

#include <chrono>
#include <filesystem>
#include <string>

class QLineEdit;

QString Q(const std::string& texto);
// The field's text; a missing field (the buyer has no e-mail field) reads as empty.
std::string S(const QLineEdit* campo);

std::chrono::year_month_day AFecha(const QDate& fecha);
QDate AQDate(const std::chrono::year_month_day& fecha);

// A path as a dialog gives it; UTF-16 on both sides, so that no name is lost on Windows.
std::filesystem::path ARuta(const QString& ruta);
QString AQString(const std::filesystem::path& ruta);
