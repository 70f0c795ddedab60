/*
 * Works out the invoice totals in whole cents, either from scratch over a list of rows or
 * incrementally. SumarFila and RestarFila keep exact running sums, with one group per VAT rate.
 * ImportesDeSumas turns those sums into cent amounts, with one VAT quota per group, and EnPantalla
 * converts them to euros for the window. CalculadoraTotales applies Memoria's notices to its sums
 * and recounts every row when a notice does not fit or its row count drifts. The withholding text
 * is read again on each request and never kept.
 */
#include "invoice/Totales.h"

#include "base/Texto.h"
#include "invoice/Conversiones.h"

namespace invoice {

Totales ImportesFactura::EnPantalla() const
{
    return {EnEuros(bruto), EnEuros(descuento), EnEuros(base), EnEuros(iva), EnEuros(irpf), EnEuros(total)};
}

void SumarFila(SumasTotales& sumas, const InvoiceLine& linea)
{
    const CentimosLinea& c = linea.centimos;
    sumas.importe += c.importe;
    sumas.descuento += c.descuento;
    sumas.total += c.total;
    // operator[] creates the group at the first row with this rate, so the groups list only rates
    // some row carries.
    SumaGrupo& g = sumas.grupos[c.tasa];
    g.base += c.total;
    ++g.lineas;
    ++sumas.filas;
}

void RestarFila(SumasTotales& sumas, const InvoiceLine& linea)
{
    const CentimosLinea& c = linea.centimos;
    sumas.importe -= c.importe;
    sumas.descuento -= c.descuento;
    sumas.total -= c.total;
    // A row whose rate has no group leaves the groups as they are, though the other sums and the
    // count still drop.
    const auto g = sumas.grupos.find(c.tasa);
    if (g != sumas.grupos.end()) {
        g->second.base -= c.total;
        if (--g->second.lineas == 0) sumas.grupos.erase(g);
    }
    --sumas.filas;
}

std::optional<double> LeerTasaIrpf(std::string_view texto)
{
    // An emptied list means no withholding.
    if (base::Recortar(texto).empty()) return 0.0;
    const std::optional<double> tasa = LeerPantalla(texto);
    // For example, "15" gives 15, while "100", "-1" and "12.50" give nullopt.
    if (!tasa || *tasa < 0 || *tasa >= 100) return std::nullopt;
    return tasa;
}

double TasaIrpf(const std::optional<std::string>& tasaIrpf)
{
    // A missing text and a text that is no rate both give 0, so the totals always have a rate to
    // use.
    if (!tasaIrpf) return 0;
    return LeerTasaIrpf(*tasaIrpf).value_or(0);
}

ImportesFactura ImportesDeSumas(const SumasTotales& sumas, double tasaIrpf)
{
    ImportesFactura r;
    r.bruto = Acotar(sumas.importe);
    r.descuento = Acotar(sumas.descuento);
    r.base = Acotar(sumas.total);
    Entero128 iva = 0;
    r.grupos.reserve(sumas.grupos.size());
    // The map orders the rates from highest to lowest, so the groups come out highest first.
    for (const auto& [tasa, suma] : sumas.grupos) {
        const Centimos base = Acotar(suma.base);
        // VAT is rounded once per group rather than per row, so r.iva can differ from the sum of
        // the rows' own centimos.iva.
        const Centimos cuota = PorcentajeCentesimas(base, tasa);
        r.grupos.push_back({tasa, base, cuota});
        iva += cuota;
    }
    r.iva = Acotar(iva);
    r.irpf = Porcentaje(r.base, tasaIrpf);
    r.total = Acotar(static_cast<Entero128>(r.base) + r.iva - r.irpf);
    return r;
}

ImportesFactura CalcularImportes(const std::vector<InvoiceLine>& lineas, double tasaIrpf)
{
    SumasTotales sumas;
    for (const InvoiceLine& l : lineas)
        SumarFila(sumas, l);
    return ImportesDeSumas(sumas, tasaIrpf);
}

Totales CalcularTotales(const std::vector<InvoiceLine>& lineas, const std::optional<std::string>& tasaIrpf)
{
    return CalcularImportes(lineas, TasaIrpf(tasaIrpf)).EnPantalla();
}

void CalculadoraTotales::Actualizar(const std::vector<InvoiceLine>& filas, const Memoria::Aviso& aviso)
{
    using Tipo = Memoria::Aviso::Tipo;
    // This guards the indexing: a notice naming a row past the end falls through to a full
    // recount.
    const bool conFila = aviso.fila < filas.size();
    if (aviso.tipo == Tipo::Guardada && aviso.nueva && conFila) {
        SumarFila(m_sumas, filas[aviso.fila]);
    } else if (aviso.tipo == Tipo::Guardada && aviso.anterior && conFila) {
        RestarFila(m_sumas, *aviso.anterior);
        SumarFila(m_sumas, filas[aviso.fila]);
    } else if (aviso.tipo == Tipo::Eliminada && aviso.anterior) {
        RestarFila(m_sumas, *aviso.anterior);
    } else if (aviso.tipo == Tipo::Vaciada && filas.empty()) {
        m_sumas = SumasTotales {};
    } else {
        Recalcular(filas);
    }
    // A calculator that started late, or missed a change, catches up.
    if (m_sumas.filas != filas.size()) Recalcular(filas);
}

void CalculadoraTotales::Recalcular(const std::vector<InvoiceLine>& filas)
{
    m_sumas = SumasTotales {};
    for (const InvoiceLine& l : filas)
        SumarFila(m_sumas, l);
}

ImportesFactura CalculadoraTotales::Importes(const std::optional<std::string>& tasaIrpf) const
{
    return ImportesDeSumas(m_sumas, TasaIrpf(tasaIrpf));
}

Totales CalculadoraTotales::Valores(const std::optional<std::string>& tasaIrpf) const
{
    return Importes(tasaIrpf).EnPantalla();
}

} // namespace invoice
