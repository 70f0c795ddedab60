/*
 * Shows the invoices of the billing register in a read-only table and runs actions on the chosen
 * one. Recargar fills a QStandardItemModel from RegistroFacturas::Listar, adding what the agency
 * answered about each invoice's last billing record. A Filtro proxy hides rows by text and dates
 * and sorts by each cell's Qt::UserRole value. Every action first calls Seleccionada, which reads
 * the series number held in the Numero cell's UserRole. Actions that append a record (Anular,
 * CorregirRegistro) reload the table and then emit registroAnadido. Each registro::ErrorRegistro
 * is caught and shown through Entorno rather than left to propagate.
 */
#include "register/ui/VentanaEmitidas.h"

#include "base/ArchivoAtomico.h"
#include "base/Texto.h"
#include "copy/CopiaRegistro.h"
#include "edicion/Correccion.h"
#include "invoice/Centimos.h"
#include "invoice/Conversiones.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"
#include "platform/Ventanas.h"
#include "register/Emitidas.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Used both as the window title prefix and as the title of every message box the window raises.
const QString kTitulo = QStringLiteral("Facturas emitidas");
// The earliest date of the date boxes stands for "no bound" and shows blank.
const QDate kSinLimite(2000, 1, 1);

// The order must match the header labels in the constructor and the cell order in Recargar's
// appendRow; Columnas is the count, used to size the model.
enum Columna { Numero, Fecha, Comprador, Base, Iva, Total, Estado, Envio, Codigo, Mensaje, Columnas };

// Rows kept by the search text and the dates; the row's invoice is in the first column's data.
class Filtro : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Parallel to the source model: source row i is filas[i]. Recargar replaces it before
    // appending rows, because appending runs filterAcceptsRow, which looks the row up here with
    // at().
    std::vector<registro::Emitida> filas;
    // Matched by registro::Coincide; Filtrar sets it from the search box.
    std::string texto;
    // An invalid QDate means no bound on that side; Filtrar turns kSinLimite into one.
    QDate desde, hasta;

    // invalidateFilter is protected, so Filtrar calls this after changing the fields above to
    // refilter every row.
    void Cambiado()
    {
        invalidateFilter();
    }

protected:
    // The source row number indexes filas directly, so the date and text tests use the stored
    // invoice rather than the cell text.
    bool filterAcceptsRow(int fila, const QModelIndex&) const override
    {
        const registro::Emitida& e = filas.at(static_cast<std::size_t>(fila));
        const QDate fecha = AQDate(e.fecha);
        // Both bounds are inclusive: an invoice dated on `desde` or `hasta` stays visible.
        if (desde.isValid() && fecha < desde) return false;
        if (hasta.isValid() && fecha > hasta) return false;
        return registro::Coincide(e, texto);
    }
};

// Amounts are kept in cents; ',' is passed to TextoCentimos for display, while the cell's sort key
// keeps the raw cent count.
QString Importe(invoice::Centimos c)
{
    return QString::fromStdString(invoice::TextoCentimos(c, ','));
}

// The proxy sorts by Qt::UserRole, so `orden` decides sorting: cents as numbers and dates as
// QDate, not their displayed "dd/MM/yyyy" text. The Numero cell's key is also what Seleccionada
// reads.
QStandardItem* Celda(const QString& texto, const QVariant& orden, bool derecha = false)
{
    auto* c = new QStandardItem(texto);
    c->setData(orden, Qt::UserRole);
    c->setEditable(false);
    if (derecha) c->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return c;
}

QString NombreParte(const invoice::Party& p)
{
    // A legal person shows its company name; anyone else shows the joined name parts.
    if (p.tipo == invoice::TipoPersona::Juridica) return QString::fromStdString(p.razonSocial);
    // simplified() removes the doubled or trailing spaces left by empty surnames: "Ana", "", ""
    // gives "Ana  ", shown as "Ana".
    return QString::fromStdString(p.nombre + " " + p.apellido1 + " " + p.apellido2).simplified();
}

// The stored invoice as a person reads it, for the read-only view.
QString TextoFactura(const invoice::Invoice& f)
{
    // Built as one plain text for DialogoDeTexto: header, parties, buyer address, one line per
    // invoice line, then the totals.
    QString t;
    t += QStringLiteral("Factura %1, de %2\n\n")
             .arg(QString::fromStdString(registro::NumSerie(f)), AQDate(f.fechaFactura).toString(u"dd/MM/yyyy"));
    t += QStringLiteral("Emisor: %1 (%2)\n").arg(NombreParte(f.emisor), QString::fromStdString(f.emisor.nif));
    t += QStringLiteral("Cliente: %1 (%2)\n").arg(NombreParte(f.comprador), QString::fromStdString(f.comprador.nif));
    t += QStringLiteral("%1, %2 %3 (%4)\n\n")
             .arg(QString::fromStdString(f.comprador.direccion), QString::fromStdString(f.comprador.cp),
                 QString::fromStdString(f.comprador.poblacion), QString::fromStdString(f.comprador.provincia));
    t += QStringLiteral("Líneas:\n");
    for (const invoice::InvoiceLine& l : f.lineas)
        t += QStringLiteral("  %1 — %2 x %3 — dto. %4 % — IVA %5 %%6 — %7\n")
                 .arg(QString::fromStdString(l.descripcion),
                     QString::fromStdString(invoice::FormatearDecimales(l.cantidad)),
                     QString::fromStdString(invoice::FormatearDecimales(l.precio)),
                     QString::fromStdString(invoice::FormatearGeneral(l.dto)),
                     QString::fromStdString(invoice::FormatearGeneral(l.iva)),
                     l.causaExencion.empty() ? QString()
                                             : QStringLiteral(" (%1)").arg(QString::fromStdString(l.causaExencion)),
                     Importe(l.centimos.importe));
    t += QStringLiteral("\nBase imponible: %1\nIVA: %2\nRetención I.R.P.F.: %3\nTotal: %4\n")
             .arg(QString::fromStdString(invoice::FormatearPantalla(f.totales.base)),
                 QString::fromStdString(invoice::FormatearPantalla(f.totales.iva)),
                 QString::fromStdString(invoice::FormatearPantalla(f.totales.irpf)),
                 QString::fromStdString(invoice::FormatearPantalla(f.totales.total)));
    return t;
}

// The sending state of an invoice's last billing record, in the agency's words.
QString TextoEnvio(const registro::EnvioRegistro& e)
{
    // Pendiente gets its own wording; every other state takes registro::TextoEstadoEnvio's text.
    const QString estado = e.estado == registro::EstadoEnvio::Pendiente
        ? QStringLiteral("Pendiente")
        : QString::fromUtf8(registro::TextoEstadoEnvio(e.estado));
    // Only a cancellation record is marked as such, so an alta's state shows bare.
    if (e.tipo == registro::TipoRegistro::Alta) return estado;
    return e.estado == registro::EstadoEnvio::Pendiente ? QStringLiteral("Anulación pendiente")
                                                        : QStringLiteral("Anulación: ") + estado;
}

// The last billing record of each invoice: it tells the invoice's sending state.
std::unordered_map<std::string, registro::EnvioRegistro> UltimosEnvios(registro::RegistroFacturas& registro)
{
    // Each later record of the same series number overwrites the earlier one, so the map keeps the
    // last record RecorrerEnvios visits for each invoice.
    std::unordered_map<std::string, registro::EnvioRegistro> r;
    registro.RecorrerEnvios([&r](const registro::EnvioRegistro& e) { r[e.numSerie] = e; });
    return r;
}

// What the agency answered about the invoice, for the read-only view.
QString TextoRespuesta(const registro::EnvioRegistro& e)
{
    QString t = QStringLiteral("\nEnvío a la Agencia Tributaria (%1): %2\n")
                    .arg(e.tipo == registro::TipoRegistro::Alta ? QStringLiteral("registro de alta")
                                                                : QStringLiteral("registro de anulación"),
                        TextoEnvio(e));
    // simplified() removes the gap left when only one of code or description is present, but it
    // also strips the trailing newline, which is added back.
    if (!e.codigo.empty() || !e.descripcion.empty())
        t += QStringLiteral("Respuesta de la Agencia: %1 %2\n")
                 .arg(QString::fromStdString(e.codigo), QString::fromStdString(e.descripcion))
                 .simplified()
            + u'\n';
    // The CSV line appears only when the answer carried one.
    if (!e.csv.empty()) t += QStringLiteral("CSV del envío: %1\n").arg(QString::fromStdString(e.csv));
    return t;
}

// The minimum date doubles as "no bound": at the minimum, the special value text shows a blank.
// Starting there means no date filter is active at first.
QDateEdit* NuevaFecha(QWidget* padre, const QString& nombre)
{
    auto* d = new QDateEdit(padre);
    d->setObjectName(nombre);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    d->setCalendarPopup(true);
    d->setMinimumDate(kSinLimite);
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDate(kSinLimite);
    return d;
}

} // namespace

VentanaEmitidas::VentanaEmitidas(Entorno& entorno, registro::RegistroFacturas& registro, Nueva nueva, QWidget* padre)
    : QDialog(padre)
    , m_entorno(entorno)
    , m_registro(registro)
    , m_nueva(std::move(nueva))
{
    setObjectName(QStringLiteral("VentanaEmitidas"));
    // Pruebas is flagged in the title and in a label, because records sent there have no tax
    // effect.
    const bool pruebas = registro.EntornoRegistro() == registro::Entorno::Pruebas;
    setWindowTitle(kTitulo + (pruebas ? QStringLiteral(" — entorno de PRUEBAS") : QStringLiteral(" — producción")));
    // Wide enough for the agency's answer beside the buyer.
    resize(1060, 560);
    auto* capa = new QVBoxLayout(this);

    auto* entornoAgencia = new QLabel(pruebas
            ? QStringLiteral("Registro del entorno de PRUEBAS de la Agencia Tributaria: sus facturas no tienen "
                             "efectos fiscales.")
            : QStringLiteral("Registro del entorno de producción de la Agencia Tributaria."),
        this);
    entornoAgencia->setObjectName(QStringLiteral("EtiquetaEntorno"));
    capa->addWidget(entornoAgencia);

    auto* filtros = new QHBoxLayout;
    m_texto = new QLineEdit(this);
    m_texto->setObjectName(QStringLiteral("FiltroTexto"));
    m_texto->setPlaceholderText(QStringLiteral("Número, N.I.F. o nombre del cliente"));
    m_texto->setClearButtonEnabled(true);
    m_desde = NuevaFecha(this, QStringLiteral("FiltroDesde"));
    m_hasta = NuevaFecha(this, QStringLiteral("FiltroHasta"));
    auto* buscar = new QLabel(QStringLiteral("&Buscar:"), this);
    buscar->setBuddy(m_texto);
    auto* desde = new QLabel(QStringLiteral("&Desde:"), this);
    desde->setBuddy(m_desde);
    auto* hasta = new QLabel(QStringLiteral("&Hasta:"), this);
    hasta->setBuddy(m_hasta);
    filtros->addWidget(buscar);
    filtros->addWidget(m_texto, 1);
    filtros->addWidget(desde);
    filtros->addWidget(m_desde);
    filtros->addWidget(hasta);
    filtros->addWidget(m_hasta);
    capa->addLayout(filtros);

    m_modelo = new QStandardItemModel(0, Columnas, this);
    m_modelo->setHorizontalHeaderLabels({QStringLiteral("Número"), QStringLiteral("Fecha"), QStringLiteral("Cliente"),
        QStringLiteral("Base"), QStringLiteral("IVA"), QStringLiteral("Total"), QStringLiteral("Estado"),
        QStringLiteral("Envío"), QStringLiteral("Código"), QStringLiteral("Respuesta de la Agencia")});
    // Filtro is created here and only here, which is what lets Recargar and Filtrar cast m_filtro
    // back to it.
    m_filtro = new Filtro(this);
    m_filtro->setSourceModel(m_modelo);
    // Sorting uses the keys set by Celda, and locale-aware comparison applies to the text keys.
    m_filtro->setSortRole(Qt::UserRole);
    m_filtro->setSortLocaleAware(true);
    m_tabla = new QTableView(this);
    m_tabla->setObjectName(QStringLiteral("TablaEmitidas"));
    m_tabla->setModel(m_filtro);
    m_tabla->setSortingEnabled(true);
    m_tabla->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tabla->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tabla->verticalHeader()->hide();
    // Only the buyer and answer columns stretch; the rest are sized to their contents by Recargar.
    m_tabla->horizontalHeader()->setSectionResizeMode(Comprador, QHeaderView::Stretch);
    m_tabla->horizontalHeader()->setSectionResizeMode(Mensaje, QHeaderView::Stretch);
    capa->addWidget(m_tabla, 1);

    auto* botones = new QHBoxLayout;
    // Makes one button, names it for lookup, and connects it to a member action. autoDefault is
    // off so Enter in the search box does not press a button.
    const auto boton = [this, botones](const char* nombre, const QString& texto, void (VentanaEmitidas::*accion)()) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, accion);
        botones->addWidget(b);
        return b;
    };
    boton("BotonVer", QStringLiteral("&Ver"), &VentanaEmitidas::Ver);
    boton("BotonNuevaDesde", QStringLiteral("&Nueva a partir de esta"), &VentanaEmitidas::NuevaDesdeEsta);
    boton("BotonCorregir", QStringLiteral("Co&rregir registro…"), &VentanaEmitidas::CorregirRegistro);
    boton("BotonAnular", QStringLiteral("&Anular…"), &VentanaEmitidas::Anular);
    boton("BotonPdf", QStringLiteral("Copia en &PDF…"), &VentanaEmitidas::CopiaPdf);
    botones->addStretch();
    boton("BotonCopia", QStringLiteral("&Copia de seguridad…"), &VentanaEmitidas::CopiaSeguridad);
    // Closing rejects the dialog; only NuevaDesdeEsta accepts it.
    boton("BotonCerrar", QStringLiteral("Cerrar"), &QDialog::reject);
    capa->addLayout(botones);

    // Every change of text or date refilters at once, without a reload from the register.
    connect(m_texto, &QLineEdit::textChanged, this, &VentanaEmitidas::Filtrar);
    connect(m_desde, &QDateEdit::dateChanged, this, &VentanaEmitidas::Filtrar);
    connect(m_hasta, &QDateEdit::dateChanged, this, &VentanaEmitidas::Filtrar);
    connect(m_tabla, &QTableView::doubleClicked, this, &VentanaEmitidas::Ver);
    // The rows must exist before the initial sort by number is applied.
    Recargar();
    m_tabla->sortByColumn(Numero, Qt::AscendingOrder);
}

VentanaEmitidas::~VentanaEmitidas() = default;

void VentanaEmitidas::Recargar()
{
    // Safe cast: the constructor always sets m_filtro to a Filtro.
    auto* filtro = static_cast<Filtro*>(m_filtro);
    std::vector<registro::Emitida> filas;
    std::unordered_map<std::string, registro::EnvioRegistro> envios;
    // If reading fails, the error is shown and both collections stay empty, so the table is
    // cleared rather than left with stale rows.
    try {
        filas = m_registro.Listar();
        envios = UltimosEnvios(m_registro);
    } catch (const registro::ErrorRegistro& e) {
        m_entorno.MostrarError(this, kTitulo, QString::fromUtf8(e.what()));
    }
    // The chosen invoice stays chosen when the agency's answers come in.
    const QModelIndexList elegidas = m_tabla->selectionModel()->selectedRows(Numero);
    // The selection is saved by series number before the rows are removed, because removal drops
    // it.
    const QString elegida = elegidas.isEmpty() ? QString() : elegidas.front().data(Qt::UserRole).toString();
    m_modelo->removeRows(0, m_modelo->rowCount());
    // Must happen before appendRow, which makes the proxy call filterAcceptsRow on the new rows.
    filtro->filas = std::move(filas);
    for (const registro::Emitida& e : filtro->filas) {
        const QDate fecha = AQDate(e.fecha);
        const QString comprador = QString::fromStdString(e.nombreComprador);
        const auto envio = envios.find(e.numSerie);
        // An invoice with no billing record yet shows blank state, code and answer.
        const QString estado = envio == envios.end() ? QString() : TextoEnvio(envio->second);
        const QString codigo = envio == envios.end() ? QString() : QString::fromStdString(envio->second.codigo);
        const QString mensaje = envio == envios.end() ? QString() : QString::fromStdString(envio->second.descripcion);
        // The answer can be long, so the whole text also goes into the tooltip.
        auto* celdaMensaje = Celda(mensaje, mensaje);
        celdaMensaje->setToolTip(mensaje);
        // The buyer cell shows the N.I.F. and name but sorts by name only.
        m_modelo->appendRow({Celda(QString::fromStdString(e.numSerie), QString::fromStdString(e.numSerie)),
            Celda(fecha.toString(u"dd/MM/yyyy"), fecha),
            Celda(QString::fromStdString(e.nifComprador) + QStringLiteral("  ") + comprador, comprador),
            Celda(Importe(e.base), QVariant::fromValue<qlonglong>(e.base), true),
            Celda(Importe(e.iva), QVariant::fromValue<qlonglong>(e.iva), true),
            Celda(Importe(e.total), QVariant::fromValue<qlonglong>(e.total), true),
            Celda(QString::fromUtf8(registro::TextoEstado(e)), QString::fromUtf8(registro::TextoEstado(e))),
            Celda(estado, estado), Celda(codigo, codigo), celdaMensaje});
    }
    // Searches the proxy's visible rows, so a selected invoice now hidden by the filter stays
    // unselected.
    if (!elegida.isEmpty())
        for (int i = 0; i < m_filtro->rowCount(); ++i)
            if (m_filtro->index(i, Numero).data(Qt::UserRole).toString() == elegida) m_tabla->selectRow(i);
    m_tabla->resizeColumnsToContents();
}

void VentanaEmitidas::Filtrar()
{
    auto* filtro = static_cast<Filtro*>(m_filtro);
    filtro->texto = m_texto->text().toStdString();
    // kSinLimite is the dates' blank value, so it becomes an invalid date, which Filtro reads as
    // no bound.
    filtro->desde = m_desde->date() == kSinLimite ? QDate() : m_desde->date();
    filtro->hasta = m_hasta->date() == kSinLimite ? QDate() : m_hasta->date();
    filtro->Cambiado();
}

std::optional<std::string> VentanaEmitidas::Seleccionada()
{
    // Only the Numero column is asked for, whose UserRole holds the series number.
    const QModelIndexList filas = m_tabla->selectionModel()->selectedRows(Numero);
    if (filas.isEmpty()) {
        // With nothing selected, the user is warned here, so callers simply return on none.
        m_entorno.Avisar(
            const_cast<VentanaEmitidas*>(this), kTitulo, QStringLiteral("Elija antes una factura de la lista."));
        return std::nullopt;
    }
    return filas.front().data(Qt::UserRole).toString().toStdString();
}

void VentanaEmitidas::Ver()
{
    const std::optional<std::string> numSerie = Seleccionada();
    if (!numSerie) return;
    std::optional<invoice::Invoice> f;
    try {
        f = m_registro.Leer(*numSerie);
    } catch (const registro::ErrorRegistro& e) {
        m_entorno.MostrarError(this, kTitulo, QString::fromUtf8(e.what()));
        return;
    }
    // An invoice the register does not return is dropped silently.
    if (!f) return;
    QString contenido = TextoFactura(*f);
    // A failure to read the sending state does not stop the view; the error text is shown in the
    // view instead.
    try {
        const auto envios = UltimosEnvios(m_registro);
        if (const auto e = envios.find(*numSerie); e != envios.end()) contenido += TextoRespuesta(e->second);
    } catch (const registro::ErrorRegistro& e) {
        contenido += QStringLiteral("\nEl estado del envío no se puede leer: %1\n").arg(QString::fromUtf8(e.what()));
    }
    // The dialog is owned here and destroyed after Mostrar returns.
    const std::unique_ptr<QDialog> vista = DialogoDeTexto(this, QStringLiteral("VistaEmitida"),
        QStringLiteral("Factura emitida %1").arg(QString::fromStdString(*numSerie)), QStringLiteral("TextoFactura"),
        contenido, QSize(640, 480));
    m_entorno.Mostrar(*vista);
}

void VentanaEmitidas::NuevaDesdeEsta()
{
    const std::optional<std::string> numSerie = Seleccionada();
    if (!numSerie) return;
    try {
        const std::optional<invoice::Invoice> f = m_registro.Leer(*numSerie);
        if (!f) return;
        // With no next number for the series, an empty string is passed on.
        const std::string siguiente = m_registro.SiguienteNumero(f->serie).value_or(std::string());
        // The window closes before m_nueva runs, and m_nueva is called only if it was set.
        accept();
        if (m_nueva) m_nueva(*f, siguiente);
    } catch (const registro::ErrorRegistro& e) {
        m_entorno.MostrarError(this, kTitulo, QString::fromUtf8(e.what()));
    }
}

void VentanaEmitidas::CorregirRegistro()
{
    const std::optional<std::string> numSerie = Seleccionada();
    if (!numSerie) return;
    const QString numero = QString::fromStdString(*numSerie);
    if (!m_entorno.Confirmar(this,
            QStringLiteral(
                "Corregir el registro de facturación de la factura %1 es para cuando la Agencia Tributaria lo ha "
                "rechazado (Incorrecto) o aceptado con errores: se añade al registro un registro de subsanación con "
                "los datos corregidos y se envía a la Agencia.\n\n"
                "Se pueden corregir los datos que lleva el registro: el nombre y el N.I.F. del cliente, el nombre "
                "del emisor, la descripción y el desglose del I.V.A. No se pueden cambiar el N.I.F. del emisor, el "
                "número, la fecha ni los importes: eso se hace con una factura rectificativa. El documento emitido "
                "no cambia.\n\n"
                "¿Desea elegir el fichero de importación de la factura %1 con los datos corregidos?")
                .arg(numero)))
        return;
    const QString fichero = m_entorno.FicheroAbrir(
        this, {QStringLiteral("Ficheros Importacion (*.ini)"), QStringLiteral("Todos los archivos (*)")}, 1);
    if (fichero.isEmpty()) return;
    // The correction is built from the chosen file, today's date and the current time; c.hecha
    // tells whether a record was appended.
    const edicion::Correccion c = edicion::CorregirDesdeFichero(m_registro, m_entorno.Ubicaciones().ajustes, *numSerie,
        ARuta(fichero), AFecha(m_entorno.Hoy()), std::chrono::system_clock::now());
    // Problems come first, then warnings prefixed "Aviso: ", used both for a refused correction
    // and after one that succeeded.
    QStringList lineas;
    for (const std::string& l : c.problemas)
        lineas << QString::fromStdString(l);
    for (const std::string& l : c.avisos)
        lineas << QStringLiteral("Aviso: ") + QString::fromStdString(l);
    if (!c.hecha) {
        m_entorno.Avisar(this, kTitulo, lineas.join(u'\n'));
        return;
    }
    // Reloads to show the new record's state, then signals that a record waits to be sent.
    Recargar();
    Q_EMIT registroAnadido();
    QString texto = QStringLiteral("Registro de subsanación de la factura %1 añadido; se envía a la Agencia Tributaria "
                                   "en segundo plano. El documento emitido no cambia.")
                        .arg(numero);
    if (!lineas.isEmpty()) texto += QStringLiteral("\n\n") + lineas.join(u'\n');
    m_entorno.Informar(this, kTitulo, texto);
}

void VentanaEmitidas::Anular()
{
    const std::optional<std::string> numSerie = Seleccionada();
    if (!numSerie) return;
    const QString numero = QString::fromStdString(*numSerie);
    if (!m_entorno.Confirmar(this,
            QStringLiteral("Anular una factura es solo para una factura que nunca debió emitirse (por ejemplo, "
                           "emitida por error o duplicada). La factura %1 queda en el registro marcada como anulada, "
                           "se envía a la Agencia Tributaria su registro de anulación y su número no podrá volver a "
                           "usarse.\n\nSi la factura es válida pero tiene algún error, no la anule: corríjala "
                           "emitiendo una factura rectificativa.\n\n¿Desea anular la factura %1?")
                .arg(numero)))
        return;
    try {
        // Only after the user confirmed the warning above; a failure leaves the table as it was.
        m_registro.Anular(*numSerie, std::chrono::system_clock::now());
    } catch (const registro::ErrorRegistro& e) {
        m_entorno.MostrarError(this, kTitulo, QString::fromUtf8(e.what()));
        return;
    }
    Recargar();
    Q_EMIT registroAnadido();
    m_entorno.Informar(this, kTitulo, QStringLiteral("La factura %1 ha quedado anulada.").arg(numero));
}

bool VentanaEmitidas::DestinoAceptado(const QString& elegido)
{
    // Shared by both copy actions before anything is written.
    const std::filesystem::path destino = ARuta(elegido);
    std::error_code ec;
    // The register itself is never a copy's destination: replacing it would lose it.
    if (std::filesystem::equivalent(destino, m_registro.Ruta(), ec)) {
        m_entorno.MostrarError(
            this, kTitulo, QStringLiteral("La copia no puede guardarse sobre el propio registro de facturas."));
        return false;
    }
    // exists also returns false on error, so a destination that cannot be checked is treated as
    // new and not asked about.
    return !std::filesystem::exists(destino, ec)
        || m_entorno.Confirmar(this, QStringLiteral("Ya existe el fichero\n%1\n\n¿Desea reemplazarlo?").arg(elegido));
}

void VentanaEmitidas::CopiaSeguridad()
{
    // The suggested name carries today's date in year-month-day order.
    const QString elegido = m_entorno.FicheroGuardar(this, {QStringLiteral("Registro de facturas (*.db)")},
        QStringLiteral("db"), QStringLiteral("Copia de Facturas %1.db").arg(m_entorno.Hoy().toString(u"yyyy-MM-dd")));
    if (elegido.isEmpty()) return;
    const std::filesystem::path destino = ARuta(elegido);
    if (!DestinoAceptado(elegido)) return;
    std::error_code ec;
    // A file the user agreed to replace is removed first; a failed removal is not reported here.
    std::filesystem::remove(destino, ec);
    try {
        m_registro.CopiaSeguridad(destino);
    } catch (const registro::ErrorRegistro& e) {
        m_entorno.MostrarError(this, kTitulo, QString::fromUtf8(e.what()));
        return;
    }
    m_entorno.Informar(this, kTitulo, QStringLiteral("Copia de seguridad del registro guardada en\n%1").arg(elegido));
}

void VentanaEmitidas::CopiaPdf()
{
    const std::optional<std::string> numSerie = Seleccionada();
    if (!numSerie) return;
    // NombreDeFichero can return an empty name, in which case "Factura" is used.
    std::string nombre = base::NombreDeFichero(*numSerie);
    if (nombre.empty()) nombre = "Factura";
    const QString elegido = m_entorno.FicheroGuardar(this, {QStringLiteral("Copias en PDF (*.pdf)")},
        QStringLiteral("pdf"), QString::fromStdString(nombre + ".pdf"));
    if (elegido.isEmpty()) return;
    if (!DestinoAceptado(elegido)) return;
    // The destination is passed as a base::ArchivoAtomico to EscribirCopiaDeRegistro, which fills
    // `error` when it returns false.
    base::ArchivoAtomico destino(ARuta(elegido));
    std::string error;
    if (!copia::EscribirCopiaDeRegistro(m_registro, *numSerie, destino, error)) {
        m_entorno.MostrarError(this, kTitulo, QString::fromStdString(error));
        return;
    }
    m_entorno.Informar(this, kTitulo,
        QStringLiteral("Copia en PDF de la factura %1 guardada en\n%2")
            .arg(QString::fromStdString(*numSerie), elegido));
}
