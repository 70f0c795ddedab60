#pragma once
// The billing records (RegistroAlta, RegistroAnulacion) as the XML text that is stored and later sent: each a
// self-contained fragment declaring its own namespace, so that it goes verbatim into a message; and the message
// (RegFactuSistemaFacturacion) around a run of them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace registro {

inline constexpr std::string_view kEspacioSuministroInformacion
    = "https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/tike/cont/ws/"
      "SuministroInformacion.xsd";
inline constexpr std::string_view kEspacioSuministroLR
    = "https://www2.agenciatributaria.gob.es/static_files/common/internet/dep/aplicaciones/es/aeat/tike/cont/ws/"
      "SuministroLR.xsd";

// The previous record of the chain: for an anulación, the cancelled invoice's identity.
struct Enlace
{
    std::string nif;
    std::string numSerie;
    std::string fecha; // DD-MM-YYYY
    std::string huella;
    bool operator==(const Enlace&) const = default;
};

// One group of the breakdown: a taxed rate (causa empty) or a cause of a 0 % line.
struct Detalle
{
    std::string causa; // "", "E1" … "E6", "N1", "N2"
    std::string tipo; // "21.00"; empty with a cause
    std::string base;
    std::string cuota; // empty with a cause
    bool operator==(const Detalle&) const = default;
};

struct DatosAlta
{
    std::string nifEmisor;
    std::string nombreEmisor;
    std::string numSerie;
    std::string fecha; // DD-MM-YYYY
    std::string tipoFactura = "F1";
    std::string descripcion;
    std::string nombreDestinatario;
    std::string nifDestinatario;
    std::vector<Detalle> desglose;
    std::string cuotaTotal;
    std::string importeTotal;
    bool macrodato = false; // abs(ImporteTotal) of 100 000 000 euros or more
    // A correcting record: Subsanacion S, and RechazoPrevio when not empty ("S" or "X").
    bool subsanacion = false;
    std::string rechazoPrevio;
    std::optional<Enlace> anterior; // none: the first record of the chain
    std::string numeroInstalacion;
    std::string fechaHora; // YYYY-MM-DDThh:mm:ss+hh:mm
};

struct DatosAnulacion
{
    std::string nif;
    std::string numSerie;
    std::string fecha;
    std::optional<Enlace> anterior;
    std::string numeroInstalacion;
    std::string fechaHora;
};

struct RegistroXml
{
    std::string xml;
    std::string huella;
};

RegistroXml ConstruirAlta(const DatosAlta& d);
RegistroXml ConstruirAnulacion(const DatosAnulacion& d);

// The header of a message: the taxpayer, and whether the records go late because of an incident.
struct Cabecera
{
    std::string nombre;
    std::string nif;
    bool incidencia = false;
};

// A RegFactuSistemaFacturacion message holding `registros` (1 to 1000 record fragments) verbatim, in order.
std::string ConstruirMensaje(const Cabecera& cabecera, const std::vector<std::string_view>& registros);
inline constexpr std::size_t kMaxRegistrosMensaje = 1000;

// The text of the first element `nombre` (with its prefix, "sf:Huella") at or after `desde` in a record's XML,
// its character references undone; none when absent. `fin`, if given, receives where the element ends.
std::optional<std::string> ValorXml(
    std::string_view xml, std::string_view nombre, std::size_t desde = 0, std::size_t* fin = nullptr);

} // namespace registro
