#pragma once
// The fingerprint (huella) of a billing record: SHA-256 over "name=value&…" of the record's chained fields,
// as 64 upper-case hexadecimal characters. The values are hashed exactly as the record's XML writes them.

#include <cstddef>
#include <string>
#include <string_view>

namespace registro {

// SHA-256 of the UTF-8 text, upper-case hexadecimal.
std::string Sha256Hex(std::string_view texto);
// Bytes as upper-case hexadecimal, two characters each.
std::string Hexadecimal(const unsigned char* bytes, std::size_t n);

struct CamposHuellaAlta
{
    std::string_view idEmisorFactura;
    std::string_view numSerieFactura;
    std::string_view fechaExpedicionFactura;
    std::string_view tipoFactura;
    std::string_view cuotaTotal;
    std::string_view importeTotal;
    std::string_view huellaAnterior; // empty for the first record of the chain
    std::string_view fechaHoraHusoGenRegistro;
};

struct CamposHuellaAnulacion
{
    std::string_view idEmisorFacturaAnulada;
    std::string_view numSerieFacturaAnulada;
    std::string_view fechaExpedicionFacturaAnulada;
    std::string_view huellaAnterior;
    std::string_view fechaHoraHusoGenRegistro;
};

// The text that is hashed; values with their outer blanks removed.
std::string CadenaHuella(const CamposHuellaAlta& c);
std::string CadenaHuella(const CamposHuellaAnulacion& c);

std::string Huella(const CamposHuellaAlta& c);
std::string Huella(const CamposHuellaAnulacion& c);

} // namespace registro
