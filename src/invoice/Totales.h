#pragma once
// The invoice totals from the stored lines and the selected withholding entry, in whole cents: SUBTOTAL is the
// sum of the lines' Importe, DESCUENTO of their discounts, BASE IMPONIBLE of their totals; one VAT group per
// rate a line carries, its VAT R(base x rate / 100); I.R.P.F. = R(base x rate / 100); TOTAL = base + VAT -
// withholding. The window shows these figures and the document writes them.

#include "invoice/Centimos.h"
#include "invoice/Invoice.h"
#include "invoice/Memoria.h"

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace invoice {

struct GrupoIva
{
    Centimos tasa = 0; // hundredths of a percent
    Centimos base = 0;
    Centimos cuota = 0;
    bool operator==(const GrupoIva&) const = default;
};

struct ImportesFactura
{
    Centimos bruto = 0;
    Centimos descuento = 0;
    Centimos base = 0;
    Centimos iva = 0;
    Centimos irpf = 0;
    Centimos total = 0;
    std::vector<GrupoIva> grupos; // every rate a line carries, the highest first
    bool operator==(const ImportesFactura&) const = default;

    // As the window's six total controls hold them.
    Totales EnPantalla() const;
};

struct SumaGrupo
{
    Entero128 base = 0;
    std::size_t lineas = 0;
    bool operator==(const SumaGrupo&) const = default;
};

// Exact running sums over the stored rows; the order of the rows plays no part.
struct SumasTotales
{
    Entero128 importe = 0;
    Entero128 descuento = 0;
    Entero128 total = 0;
    std::map<Centimos, SumaGrupo, std::greater<>> grupos; // by rate, while a line carries it
    std::size_t filas = 0;
    bool operator==(const SumasTotales&) const = default;
};

void SumarFila(SumasTotales& sumas, const InvoiceLine& linea);
void RestarFila(SumasTotales& sumas, const InvoiceLine& linea);
// A withholding rate as chosen or typed: a number as LeerPantalla reads it, from 0 up to 100 excluded; an empty
// text is no withholding, 0.
std::optional<double> LeerTasaIrpf(std::string_view texto);
// The rate the totals use: LeerTasaIrpf of the text, 0 when there is none or it is no rate (the check before
// writing names it).
double TasaIrpf(const std::optional<std::string>& tasaIrpf);
ImportesFactura ImportesDeSumas(const SumasTotales& sumas, double tasaIrpf);
ImportesFactura CalcularImportes(const std::vector<InvoiceLine>& lineas, double tasaIrpf);
Totales CalcularTotales(const std::vector<InvoiceLine>& lineas, const std::optional<std::string>& tasaIrpf);

// Keeps the sums in step with a Memoria: every store and delete takes the old row out and puts the new one in, so
// that no change walks the table.
class CalculadoraTotales
{
public:
    void Actualizar(const std::vector<InvoiceLine>& filas, const Memoria::Aviso& aviso);
    void Recalcular(const std::vector<InvoiceLine>& filas);
    const SumasTotales& Sumas() const
    {
        return m_sumas;
    }
    ImportesFactura Importes(const std::optional<std::string>& tasaIrpf) const;
    Totales Valores(const std::optional<std::string>& tasaIrpf) const;

private:
    SumasTotales m_sumas;
};

} // namespace invoice
