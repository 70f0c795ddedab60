/*
 * Holds the fixed table of exemption and not-subject causes, built on the first call and returned
 * by reference, and finds a cause by its code with a linear search over that table. The pointer
 * BuscarCausaExencion returns points into the static table, so it stays valid for the rest of the
 * run.
 */
#include "invoice/Exenciones.h"

#include <algorithm>

namespace invoice {

const std::vector<CausaExencion>& CausasExencion()
{
    static const std::vector<CausaExencion> causas {
        {"E1", "Exenta por el artículo 20 de la Ley 37/1992 del IVA", true},
        {"E2", "Exenta por el artículo 21 de la Ley 37/1992 del IVA (exportaciones)", true},
        {"E3", "Exenta por el artículo 22 de la Ley 37/1992 del IVA (operaciones asimiladas a las exportaciones)",
            true},
        {"E4", "Exenta por los artículos 23 y 24 de la Ley 37/1992 del IVA (regímenes aduaneros y fiscales)", true},
        {"E5", "Exenta por el artículo 25 de la Ley 37/1992 del IVA (entregas intracomunitarias)", true},
        {"E6", "Exenta por otra causa", true},
        {"N1", "No sujeta por los artículos 7, 14 y otros de la Ley 37/1992 del IVA", false},
        {"N2", "No sujeta por las reglas de localización", false},
    };
    return causas;
}

const CausaExencion* BuscarCausaExencion(std::string_view codigo)
{
    const auto& causas = CausasExencion();
    const auto it
        = std::find_if(causas.begin(), causas.end(), [&](const CausaExencion& c) { return c.codigo == codigo; });
    // The match is exact, so "e1" or " E1" finds nothing and gives nullptr.
    return it == causas.end() ? nullptr : &*it;
}

} // namespace invoice
