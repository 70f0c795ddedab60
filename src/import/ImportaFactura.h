#pragma once
// The invoice import file (Factura.Ini or a file the user picks): read whole into a plain result first, then
// applied to the invoice and its line table, so that a file that fails leaves the invoice as it was.

#include "base/Ubicaciones.h"
#include "facturae/Comprobacion.h"
#include "invoice/Conversiones.h"
#include "invoice/Invoice.h"
#include "invoice/Memoria.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace base {
class ArchivoAtomico;
}

namespace importacion {

inline constexpr const char* kCarpetaImporta = base::kCarpetaImporta;
inline constexpr const char* kFacturaIni = "Factura.Ini";
// Beyond any real invoice; a larger count is refused before a single line is read.
inline constexpr long long kMaxLineas = 100000;
inline constexpr const char* kMensajeDatosBancarios = "¡¡¡ Debes de cumplimentar los datos bancarios !!!";

struct LineaImportada
{
    std::string nombre;
    double precio = 0;
    double cantidad = 0;
    double dto = 0;
    double iva = 0;
    std::string exencion; // EXENCIONn: the cause of a 0 % line, "E1" … "N2"
    bool operator==(const LineaImportada&) const = default;
};

struct DatosImportacion
{
    std::string serie;
    std::string factura;
    invoice::Fecha fecha = invoice::kFechaCero;
    invoice::Fecha vencimiento = invoice::kFechaCero; // the zero date when the file leaves it empty
    invoice::BankAccount banco; // the IBAN is derived when applied
    // No value: PERSONA was not exactly "J" or "F" and the party is left alone. Otherwise only the fields of
    // that type are filled; a natural person's contact is always empty.
    std::optional<invoice::TipoPersona> tipoEmisor;
    invoice::Party emisor;
    std::optional<invoice::TipoPersona> tipoComprador;
    invoice::Party comprador;
    invoice::UnidadesAdmon unidades;
    std::vector<LineaImportada> lineas;
    bool operator==(const DatosImportacion&) const = default;
};

struct Lectura
{
    std::optional<DatosImportacion> datos;
    std::string error; // Spanish message for the user when there are no data
    // Numbers that are not empty and yet no numbers (a line count that is no whole number, "12.50" as a price):
    // each read as the empty value would be, and named here with its text, in the order of the lines.
    std::vector<facturae::Problema> numeros;
    // What was taken only in part (a description beyond what the document holds): the import goes on, and says so.
    std::vector<facturae::Problema> avisos;
};

// Reads and checks the whole file. Refused: a file that is missing or cannot be read ("No se puede leer
// 'F.ini': no existe"), a FECHA or a non-empty VENCIMIENTO that is not a date, a line count above kMaxLineas,
// a file larger than the INI reader's cap.
// Dates are day/month/year whatever the system's settings: the file comes from another program, not from the
// user at this computer. `fechasComoProblemas`: a date that is no date, or a due date before the issue date, is one
// more problem in `numeros`, named by its key beside the others, and the reading goes on.
Lectura LeerImportacion(const std::filesystem::path& ruta, const invoice::Fecha& hoy, bool fechasComoProblemas = false);

struct Aplicacion
{
    // "Admón. del estado." went from unticked to ticked: the window opens the catalogue for the default file.
    bool administracionMarcada = false;
};

// Places the data into the invoice and replaces every line of `lineas` (each appended and stored, so its
// observers follow every line); ends with the IBAN derived from the four bank parts and the totals for the
// invoice's withholding entry. `factura.lineas` is not touched: the lines live in `lineas`.
Aplicacion AplicarImportacion(const DatosImportacion& datos, invoice::Invoice& factura, invoice::Memoria& lineas);
// The same, taking the line descriptions over instead of copying them.
Aplicacion AplicarImportacion(DatosImportacion&& datos, invoice::Invoice& factura, invoice::Memoria& lineas);

// The invoice right after start-up: both dates `hoy`, and the bank account and issuer from Registro.Ini in
// `carpetaPrograma` (an issuer whose PERSONA is not J or F is left empty).
invoice::Invoice FacturaInicial(const std::filesystem::path& carpetaPrograma, const invoice::Fecha& hoy);

// Where the document of an invoice imported from a file chosen by the user goes: the same folder and name,
// up to the name's last dot, with ".XML".
std::filesystem::path RutaDocumento(const std::filesystem::path& ficheroImportacion);

// The generate button's first refusal, before anything else is looked at: an account without its bank entity
// (kMensajeDatosBancarios).
bool SinDatosBancarios(const invoice::BankAccount& cuenta);

// The command line's checks of an imported invoice, every problem together: a missing bank entity, named by its
// key, beside the check's own.
std::vector<facturae::Problema> ProblemasDeImportacion(const invoice::Invoice& factura);

// What keeps the document of `factura` from being written: an empty bank entity (kMensajeDatosBancarios) or a
// withholding rate that is not a number, in `error` and alone; otherwise every problem of the check.
std::vector<facturae::Problema> ComprobarDocumento(const invoice::Invoice& factura, std::string& error);

// The generate button's checks and save, the one road of the window and the command line. `problemas` may come
// with problems found before (an import's numbers); the check adds its own. Nothing is written, and an existing
// file stays as it was, unless both `problemas` and `error` end empty; false then.
bool GenerarDocumento(const invoice::Invoice& factura, const std::filesystem::path& destino,
    std::vector<facturae::Problema>& problemas, std::string& error);
// The same into an output not yet opened, such as the standard output.
bool GenerarDocumento(const invoice::Invoice& factura, base::ArchivoAtomico& destino,
    std::vector<facturae::Problema>& problemas, std::string& error);

// As the import file names the field, section and key: "[COMPRADOR] PROVINCIA: como máximo 20 caracteres;
// tiene 22"; a line's field by its key, "[LINEAS] PRECIO3: '12.50' no es un número".
std::string TextoImportacion(const facturae::Problema& problema);
// The same for a group: "[LINEAS] DTO de las líneas 3, 5 y 9: el descuento no puede ser negativo".
std::string TextoImportacion(const facturae::GrupoProblemas& grupo);

} // namespace importacion
