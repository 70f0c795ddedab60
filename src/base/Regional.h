#pragma once
// The user's regional short date form: order of day, month and year and the separator, probed from the
// system (nl_langinfo after setlocale, GetLocaleInfoEx on Windows).

#include <string_view>

namespace base {

enum class OrdenFecha { DMA, MDA, AMD };
struct FormatoFecha
{
    OrdenFecha orden = OrdenFecha::DMA;
    char separador = '/';
};

// From the system locale (LC_TIME); C, C.UTF-8 and POSIX count as day/month/year with "/".
FormatoFecha FormatoFechaRegional();
// Order and separator of a strftime date pattern ("%d/%m/%Y", "%D", "%F"); anything unreadable gives
// day/month/year with "/". A separator that is not a single ASCII character also gives "/".
FormatoFecha FormatoDesdePatronPosix(std::string_view patron);
// The same for a Windows short date picture ("dd/MM/yyyy", "M/d/yyyy", "yyyy-MM-dd").
FormatoFecha FormatoDesdePatronWindows(std::string_view patron);

} // namespace base
