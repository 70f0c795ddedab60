#pragma once
// The six invoice totals from the stored lines and the selected withholding entry.

#include "invoice/Invoice.h"
#include "invoice/Memoria.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace invoice {

// Running sums of a walk over the rows, in row order.
struct SumasTotales
{
    double base = 0;
    double descuento = 0;
    double grupo21 = 0;
    double grupo10 = 0;
    double grupo4 = 0;
    double grupo0 = 0;
    std::size_t filas = 0;
};

// Adds one row to the sums. The rate groups go by the rate rounded half to even; other rates add to none.
void SumarFila(SumasTotales& sumas, const InvoiceLine& linea);
// Withholding rate of the selected entry's text; no entry or a text that is not a number gives 0.
double TasaIrpf(const std::optional<std::string>& tasaIrpf);
// The totals as the window holds them: each rounded to two decimals, the total from the rounded values.
Totales TotalesDeSumas(const SumasTotales& sumas, double tasaIrpf);
Totales CalcularTotales(const std::vector<InvoiceLine>& lineas, const std::optional<std::string>& tasaIrpf);

// Keeps the sums in step with a Memoria: a row stored at the end is added to the running sums, which gives
// exactly what a full walk gives; any other change walks the rows again.
class CalculadoraTotales
{
public:
    void Actualizar(const std::vector<InvoiceLine>& filas, const Memoria::Aviso& aviso);
    void Recalcular(const std::vector<InvoiceLine>& filas);
    const SumasTotales& Sumas() const
    {
        return m_sumas;
    }
    Totales Valores(const std::optional<std::string>& tasaIrpf) const;

private:
    SumasTotales m_sumas;
};

} // namespace invoice
