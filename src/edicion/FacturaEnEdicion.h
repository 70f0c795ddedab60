#pragma once
// The invoice being edited: its parties, administrative units, bank account, numbering, dates, withholding rate,
// lines and totals, and what can be done to it. The main window shows it and sends it what the user did; the
// command line drives it the same way, so that the same steps give the same invoice and the same document.

#include "facturae/Comprobacion.h"
#include "import/ImportaFactura.h"
#include "invoice/Invoice.h"
#include "invoice/Memoria.h"
#include "invoice/Totales.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace edicion {

// What an import did, for the window to tell.
struct ResultadoImportacion
{
    bool hecha = false;
    std::string error; // why the file was refused, when it was
    std::vector<facturae::Problema> numeros; // values that are no numbers: the file is refused for them
    std::vector<facturae::Problema> avisos; // what was taken only in part; the import went through all the same
    // "Admón. del estado." went from unticked to ticked.
    bool administracionMarcada = false;
};

class FacturaEnEdicion
{
public:
    FacturaEnEdicion();
    FacturaEnEdicion(const FacturaEnEdicion&) = delete;
    FacturaEnEdicion& operator=(const FacturaEnEdicion&) = delete;

    // A fresh invoice: both dates `hoy`, the issuer and the bank account from Registro.Ini in `carpetaPrograma`,
    // everything else empty, no lines, the withholding at 0 and no import file.
    void Empezar(const std::filesystem::path& carpetaPrograma, const invoice::Fecha& hoy);
    // Where the program's settings are, and what a fresh start takes from them: both dates `hoy`, the issuer and the
    // bank account. The rest of the invoice, its lines included, stays.
    void LeerAjustes(const std::filesystem::path& carpetaPrograma, const invoice::Fecha& hoy);

    // The issuer and the account saved in Registro.Ini since the invoice last read them reach the invoice now;
    // false when the file holds what was read before (what the user typed over them then stays).
    bool ReleerDatosPropios();

    const invoice::Party& Emisor() const
    {
        return m_datos.emisor;
    }
    const invoice::Party& Comprador() const
    {
        return m_datos.comprador;
    }
    bool Administracion() const
    {
        return m_datos.administracion;
    }
    const invoice::UnidadesAdmon& Unidades() const
    {
        return m_datos.unidades;
    }
    const invoice::BankAccount& Cuenta() const
    {
        return m_datos.cuenta;
    }
    const std::string& Serie() const
    {
        return m_datos.serie;
    }
    const std::string& Numero() const
    {
        return m_datos.numero;
    }
    const invoice::Fecha& FechaFactura() const
    {
        return m_datos.fechaFactura;
    }
    const invoice::Fecha& FechaVencimiento() const
    {
        return m_datos.fechaVencimiento;
    }
    // The withholding rate as the user wrote or chose it.
    const std::string& TasaIrpf() const
    {
        return m_tasaIrpf;
    }

    void PonerEmisor(const invoice::Party& emisor);
    void PonerComprador(const invoice::Party& comprador);
    void PonerAdministracion(bool administracion);
    void PonerUnidades(const invoice::UnidadesAdmon& unidades);
    // An entry chosen from the catalogue: its units, the box ticked, and the buyer becomes the legal person the
    // entry names. Of the buyer's name, address, postcode, town, province and tax number, only what the entry holds
    // replaces what was there; an entry saved with its units alone leaves the buyer as it was.
    void ElegirEntradaCatalogo(const invoice::UnidadesAdmon& unidades, const invoice::Party& compradorDeEntrada);
    void PonerCuenta(const invoice::BankAccount& cuenta);
    void PonerNumeracion(const std::string& serie, const std::string& numero);
    void PonerFechas(const invoice::Fecha& factura, const invoice::Fecha& vencimiento);
    void PonerTasaIrpf(const std::string& tasa);

    // The line table: the grid edits it row by row; every store and delete keeps the totals in step.
    invoice::Memoria& Lineas()
    {
        return m_lineas;
    }
    const invoice::Memoria& Lineas() const
    {
        return m_lineas;
    }
    // The six totals of the stored lines at the withholding rate.
    invoice::Totales Totales() const;

    // Whether a line is there: stored, or new or edited and changed.
    bool TieneLineas() const;
    // Whether anything the user would miss is there: a line, the buyer, the numbering.
    bool TieneDatos() const;

    // Reads `fichero` whole and, only when it goes through, puts it in place of the invoice: the parties of the
    // types the file names, the units, the account (its IBAN derived), the numbering, the dates and every line.
    // `elegido` says the user picked the file, so that the next document goes beside it.
    // `numerosComoCero`: values that are no numbers read as 0 and the import goes on (the command line lists them
    // with the check's problems); otherwise the file is refused for them.
    ResultadoImportacion Importar(
        const std::filesystem::path& fichero, bool elegido, const invoice::Fecha& hoy, bool numerosComoCero = false);
    // Beside the import file the user chose: where the next document goes without asking. Empty otherwise.
    std::filesystem::path DocumentoJunto() const;
    // The name the save dialog offers: series and number ("A-0007.XML"), characters a file name cannot hold
    // replaced by "-"; "Factura.XML" without either.
    std::string NombrePropuesto() const;

    // The invoice as a plain value for the writer and the check: the stored lines (a row being edited is stored
    // first, an untouched new one dropped) and the totals.
    invoice::Invoice Instantanea();
    // The same without touching the line in progress: stored lines only.
    invoice::Invoice InstantaneaGuardada() const;

    // The check before writing, or the one refusal that comes before it (no bank entity, a withholding rate that
    // is no number) in `error`.
    std::vector<facturae::Problema> Comprobar(std::string& error);

private:
    std::filesystem::path m_carpetaPrograma;
    invoice::Invoice m_datosPropios; // the issuer and the account as Registro.Ini held them when last read
    invoice::Invoice m_datos; // everything but the lines and the totals, which live below
    std::string m_tasaIrpf = "0";
    invoice::Memoria m_lineas;
    invoice::CalculadoraTotales m_calculadora;
    std::filesystem::path m_ficheroImportado;
};

// Fresh start, import of `fichero`, withholding rate `tasaIrpf`: the invoice the generate button would write,
// lines and totals included. No value and the message in `error` when the import is refused; the values that are no
// numbers in `numeros` (the invoice then has them as 0, for the check to list with its own problems). What was taken
// only in part goes to `avisos` when given.
std::optional<invoice::Invoice> FacturaImportada(const std::filesystem::path& carpetaPrograma,
    const std::filesystem::path& fichero, const std::string& tasaIrpf, const invoice::Fecha& hoy, std::string& error,
    std::vector<facturae::Problema>& numeros, std::vector<facturae::Problema>* avisos = nullptr);

} // namespace edicion
