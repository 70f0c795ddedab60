/*
 * Holds the invoice being edited. The header data live in m_datos and the lines in m_lineas, whose
 * changes the constructor passes on to m_calculadora. The chosen withholding rate is kept apart in
 * m_tasaIrpf. Empezar must run first: it reads the issuer, the account and the dates from the
 * settings folder, and it remembers that folder for imports and rereads. Importar replaces the
 * whole invoice from a file, and Instantanea gathers the data, lines, rate and totals into one
 * Invoice. FacturaImportada uses a temporary editor to read a file without the window.
 */
#include "edicion/FacturaEnEdicion.h"

#include "banking/Banking.h"
#include "base/Texto.h"

#include <utility>

namespace edicion {

FacturaEnEdicion::FacturaEnEdicion()
{
    // Every change to the lines goes to the calculator with the current rows, so the calculator
    // follows each edit.
    m_lineas.Observar(
        [this](const invoice::Memoria::Aviso& aviso) { m_calculadora.Actualizar(m_lineas.Filas(), aviso); });
}

void FacturaEnEdicion::Empezar(const std::filesystem::path& carpetaPrograma, const invoice::Fecha& hoy)
{
    m_datos = {};
    // Reset because Importar and the snapshots copy m_tasaIrpf into the invoice.
    m_tasaIrpf = "0";
    m_ficheroImportado.clear();
    m_lineas.Vaciar();
    LeerAjustes(carpetaPrograma, hoy);
}

void FacturaEnEdicion::LeerAjustes(const std::filesystem::path& carpetaPrograma, const invoice::Fecha& hoy)
{
    m_carpetaPrograma = carpetaPrograma;
    m_datosPropios = importacion::FacturaInicial(carpetaPrograma, hoy);
    m_datos.fechaFactura = m_datosPropios.fechaFactura;
    m_datos.fechaVencimiento = m_datosPropios.fechaVencimiento;
    m_datos.emisor = m_datosPropios.emisor;
    m_datos.cuenta = m_datosPropios.cuenta;
}

bool FacturaEnEdicion::ReleerDatosPropios()
{
    // Reread with the invoice's own date rather than today. Only the issuer and the account are
    // compared and taken, so the dates and the buyer are kept. The method returns true only when
    // one of the two changed, for example a new NIF in the settings.
    const invoice::Invoice leidos = importacion::FacturaInicial(m_carpetaPrograma, m_datos.fechaFactura);
    if (leidos.emisor == m_datosPropios.emisor && leidos.cuenta == m_datosPropios.cuenta) return false;
    m_datosPropios = leidos;
    m_datos.emisor = leidos.emisor;
    m_datos.cuenta = leidos.cuenta;
    return true;
}

void FacturaEnEdicion::PonerEmisor(const invoice::Party& emisor)
{
    m_datos.emisor = emisor;
}

void FacturaEnEdicion::PonerComprador(const invoice::Party& comprador)
{
    m_datos.comprador = comprador;
}

void FacturaEnEdicion::PonerAdministracion(bool administracion)
{
    m_datos.administracion = administracion;
}

void FacturaEnEdicion::PonerUnidades(const invoice::UnidadesAdmon& unidades)
{
    m_datos.unidades = unidades;
}

void FacturaEnEdicion::ElegirEntradaCatalogo(
    const invoice::UnidadesAdmon& unidades, const invoice::Party& compradorDeEntrada)
{
    m_datos.unidades = unidades;
    m_datos.administracion = true;
    // An administration is a legal person: its name goes where a company name goes.
    invoice::Party& c = m_datos.comprador;
    c.tipo = invoice::TipoPersona::Juridica;
    // An empty field in the entry leaves what is already there. For example, an entry with no
    // postal code keeps the current c.cp.
    const auto tomar = [](std::string& campo, const std::string& deEntrada) {
        if (!deEntrada.empty()) campo = deEntrada;
    };
    tomar(c.razonSocial, compradorDeEntrada.razonSocial);
    tomar(c.direccion, compradorDeEntrada.direccion);
    tomar(c.cp, compradorDeEntrada.cp);
    tomar(c.poblacion, compradorDeEntrada.poblacion);
    tomar(c.provincia, compradorDeEntrada.provincia);
    tomar(c.nif, compradorDeEntrada.nif);
}

void FacturaEnEdicion::PonerCuenta(const invoice::BankAccount& cuenta)
{
    m_datos.cuenta = cuenta;
}

void FacturaEnEdicion::PonerNumeracion(const std::string& serie, const std::string& numero)
{
    m_datos.serie = serie;
    m_datos.numero = numero;
}

void FacturaEnEdicion::PonerFechas(const invoice::Fecha& factura, const invoice::Fecha& vencimiento)
{
    m_datos.fechaFactura = factura;
    m_datos.fechaVencimiento = vencimiento;
}

void FacturaEnEdicion::PonerTasaIrpf(const std::string& tasa)
{
    m_tasaIrpf = tasa;
}

invoice::Totales FacturaEnEdicion::Totales() const
{
    return m_calculadora.Valores(m_tasaIrpf);
}

bool FacturaEnEdicion::TieneLineas() const
{
    // A row still being typed counts only once it is modified and the table is out of the Navegar
    // state.
    return !m_lineas.Filas().empty()
        || (m_lineas.EstadoActual() != invoice::Memoria::Estado::Navegar && m_lineas.Modificada());
}

bool FacturaEnEdicion::TieneDatos() const
{
    const invoice::Party& c = m_datos.comprador;
    const bool comprador = !(c.razonSocial.empty() && c.nombre.empty() && c.apellido1.empty() && c.apellido2.empty()
        && c.direccion.empty() && c.nif.empty());
    const bool filaEnCurso = m_lineas.EstadoActual() != invoice::Memoria::Estado::Navegar && m_lineas.Modificada();
    // Fields the settings fill (issuer, account, dates) are not counted, so a fresh start reads as
    // having no data.
    return !m_lineas.Filas().empty() || filaEnCurso || comprador || !m_datos.serie.empty() || !m_datos.numero.empty();
}

ResultadoImportacion FacturaEnEdicion::Importar(
    const std::filesystem::path& fichero, bool elegido, const invoice::Fecha& hoy, bool numerosComoCero)
{
    ResultadoImportacion r;
    importacion::Lectura lectura = importacion::LeerImportacion(fichero, hoy, numerosComoCero);
    r.numeros = std::move(lectura.numeros);
    r.avisos = std::move(lectura.avisos);
    if (!lectura.datos) {
        r.error = std::move(lectura.error);
        return r;
    }
    // A price of "12.50" would come in as 0: the file is refused, every such value named.
    if (!r.numeros.empty() && !numerosComoCero) return r;

    // Every import starts from the invoice of a fresh start, as the command line's does: nothing of the invoice
    // before it survives, but the withholding rate the user chose.
    const bool antes = m_datos.administracion;
    m_datos = importacion::FacturaInicial(m_carpetaPrograma, hoy);
    m_datos.tasaIrpf = m_tasaIrpf;
    importacion::AplicarImportacion(std::move(*lectura.datos), m_datos, m_lineas);
    // True only when the import turned administration on. If it was already marked before, the
    // result is false.
    r.administracionMarcada = m_datos.administracion && !antes;
    // Only a file the user chose is remembered, so for any other import DocumentoJunto returns an
    // empty path.
    m_ficheroImportado = elegido ? fichero : std::filesystem::path();
    r.hecha = true;
    return r;
}

std::filesystem::path FacturaEnEdicion::DocumentoJunto() const
{
    return m_ficheroImportado.empty() ? std::filesystem::path() : importacion::RutaDocumento(m_ficheroImportado);
}

std::string FacturaEnEdicion::NombrePropuesto() const
{
    std::string nombre = m_datos.serie;
    // The dash goes in only when both parts are present. If NombreDeFichero leaves nothing, the
    // name becomes "Factura.XML".
    if (!m_datos.serie.empty() && !m_datos.numero.empty()) nombre += '-';
    nombre += m_datos.numero;
    nombre = base::NombreDeFichero(nombre);
    if (nombre.empty()) nombre = "Factura";
    return nombre + ".XML";
}

invoice::Invoice FacturaEnEdicion::InstantaneaGuardada() const
{
    invoice::Invoice f = m_datos;
    // Lines, rate and totals come from their own members. A rate set through PonerTasaIrpf after
    // an import therefore wins over the one Importar copied into m_datos.
    f.lineas = m_lineas.Filas();
    f.tasaIrpf = m_tasaIrpf;
    f.totales = Totales();
    return f;
}

invoice::Invoice FacturaEnEdicion::Instantanea()
{
    // Unlike InstantaneaGuardada, this first calls PrepararRecorrido on the lines, which is why it
    // is not const.
    m_lineas.PrepararRecorrido();
    return InstantaneaGuardada();
}

std::vector<facturae::Problema> FacturaEnEdicion::Comprobar(std::string& error)
{
    return importacion::ComprobarDocumento(Instantanea(), error);
}

std::optional<invoice::Invoice> FacturaImportada(const std::filesystem::path& carpetaPrograma,
    const std::filesystem::path& fichero, const std::string& tasaIrpf, const invoice::Fecha& hoy, std::string& error,
    std::vector<facturae::Problema>& numeros, std::vector<facturae::Problema>* avisos)
{
    FacturaEnEdicion factura;
    factura.Empezar(carpetaPrograma, hoy);
    factura.PonerTasaIrpf(tasaIrpf);
    // elegido true remembers the file. numerosComoCero true lets the import go through with
    // unreadable numbers read as zero, and those are returned in numeros for the caller to refuse.
    ResultadoImportacion r = factura.Importar(fichero, true, hoy, true);
    numeros = std::move(r.numeros);
    error = std::move(r.error);
    if (avisos) *avisos = std::move(r.avisos);
    // With no import done, error holds the reason, and numeros and avisos are already filled.
    if (!r.hecha) return std::nullopt;
    return factura.Instantanea();
}

} // namespace edicion
