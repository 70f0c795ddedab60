#pragma once
// The register of issued invoices: every invoice issued, whole, with its chained billing record, in one file
// beside the program's data. What the windows and brasvel-cli call; the rows themselves live behind Almacen.

#include "facturae/Comprobacion.h"
#include "invoice/Centimos.h"
#include "invoice/Invoice.h"
#include "register/Almacen.h"
#include "register/Registros.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace registro {

inline constexpr const char* kNombreRegistro = "Facturas.db";
inline constexpr const char* kVariableRegistro = "BRASVEL_REGISTER";

// The tax agency's environment the register's records are meant for, fixed when the register is made.
enum class Entorno { Produccion, Pruebas };

// The register file: `opcion` (--register) when given, else the BRASVEL_REGISTER variable when set and not
// empty, else Facturas.db in `carpetaDatos`.
std::filesystem::path RutaRegistro(
    const std::filesystem::path& carpetaDatos, const std::optional<std::filesystem::path>& opcion = std::nullopt);

// The series and number as the invoice shows them and the billing record identifies it: "F-0001", or the
// number alone without a series.
std::string NumSerie(const invoice::Invoice& factura);

// What the register refuses before issuing, each naming its field or line: a series and number the agency does
// not take, an issue date in the future or before 28-10-2024, a VAT rate the agency does not accept on that
// date, a tax number the record cannot carry, more than 12 rate and cause groups. (A 0 % line without a cause
// is the document check's.) The number issued before is found by Emitir, inside its transaction.
std::vector<facturae::Problema> ComprobarEmision(const invoice::Invoice& factura, const invoice::Fecha& hoy);

// A row of the list of issued invoices.
struct Emitida
{
    std::int64_t id = 0;
    std::string numSerie;
    std::string serie;
    std::string numero;
    invoice::Fecha fecha = invoice::kFechaCero;
    std::string nifComprador;
    std::string nombreComprador;
    invoice::Centimos base = 0;
    invoice::Centimos iva = 0;
    invoice::Centimos total = 0; // what the buyer pays: base + VAT - withholding
    bool anulada = false;
    bool operator==(const Emitida&) const = default;
};

// "Emitida" or "Anulada", as lists show the state.
std::string_view TextoEstado(const Emitida& e);

// Whether a list's search text is in the invoice's number, buyer's tax number or buyer's name, without regard to
// the case of ASCII letters; an empty text matches every invoice.
bool Coincide(const Emitida& e, std::string_view texto);

// An invoice just issued: the invoice as stored (what its document is written from) and the checking address
// its document carries.
struct Emision
{
    invoice::Invoice factura;
    std::string numSerie;
    std::string importeTotal; // the record's ImporteTotal
    std::string urlCotejo;
};

// One fault of the chain found by Verificar.
struct Fallo
{
    std::int64_t id = 0;
    std::string numSerie;
    std::string texto;
    bool operator==(const Fallo&) const = default;
};

// A record waiting for the agency's answer.
struct Pendiente
{
    std::int64_t id = 0;
    TipoRegistro tipo = TipoRegistro::Alta;
    std::string numSerie;
    std::string xml;
};

// The agency's answer for one record.
enum class EstadoEnvio { Pendiente, Correcto, AceptadoConErrores, Incorrecto };
std::string_view TextoEstadoEnvio(EstadoEnvio e);

// A billing record and what the agency answered about it, for the list of issued invoices.
struct EnvioRegistro
{
    std::int64_t id = 0;
    TipoRegistro tipo = TipoRegistro::Alta;
    std::string numSerie;
    EstadoEnvio estado = EstadoEnvio::Pendiente;
    std::string codigo; // the agency's error code, empty when none
    std::string descripcion; // the agency's words
    std::string csv;
};

// One record's answer as GuardarRespuestas stores it.
struct RespuestaEnvio
{
    std::int64_t id = 0;
    EstadoEnvio estado = EstadoEnvio::Pendiente;
    std::string codigo;
    std::string descripcion;
    std::string csv;
};

class RegistroFacturas
{
public:
    // Opens the register at `ruta`. A missing one is made, for `entorno`, only when `crear`. ErrorRegistro (a
    // Spanish message) when it cannot be opened, is locked too long by another program, is not a register, or
    // is on a network file system.
    // `espera`: how long to wait for another program's issue to end before giving up.
    static std::unique_ptr<RegistroFacturas> Abrir(const std::filesystem::path& ruta, bool crear = false,
        Entorno entorno = Entorno::Produccion, std::chrono::milliseconds espera = kEsperaBloqueo);

    const std::filesystem::path& Ruta() const
    {
        return m_ruta;
    }
    Entorno EntornoRegistro() const
    {
        return m_entorno;
    }
    const std::string& NumeroInstalacion() const
    {
        return m_numeroInstalacion;
    }

    // Stores the invoice and its RegistroAlta in one transaction, `ahora` being the record's generation time.
    // ErrorRegistro when the number was issued before (the message names it and its date) or the register
    // fails; nothing is then stored. Run ComprobarEmision and the document check first.
    Emision Emitir(const invoice::Invoice& factura, std::chrono::system_clock::time_point ahora);
    // Many invoices in one transaction (all or none), in order: for bringing in a batch at once.
    std::vector<Emision> EmitirLote(
        const std::vector<invoice::Invoice>& facturas, std::chrono::system_clock::time_point ahora);

    // Writes a chained RegistroAnulacion for an invoice that should never have been issued; the invoice stays,
    // marked cancelled, and its number is never issued again. ErrorRegistro when there is no such invoice or it
    // is cancelled already.
    void Anular(std::string_view numSerie, std::chrono::system_clock::time_point ahora);

    // The invoices issued from `desde` to `hasta` (both included; none for no bound), in issue order.
    std::vector<Emitida> Listar(const std::optional<invoice::Fecha>& desde = std::nullopt,
        const std::optional<invoice::Fecha>& hasta = std::nullopt);
    void RecorrerListado(const std::optional<invoice::Fecha>& desde, const std::optional<invoice::Fecha>& hasta,
        const std::function<void(const Emitida&)>& f);

    // An issued invoice whole, as stored; none when the number was never issued.
    std::optional<invoice::Invoice> Leer(std::string_view numSerie);
    std::optional<Emitida> Buscar(std::string_view numSerie);

    // The number after the last one issued in `serie`, with its padding ("0009" -> "0010", "A7" -> "A8"); none
    // when nothing was issued in that series yet.
    std::optional<std::string> SiguienteNumero(std::string_view serie);

    // Writes the document of an issued invoice again, byte for byte the one written when it was issued.
    bool EscribirDocumento(std::string_view numSerie, const std::filesystem::path& destino, std::string& error);
    // The stored invoice and its checking address, to write its document elsewhere (standard output).
    std::optional<Emision> Documento(std::string_view numSerie);

    // Recomputes every record's fingerprint from its stored text and follows the chain; every fault found.
    std::vector<Fallo> Verificar();
    // The quick check at start-up: the last record's own fingerprint and its link to the one before. A Spanish
    // message when the register has been tampered with; none when it is whole.
    std::optional<std::string> ComprobarUltimoEnlace();

    // The records in chain order as messages of at most 1000 records, FOLDER/registros-0001.xml…; the folder
    // is made if missing. The number of files written.
    std::size_t Exportar(const std::filesystem::path& carpeta);
    // A consistent copy, made while others may be issuing; never replaces an existing file.
    void CopiaSeguridad(const std::filesystem::path& destino);
    // The book of issued invoices of `anio`: one row per invoice and VAT rate or cause, semicolons and decimal
    // commas. False with the message in `error` when the file cannot be written.
    bool Libro(int anio, const std::filesystem::path& destino, std::string& error);

    // Sending: the records without an answer, in chain order, at most `maximo`.
    std::vector<Pendiente> Pendientes(std::size_t maximo = kMaxRegistrosMensaje);
    std::int64_t ContarPendientes();
    void GuardarRespuesta(std::int64_t id, EstadoEnvio estado, std::string_view codigo, std::string_view descripcion,
        std::string_view csv);
    // Every record in chain order with its answer: the last one of an invoice's number tells its state.
    void RecorrerEnvios(const std::function<void(const EnvioRegistro&)>& f);
    // The answers of one message and the sending queue's values after it, in one transaction: all or none.
    void GuardarRespuestas(const std::vector<RespuestaEnvio>& respuestas,
        const std::vector<std::pair<std::string, std::string>>& valoresCola);
    std::optional<std::string> ValorCola(std::string_view clave);
    void PonerValorCola(std::string_view clave, std::string_view valor);
    // The message header: the taxpayer of the register's records.
    Cabecera CabeceraMensaje(bool incidencia = false);
    // Appends a correcting RegistroAlta (Subsanacion S) for an issued invoice; `rechazoPrevio` "", "S" or "X" as
    // the agency's answers require. The new record's id.
    std::int64_t Subsanar(
        std::string_view numSerie, std::string_view rechazoPrevio, std::chrono::system_clock::time_point ahora);

    // Appends the correcting RegistroAlta of an issued invoice from `corregida`, the same invoice (issuer, number,
    // date and amounts) with the data its record carries corrected: Subsanacion S, and RechazoPrevio as the
    // agency's last answer about the invoice requires. The stored invoice and its document stay as issued.
    // ErrorRegistro (nothing stored) when the number was never issued or is cancelled, its last record still
    // waits for the agency's answer, or the issuer, date or amounts differ (a rectifying invoice's matter).
    // The new record's id.
    std::int64_t Corregir(const invoice::Invoice& corregida, std::chrono::system_clock::time_point ahora);

private:
    RegistroFacturas(std::filesystem::path ruta, std::unique_ptr<Almacen> almacen);

    Emision EmitirDentro(const invoice::Invoice& factura, std::chrono::system_clock::time_point ahora);
    std::optional<Enlace> EnlaceAnterior();
    DatosAlta DatosDeAlta(const invoice::Invoice& f, std::chrono::system_clock::time_point ahora);
    std::int64_t GuardarRegistro(TipoRegistro tipo, const std::string& nif, const std::string& numSerie,
        const std::string& fecha, const std::optional<Enlace>& anterior, const RegistroXml& r);
    std::string UrlCotejo(const invoice::Invoice& f, const std::string& importeTotal) const;

    std::filesystem::path m_ruta;
    std::unique_ptr<Almacen> m_almacen;
    Entorno m_entorno = Entorno::Produccion;
    std::string m_numeroInstalacion;
};

// "2025-03-15T10:20:30+01:00": local time with its offset.
std::string FechaHoraHuso(std::chrono::system_clock::time_point t);

} // namespace registro
