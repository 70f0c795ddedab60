#pragma once
// The check before a document is written: everything the Facturae schema or the public portal would refuse in
// what the writer takes from the invoice. Each problem names the field it is about; the window and the import
// file each have their own way of naming it.

#include "invoice/Invoice.h"

#include <cstddef>
#include <string>
#include <string_view>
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
// Lines the window's message names one by one; the rest are counted.
inline constexpr std::size_t kMaxProblemasMostrados = 25;

// Every problem of the invoice, in the order of the window: issuer, buyer, payment, lines, totals. Empty when the
// document may be written.
std::vector<Problema> ComprobarFactura(const invoice::Invoice& factura);

// As the main window names the field, group and label: "Cliente — Provincia: como máximo 20 caracteres; tiene 22".
std::string TextoVentana(const Problema& problema);
// A message box's list: `cabecera`, then one problem a line in the wording `texto` gives, up to
// kMaxProblemasMostrados, then how many more ("… y 3 problemas más.", `uno` and `varios` naming what is counted).
std::string ListaProblemas(std::string cabecera, const std::vector<Problema>& problemas,
    std::string (*texto)(const Problema&), std::string_view uno, std::string_view varios);
// The window's message: a first line, then one problem a line, up to kMaxProblemasMostrados.
std::string MensajeVentana(const std::vector<Problema>& problemas);

} // namespace facturae
