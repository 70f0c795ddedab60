#pragma once
// The plain invoice value: what the main window holds, as a snapshot the writer and the CLI can use.

#include "invoice/Centimos.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace invoice {

// Calendar date. The "zero date" of the date controls is 30/12/1899.
using Fecha = std::chrono::year_month_day;
constexpr Fecha kFechaCero {std::chrono::year {1899}, std::chrono::month {12}, std::chrono::day {30}};

enum class TipoPersona { Juridica, Fisica };

// Issuer or buyer block. Fields of the type not chosen keep their text (the window hides them).
struct Party
{
    TipoPersona tipo = TipoPersona::Juridica;
    std::string razonSocial; // company name (legal person)
    std::string nombre; // first name (natural person)
    std::string apellido1;
    std::string apellido2;
    std::string direccion;
    std::string cp;
    std::string poblacion;
    std::string provincia;
    std::string nif;
    std::string contacto; // legal person only
    std::string mail; // issuer only
    bool operator==(const Party&) const = default;
};

struct BankAccount
{
    std::string entidad;
    std::string oficina;
    std::string dc;
    std::string cuenta;
    std::string iban;
    bool operator==(const BankAccount&) const = default;
};

// The three administrative units of a public-administration buyer: code and name of each.
struct UnidadesAdmon
{
    std::string gestor, gestorName;
    std::string oficina, oficinaName;
    std::string unidad, unidadName;
    bool operator==(const UnidadesAdmon&) const = default;
};

// A stored row's amounts in whole cents and its rate in hundredths of a percent: what the totals add up and
// the document writes.
struct CentimosLinea
{
    Centimos importe = 0;
    Centimos descuento = 0;
    Centimos total = 0;
    Centimos iva = 0; // the line's VAT amount
    Centimos tasa = 0; // R(iva)
    bool operator==(const CentimosLinea&) const = default;
};

// A line's description holds at most this many characters (not bytes, not UTF-16 units), however it comes in:
// typed, pasted or imported: what the document's schema allows.
inline constexpr std::size_t kMaxDescripcion = 2500;

struct InvoiceLine
{
    std::string descripcion;
    double cantidad = 0;
    double precio = 0;
    double dto = 0;
    double importe = 0;
    double iva = 21;
    double total = 0;
    std::string expediente;
    // A 0 % line's cause (a code of CausasExencion(), "E1" … "N2"); empty on a taxed line.
    std::string causaExencion;
    std::optional<Fecha> fechaExpediente; // empty counts as the zero date
    std::optional<double> descuento; // empty until the row is stored; reads as 0
    // Set when the row is stored; importe, descuento and total above then hold the same amounts.
    CentimosLinea centimos;

    // The line's VAT amount, as of the last store.
    double IvaLinea() const
    {
        return EnEuros(centimos.iva);
    }
    bool operator==(const InvoiceLine&) const = default;
};

// The six totals as the window shows them, each with two decimals.
struct Totales
{
    double bruto = 0;
    double descuento = 0;
    double base = 0;
    double iva = 0;
    double irpf = 0;
    double total = 0;
    bool operator==(const Totales&) const = default;
};

// Entries of the withholding list, in order; 7 % is the rate of a professional's first years. Any other rate may
// be typed.
inline const std::vector<std::string> kTasasIrpf {"0", "7", "15", "18", "19"};

struct Invoice
{
    Party emisor;
    Party comprador;
    bool administracion = false; // "Admón. del estado." ticked
    UnidadesAdmon unidades;
    BankAccount cuenta;
    std::string serie;
    std::string numero;
    Fecha fechaFactura = kFechaCero;
    Fecha fechaVencimiento = kFechaCero;
    std::vector<InvoiceLine> lineas;
    // The withholding rate as chosen or typed; an empty optional reads as no rate.
    std::optional<std::string> tasaIrpf = std::string("0");
    // As the window shows them. The document works its figures out from the lines, the same way.
    Totales totales;
    bool operator==(const Invoice&) const = default;
};

} // namespace invoice
