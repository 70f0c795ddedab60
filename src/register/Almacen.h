#pragma once
// Where the register keeps its rows. Every query of the register goes through this interface and only
// AlmacenSqlite.cpp speaks SQL, so that a server database can take SQLite's place without touching the rest.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace registro {

// An issued invoice as the register lists it; amounts in cents.
struct FilaFactura
{
    std::int64_t id = 0;
    std::string numSerie;
    std::string serie;
    std::string numero;
    std::string fecha; // YYYY-MM-DD, so that text order is date order
    std::string nifComprador;
    std::string nombreComprador;
    std::int64_t base = 0;
    std::int64_t iva = 0;
    std::int64_t total = 0; // what the buyer pays: base + VAT - withholding
    std::int64_t irpf = 0;
    std::string importeTotal; // the record's ImporteTotal, exactly as written there
    bool anulada = false;
    std::string datos; // the whole invoice, as GuardarFacturaTexto writes it
};

enum class TipoRegistro { Alta, Anulacion };

// A billing record with its sending state.
struct FilaRegistro
{
    std::int64_t id = 0;
    TipoRegistro tipo = TipoRegistro::Alta;
    std::string nif;
    std::string numSerie;
    std::string fecha; // DD-MM-YYYY, as in the record
    std::string huella;
    std::string huellaAnterior;
    std::string xml;
    std::string estado; // "" pending, "Correcto", "AceptadoConErrores", "Incorrecto"
    std::string codigo;
    std::string descripcion;
    std::string csv;
    // The amounts of the invoice of the same number, when there is one: its ImporteTotal and its VAT in cents.
    std::optional<std::string> importeFactura;
    std::int64_t ivaFactura = 0;
};

// Whether the book and the lists need the invoice's whole text.
enum class ConDatos { No, Si };

class Almacen
{
public:
    virtual ~Almacen() = default;

    // Values fixed when the register was made (environment, installation number…) and a few that move
    // (the chain's last fingerprint); the sending queue keeps its own.
    virtual std::optional<std::string> Ajuste(std::string_view clave) = 0;
    virtual void PonerAjuste(std::string_view clave, std::string_view valor) = 0;
    virtual std::optional<std::string> ValorCola(std::string_view clave) = 0;
    virtual void PonerValorCola(std::string_view clave, std::string_view valor) = 0;

    // A write transaction, taken before anything is read, so that two writers never both see the same chain
    // end. Nothing is kept unless Confirmar runs; throws on failure.
    virtual void Empezar() = 0;
    virtual void Confirmar() = 0;
    virtual void Deshacer() noexcept = 0;

    virtual std::optional<FilaRegistro> UltimoRegistro() = 0;
    virtual std::optional<FilaFactura> Factura(std::string_view numSerie, ConDatos datos) = 0;
    virtual std::optional<FilaFactura> UltimaDeSerie(std::string_view serie) = 0;
    virtual std::int64_t AnadirFactura(const FilaFactura& f) = 0;
    virtual std::int64_t AnadirRegistro(const FilaRegistro& r) = 0;
    virtual void MarcarAnulada(std::string_view numSerie) = 0;

    // In issue order; dates as YYYY-MM-DD, empty for no bound. The callback returns false to stop.
    virtual void RecorrerFacturas(std::string_view desde, std::string_view hasta, ConDatos datos,
        const std::function<bool(const FilaFactura&)>& f)
        = 0;
    // In chain order, from the record after `despuesDe`; `soloPendientes` skips those with an answer.
    virtual void RecorrerRegistros(
        std::int64_t despuesDe, bool soloPendientes, const std::function<bool(const FilaRegistro&)>& f)
        = 0;
    virtual std::int64_t ContarRegistros(bool soloPendientes) = 0;

    virtual void GuardarRespuesta(std::int64_t id, std::string_view estado, std::string_view codigo,
        std::string_view descripcion, std::string_view csv)
        = 0;

    // A consistent copy of the whole register into `destino` while others may be writing.
    virtual void CopiaSeguridad(const std::filesystem::path& destino) = 0;
};

// Long enough for another desk's issue to end; short enough that a stuck program is reported soon.
inline constexpr std::chrono::milliseconds kEsperaBloqueo {10000};

// The register file; created with its tables when `crear` and missing. Throws ErrorRegistro with a Spanish
// message when it cannot be opened, is no register, lives on a network file system, or stays locked by another
// program for longer than `espera`.
std::unique_ptr<Almacen> AbrirAlmacenSqlite(
    const std::filesystem::path& ruta, bool crear, std::chrono::milliseconds espera = kEsperaBloqueo);

// A Spanish message for the user; nothing was written.
class ErrorRegistro : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Whether a file system type (statfs's f_type) is a network one, where SQLite's locks cannot be trusted.
bool SistemaDeRed(long tipo);

} // namespace registro
