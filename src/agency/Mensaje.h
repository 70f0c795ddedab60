#pragma once
// The message that carries billing records to the tax agency: a SOAP 1.1 envelope around one
// RegFactuSistemaFacturacion (its Cabecera and up to 1000 RegistroFactura), and the identity of each record,
// read from its stored text, that the agency's answer refers to.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace agencia {

inline constexpr std::string_view kEspacioSoap = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kEspacioLR
    = "https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/tike/cont/ws/"
      "SuministroLR.xsd";
inline constexpr std::string_view kEspacioSF
    = "https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/tike/cont/ws/"
      "SuministroInformacion.xsd";

// The agency takes at most this many records in one message.
inline constexpr std::size_t kMaximoPorMensaje = 1000;

// Who issues the invoices: the Cabecera's ObligadoEmision.
struct Obligado
{
    std::string nombreRazon;
    std::string nif;
};

struct Cabecera
{
    Obligado obligado;
    // The records go late because of a technical incident (RemisionVoluntaria/Incidencia S).
    bool incidencia = false;
};

// The RegFactuSistemaFacturacion message, UTF-8, as the register writes it. Each record is the stored fragment (a
// RegistroAlta or RegistroAnulacion that declares its own namespace) placed byte for byte, without an XML
// declaration it may carry.
std::string ConstruirMensaje(const Cabecera& cabecera, const std::vector<std::string_view>& registros);
// The SOAP 1.1 envelope around a message (an XML declaration at its start is left out).
std::string EnvolverEnSoap(std::string_view mensaje);
// Both: what goes to the agency.
std::string ConstruirSobre(const Cabecera& cabecera, const std::vector<std::string_view>& registros);

// What the agency's answer names a record by: the invoice (the cancelled one for an anulación) and the kind.
struct IdRegistro
{
    std::string nif;
    std::string numSerie;
    std::string fecha; // DD-MM-YYYY, as written
    bool anulacion = false;

    friend bool operator==(const IdRegistro&, const IdRegistro&) = default;
    friend auto operator<=>(const IdRegistro&, const IdRegistro&) = default;
};

// nullopt when the text is no RegistroAlta or RegistroAnulacion with its invoice's identity.
std::optional<IdRegistro> IdentificarRegistro(std::string_view fragmento);

} // namespace agencia
