#pragma once
// The check before a document is written: everything the Facturae schema or the public portal would refuse in
// what the writer takes from the invoice. Each problem names the field it is about; the window and the import
// file each have their own way of naming it.

#include "invoice/Invoice.h"

#include <cstddef>
#include <string>
#include <vector>

namespace facturae {

enum class Campo {
    EmisorRazonSocial,
    EmisorNombre,
    EmisorApellido1,
    EmisorApellido2,
    EmisorContacto,
    EmisorDireccion,
    EmisorCp,
    EmisorPoblacion,
    EmisorProvincia,
    EmisorNif,
    EmisorMail,
    CompradorRazonSocial,
    CompradorNombre,
    CompradorApellido1,
    CompradorApellido2,
    CompradorContacto,
    CompradorDireccion,
    CompradorCp,
    CompradorPoblacion,
    CompradorProvincia,
    CompradorNif,
    Gestor,
    GestorNombre,
    Oficina,
    OficinaNombre,
    Unidad,
    UnidadNombre,
    Entidad, // the bank entity, without which there are no bank details
    Iban,
    Serie,
    Numero,
    Fecha,
    Vencimiento,
    Lineas, // the invoice as a whole has no line
    LineaDescripcion,
    LineaCantidad,
    LineaPrecio,
    LineaDto,
    LineaIva,
    LineaExencion, // the cause of a 0 % line
    LineaImporte, // the line amount worked out from quantity and price
    LineaExpediente,
    LineaFechaExpediente,
    TotalBase,
    TotalIva,
    TotalIrpf,
    Total,
};

inline constexpr std::size_t kSinLinea = static_cast<std::size_t>(-1);

struct Problema
{
    Campo campo;
    std::size_t linea = kSinLinea; // index of the line, from 0, for the line fields
    std::string texto; // what is wrong, in Spanish: "como máximo 20 caracteres; tiene 22"
    bool operator==(const Problema&) const = default;
};

// Any number the document writes must be finite and below this in absolute value.
inline constexpr double kLimiteNumeros = 1e12;

// Problems that say the same of the same field, gathered: "líneas 3, 5 y 9" once rather than three times.
struct GrupoProblemas
{
    Campo campo;
    std::vector<std::size_t> lineas; // indices from 0, in the order found; empty for a field of the whole invoice
    std::string texto;
    bool operator==(const GrupoProblemas&) const = default;
};

// Every problem of the invoice, in the order of the window: issuer, buyer, payment, lines, totals. Empty when the
// document may be written.
std::vector<Problema> ComprobarFactura(const invoice::Invoice& factura);

// What the document will not hold of the invoice's texts, field by field: "se han quitado los caracteres de control
// o ilegibles, que el documento no admite; eran 2". The document is written all the same, without them; the user is
// told.
std::vector<Problema> CaracteresQuitados(const invoice::Invoice& factura);

// Gathers the problems of one field whose texts agree up to "; " (what is wrong, then what the value is): the
// values are kept when they all agree, and left to each line otherwise. The first of a group keeps its place.
std::vector<GrupoProblemas> AgruparProblemas(const std::vector<Problema>& problemas);
// Line numbers as people read them, from 1, runs shortened: "3", "3 y 5", "2 a 40, 45 y 47".
std::string TextoLineas(const std::vector<std::size_t>& lineas);

// As the main window names the field, group and label: "Cliente — Provincia: como máximo 20 caracteres; tiene 22",
// "Detalle Factura — líneas 3 y 5, DTO %: el descuento no puede ser negativo".
std::string TextoVentana(const GrupoProblemas& grupo);
std::string TextoVentana(const Problema& problema);
// One text a group, in the wording `texto` gives.
std::vector<std::string> ListaAgrupada(
    const std::vector<Problema>& problemas, std::string (*texto)(const GrupoProblemas&));

} // namespace facturae
