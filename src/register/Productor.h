#pragma once
// Who produces this invoicing system, as its billing records and its responsible declaration name it. The
// values come from one place: the BRASVEL_PRODUCTOR_* cache variables at the top of CMakeLists.txt, which
// whoever distributes the program must fill in with their own name, tax number and address.

#include <string_view>

namespace registro {

inline constexpr std::string_view kNombreSistema = "Brasvel";
// Two characters, A–Z or 0–9, that tell this system apart among the producer's products.
inline constexpr std::string_view kIdSistema = "BV";
inline constexpr std::string_view kVersionSistema = BRASVEL_VERSION;

std::string_view NombreProductor();
std::string_view NifProductor();

// The producer's responsible declaration (declaración responsable) as "Acerca de" shows it and the installed
// text file holds it: the same text, made from the same values.
std::string_view DeclaracionResponsable();

} // namespace registro
