/*
 * Builds the text that a billing record's fingerprint covers and hashes it. CadenaHuella joins the
 * record's fields as name=value pairs separated by '&', in a fixed order, with each value trimmed
 * of spaces, tabs, CR and LF. Huella passes that text to Sha256Hex, which hashes it with OpenSSL
 * and formats the digest through Hexadecimal.
 */
#include "register/Huella.h"

#include "base/Texto.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace registro {
namespace {

void Campo(std::string& cadena, std::string_view nombre, std::string_view valor)
{
    // No '&' goes before the first pair. An empty value still writes "name=", so a first record
    // gives "Huella=" with nothing after it.
    if (!cadena.empty()) cadena.push_back('&');
    cadena += nombre;
    cadena.push_back('=');
    cadena += base::Recortar(valor, " \t\r\n");
}

} // namespace

std::string Sha256Hex(std::string_view texto)
{
    unsigned char resumen[EVP_MAX_MD_SIZE];
    unsigned int largo = 0;
    // A failed digest throws rather than returning an empty fingerprint.
    if (EVP_Digest(texto.data(), texto.size(), resumen, &largo, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("No se ha podido calcular la huella SHA-256.");
    return Hexadecimal(resumen, largo);
}

std::string Hexadecimal(const unsigned char* bytes, std::size_t n)
{
    static constexpr char kCifras[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        // High nibble first, so byte 0xAF gives "AF".
        hex.push_back(kCifras[bytes[i] >> 4]);
        hex.push_back(kCifras[bytes[i] & 0x0F]);
    }
    return hex;
}

std::string CadenaHuella(const CamposHuellaAlta& c)
{
    std::string s;
    s.reserve(256);
    Campo(s, "IDEmisorFactura", c.idEmisorFactura);
    Campo(s, "NumSerieFactura", c.numSerieFactura);
    Campo(s, "FechaExpedicionFactura", c.fechaExpedicionFactura);
    Campo(s, "TipoFactura", c.tipoFactura);
    Campo(s, "CuotaTotal", c.cuotaTotal);
    Campo(s, "ImporteTotal", c.importeTotal);
    Campo(s, "Huella", c.huellaAnterior);
    Campo(s, "FechaHoraHusoGenRegistro", c.fechaHoraHusoGenRegistro);
    return s;
}

std::string CadenaHuella(const CamposHuellaAnulacion& c)
{
    std::string s;
    s.reserve(256);
    Campo(s, "IDEmisorFacturaAnulada", c.idEmisorFacturaAnulada);
    Campo(s, "NumSerieFacturaAnulada", c.numSerieFacturaAnulada);
    Campo(s, "FechaExpedicionFacturaAnulada", c.fechaExpedicionFacturaAnulada);
    Campo(s, "Huella", c.huellaAnterior);
    Campo(s, "FechaHoraHusoGenRegistro", c.fechaHoraHusoGenRegistro);
    return s;
}

std::string Huella(const CamposHuellaAlta& c)
{
    return Sha256Hex(CadenaHuella(c));
}

std::string Huella(const CamposHuellaAnulacion& c)
{
    return Sha256Hex(CadenaHuella(c));
}

} // namespace registro
