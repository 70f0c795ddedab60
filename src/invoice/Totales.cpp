#include "invoice/Totales.h"

#include "invoice/Conversiones.h"
#include "invoice/Redondeo.h"

namespace invoice {

void SumarFila(SumasTotales& sumas, const InvoiceLine& linea)
{
    sumas.base += linea.total;
    const double tasa = RedondearTasa(linea.iva);
    if (tasa == 21)
        sumas.grupo21 += linea.total;
    else if (tasa == 10)
        sumas.grupo10 += linea.total;
    else if (tasa == 4)
        sumas.grupo4 += linea.total;
    else if (tasa == 0)
        sumas.grupo0 += linea.total;
    sumas.descuento += linea.descuento.value_or(0);
    ++sumas.filas;
}

double TasaIrpf(const std::optional<std::string>& tasaIrpf)
{
    if (!tasaIrpf) return 0;
    return TextoANumero(*tasaIrpf).value_or(0);
}

Totales TotalesDeSumas(const SumasTotales& sumas, double tasaIrpf)
{
    // Each product is held as a double before the four are added.
    const double iva21 = sumas.grupo21 * 21 / 100;
    const double iva10 = sumas.grupo10 * 10 / 100;
    const double iva4 = sumas.grupo4 * 4 / 100;
    const double iva0 = sumas.grupo0 * 0 / 100;
    Totales t;
    t.bruto = Redondear2(sumas.base + sumas.descuento);
    t.descuento = Redondear2(sumas.descuento);
    t.base = Redondear2(sumas.base);
    t.iva = Redondear2(iva21 + iva10 + iva4 + iva0);
    t.irpf = Redondear2(sumas.base * tasaIrpf / 100);
    // The total adds the values as shown, already rounded.
    t.total = Redondear2(t.base + t.iva - t.irpf);
    return t;
}

Totales CalcularTotales(const std::vector<InvoiceLine>& lineas, const std::optional<std::string>& tasaIrpf)
{
    SumasTotales sumas;
    for (const InvoiceLine& l : lineas)
        SumarFila(sumas, l);
    return TotalesDeSumas(sumas, TasaIrpf(tasaIrpf));
}

void CalculadoraTotales::Actualizar(const std::vector<InvoiceLine>& filas, const Memoria::Aviso& aviso)
{
    const bool alFinal = aviso.tipo == Memoria::Aviso::Tipo::Guardada && aviso.nueva && !filas.empty()
        && aviso.fila == filas.size() - 1 && m_sumas.filas == filas.size() - 1;
    if (alFinal)
        SumarFila(m_sumas, filas.back());
    else
        Recalcular(filas);
}

void CalculadoraTotales::Recalcular(const std::vector<InvoiceLine>& filas)
{
    m_sumas = SumasTotales {};
    for (const InvoiceLine& l : filas)
        SumarFila(m_sumas, l);
}

Totales CalculadoraTotales::Valores(const std::optional<std::string>& tasaIrpf) const
{
    return TotalesDeSumas(m_sumas, TasaIrpf(tasaIrpf));
}

} // namespace invoice
