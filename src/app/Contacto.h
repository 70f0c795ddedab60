#pragma once
// Who supplies the program, as the About dialog shows it: four centred lines. Change them here and nowhere else.

#include <array>

namespace contacto {

inline constexpr std::array<const char*, 4> kLineas {
    "Brasvel Software",
    "Rúa das Hortas 14, bajo · 15705 Santiago de Compostela (A Coruña)",
    "soporte@brasvel.es",
    "Tel. 981 55 40 12",
};

} // namespace contacto
