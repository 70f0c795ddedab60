/*
 * Presents the invoice's line table (invoice::Memoria) as an eight-column Qt table model, with a
 * row header that marks the current row and its state. The Memoria keeps the current row and its
 * state (Navegar, Insertar, Editar). Editing a cell on another row first moves the current row
 * there, which stores or drops the row being left. Every row insertion or removal runs the Memoria
 * call between Qt's begin and end notifications, so views stay in step. Avisar then tells the view
 * which row indicators to repaint.
 */
#include "invoice/ui/LineasModel.h"

#include "base/Texto.h"
#include "invoice/Conversiones.h"
#include "platform/ConversionQt.h"

#include <QFont>

namespace {

using invoice::InvoiceLine;
using Estado = invoice::Memoria::Estado;

// Each column's title and number field, indexed by column number, so kColumnas must follow the
// order of LineasModel's column constants.
struct DatosColumna
{
    const char* titulo;
    double InvoiceLine::*campo; // nullptr for the two that are not plain numbers
};

// Column titles are UTF-8 ("DTO €").
constexpr DatosColumna kColumnas[LineasModel::NumColumnas] = {
    {"DESCRIPCIÓN", nullptr},
    {"CANT.", &InvoiceLine::cantidad},
    {"PRECIO", &InvoiceLine::precio},
    {"IMPORTE", &InvoiceLine::importe},
    {"DTO %", &InvoiceLine::dto},
    {"DTO €", nullptr},
    {"TOTAL", &InvoiceLine::total},
    {"I.V.A. %", &InvoiceLine::iva},
};

} // namespace

LineasModel::LineasModel(invoice::Memoria& memoria, QObject* padre)
    : QAbstractTableModel(padre)
    , m_memoria(memoria)
{
    // Starting from the current row lets the first Avisar repaint the row that held the indicator
    // before.
    m_filaIndicador = FilaActual();
}

int LineasModel::rowCount(const QModelIndex& padre) const
{
    return padre.isValid() ? 0 : static_cast<int>(m_memoria.NumFilas());
}

int LineasModel::columnCount(const QModelIndex& padre) const
{
    return padre.isValid() ? 0 : NumColumnas;
}

bool LineasModel::EsNumerica(int columna)
{
    // Every column after the description counts as numeric, including the read-only ones and "DTO
    // €".
    return columna > Descripcion && columna < NumColumnas;
}

bool LineasModel::EsEditable(int columna)
{
    // "IMPORTE", "DTO €" and "TOTAL" get no editor through flags().
    return columna != Importe && columna != Descuento && columna != Total;
}

// Has three outcomes: an empty outer value for text that is no number, an empty inner value for
// blank text, or the number. For example "  " gives an empty inner value.
std::optional<std::optional<double>> LineasModel::LeerNumero(const QString& texto)
{
    if (texto.trimmed().isEmpty()) return std::optional<double>();
    const std::optional<double> n = invoice::LeerPantalla(texto.toStdString());
    if (!n) return std::nullopt;
    return n;
}

QVariant LineasModel::data(const QModelIndex& indice, int rol) const
{
    if (!indice.isValid() || indice.row() >= rowCount()) return {};
    const InvoiceLine& l = m_memoria.Fila(static_cast<std::size_t>(indice.row()));
    const int c = indice.column();
    switch (rol) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (c == Descripcion) return Q(l.descripcion);
        if (c == Descuento) {
            // Before the row's amounts are worked out it is none, and shows as the other amounts do.
            return Q(rol == Qt::DisplayRole ? invoice::FormatearPantalla(l.descuento.value_or(0))
                                            : invoice::FormatearGeneral(l.descuento.value_or(0)));
        }
        // The editor gets the number without grouping, so that what it shows can be typed back.
        return Q(rol == Qt::DisplayRole ? invoice::FormatearPantalla(l.*kColumnas[c].campo)
                                        : invoice::FormatearGeneral(l.*kColumnas[c].campo));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (c == Descripcion ? Qt::AlignLeft : Qt::AlignRight));
    default:
        return {};
    }
}

QVariant LineasModel::headerData(int seccion, Qt::Orientation orientacion, int rol) const
{
    if (orientacion == Qt::Horizontal) {
        if (seccion < 0 || seccion >= NumColumnas) return {};
        switch (rol) {
        case Qt::DisplayRole:
            return QString::fromUtf8(kColumnas[seccion].titulo);
        case Qt::TextAlignmentRole:
            return static_cast<int>(Qt::AlignCenter) | static_cast<int>(Qt::TextWordWrap);
        case Qt::FontRole: {
            QFont negrita;
            negrita.setBold(true);
            return negrita;
        }
        default:
            return {};
        }
    }
    // Every row header is centred, but only the current row shows text.
    if (rol == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
    if (rol != Qt::DisplayRole || seccion != FilaActual()) return {};
    // The row indicator: the current row, a new row, a row being edited.
    switch (m_memoria.EstadoActual()) {
    case Estado::Insertar:
        return QStringLiteral("*");
    case Estado::Editar:
        return QStringLiteral("✎");
    default:
        return QStringLiteral("▶");
    }
}

Qt::ItemFlags LineasModel::flags(const QModelIndex& indice) const
{
    if (!indice.isValid()) return Qt::NoItemFlags;
    const Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return EsEditable(indice.column()) ? f | Qt::ItemIsEditable : f;
}

bool LineasModel::setData(const QModelIndex& indice, const QVariant& valor, int rol)
{
    // A number that can't be read is refused here, before any row change, so a bad entry leaves
    // the current row where it was.
    if (rol != Qt::EditRole || !indice.isValid() || indice.row() >= rowCount()) return false;
    const int c = indice.column();
    const QString texto = valor.toString();
    std::optional<double> numero;
    if (EsNumerica(c)) {
        const auto leido = LeerNumero(texto);
        if (!leido) return false;
        numero = *leido;
    }
    int fila = indice.row();
    // IrA may drop an untouched new row above the target, so the row edited is the one it returns,
    // not indice.row().
    if (fila != FilaActual()) {
        fila = IrA(fila);
        if (fila == kNinguna) return false;
    }

    const InvoiceLine& l = m_memoria.Fila(static_cast<std::size_t>(fila));
    if (c == Descripcion) {
        // The description is cut to invoice::kMaxDescripcion before it is compared, so a too-long
        // retype of the same text counts as unchanged.
        const std::string nueva(base::CortarUtf8(texto.toStdString(), invoice::kMaxDescripcion));
        // An equal value returns true without calling Modificar, so no dataChanged or Avisar is
        // emitted.
        if (nueva == l.descripcion) return true;
        return Modificar([&nueva](InvoiceLine& x) { x.descripcion = nueva; });
    }
    if (c == Descuento) {
        // The discount keeps the empty value as none, unlike the other numbers.
        if (numero == l.descuento) return true;
        return Modificar([&numero](InvoiceLine& x) { x.descuento = numero; });
    }
    // An empty number reads as 0.
    const double n = numero.value_or(0);
    // Not null here, because the two columns without a field were handled above.
    double InvoiceLine::*campo = kColumnas[c].campo;
    if (l.*campo == n) return true;
    return Modificar([campo, n](InvoiceLine& x) { x.*campo = n; });
}

int LineasModel::FilaActual() const
{
    const std::size_t a = m_memoria.Actual();
    // Maps the Memoria's size_t kNinguna to the model's int kNinguna.
    return a == invoice::Memoria::kNinguna ? kNinguna : static_cast<int>(a);
}

void LineasModel::FilaCambiada(int fila)
{
    if (fila >= 0 && fila < rowCount()) Q_EMIT dataChanged(index(fila, 0), index(fila, NumColumnas - 1));
}

// The action runs between beginRemoveRows and endRemoveRows. m_cambiandoFilas stays true only
// while it runs.
void LineasModel::Quitar(int fila, const std::function<void()>& accion)
{
    m_cambiandoFilas = true;
    beginRemoveRows({}, fila, fila);
    accion();
    endRemoveRows();
    m_cambiandoFilas = false;
}

void LineasModel::Poner(int fila, const std::function<void()>& accion)
{
    m_cambiandoFilas = true;
    beginInsertRows({}, fila, fila);
    accion();
    endInsertRows();
    m_cambiandoFilas = false;
}

// Leaves the current row. An untouched new row is removed, while an edited row or a typed-in new
// row is stored. In Navegar nothing happens.
void LineasModel::Terminar()
{
    const int fila = FilaActual();
    if (m_memoria.EstadoActual() == Estado::Insertar && !m_memoria.Modificada()) {
        Quitar(fila, [this] { m_memoria.Cancelar(); });
    } else if (m_memoria.EstadoActual() != Estado::Navegar) {
        m_memoria.Guardar();
        FilaCambiada(fila);
    }
}

// The old indicator row is repainted only if it still exists. For example, after the last of three
// rows is removed, antes = 2 with two rows left, and it is skipped.
void LineasModel::Avisar()
{
    const int actual = FilaActual();
    const int antes = m_filaIndicador;
    m_filaIndicador = actual;
    const int filas = rowCount();
    if (antes >= 0 && antes < filas && antes != actual) Q_EMIT indicadorCambiado(antes);
    if (actual >= 0) Q_EMIT indicadorCambiado(actual);
    Q_EMIT estadoCambiado();
}

void LineasModel::Anadir()
{
    // The current row is finished before the new one is appended at the end.
    Terminar();
    Poner(rowCount(), [this] { m_memoria.Anadir(); });
    Avisar();
}

void LineasModel::Insertar()
{
    Terminar();
    const int actual = FilaActual();
    // The new row goes in before the current one, or at the end when there is none.
    const int pos = actual == kNinguna ? rowCount() : actual;
    Poner(pos, [this] { m_memoria.Insertar(); });
    Avisar();
}

int LineasModel::IrA(int fila)
{
    if (fila < 0 || fila >= rowCount()) return kNinguna;
    const int actual = FilaActual();
    if (fila == actual) return fila;
    // Dropping an untouched new row shifts the rows below it up. For example, with the new row at
    // 2 and target 4, the target becomes 3.
    if (m_memoria.EstadoActual() == Estado::Insertar && !m_memoria.Modificada()) {
        Quitar(actual, [this] { m_memoria.Cancelar(); });
        if (fila > actual) --fila;
    } else {
        Terminar();
    }
    m_memoria.IrA(static_cast<std::size_t>(fila));
    Avisar();
    return FilaActual();
}

bool LineasModel::Modificar(const std::function<void(InvoiceLine&)>& cambio)
{
    // When the Memoria refuses the change, the view is neither repainted nor told.
    if (!m_memoria.Modificar(cambio)) return false;
    FilaCambiada(FilaActual());
    Avisar();
    return true;
}

void LineasModel::SalirDeColumna()
{
    // Leaving a column makes the Memoria recompute the row. That is why the columns from "IMPORTE"
    // to "TOTAL" are repainted, "DTO %" and "DTO €" included.
    if (m_memoria.EstadoActual() == Estado::Navegar) return;
    m_memoria.SalirDeColumna();
    const int fila = FilaActual();
    Q_EMIT dataChanged(index(fila, Importe), index(fila, Total));
    Avisar();
}

bool LineasModel::Guardar()
{
    const int fila = FilaActual();
    if (!m_memoria.Guardar()) return false;
    FilaCambiada(fila);
    Avisar();
    return true;
}

// In Insertar the row is removed. In Editar the Memoria restores it and it is repainted. In
// Navegar it returns false without emitting anything.
bool LineasModel::Cancelar()
{
    const int fila = FilaActual();
    switch (m_memoria.EstadoActual()) {
    case Estado::Navegar:
        return false;
    case Estado::Insertar:
        Quitar(fila, [this] { m_memoria.Cancelar(); });
        break;
    case Estado::Editar:
        m_memoria.Cancelar();
        FilaCambiada(fila);
        break;
    }
    Avisar();
    return true;
}

invoice::Memoria::ResultadoEliminar LineasModel::Eliminar()
{
    const int fila = FilaActual();
    // An empty table gives TablaVacia without calling the Memoria. Otherwise the result is
    // whatever Memoria::Eliminar returns.
    if (fila == kNinguna) return invoice::Memoria::ResultadoEliminar::TablaVacia;
    auto resultado = invoice::Memoria::ResultadoEliminar::TablaVacia;
    Quitar(fila, [this, &resultado] { resultado = m_memoria.Eliminar(); });
    Avisar();
    return resultado;
}

// Runs the same storing or dropping as leaving a row, then repaints the indicator.
void LineasModel::PrepararRecorrido()
{
    Terminar();
    Avisar();
}

void LineasModel::Vaciar()
{
    CambiarEnBloque([](invoice::Memoria& m) { m.Vaciar(); });
}

// A reset instead of per-row signals, so views reload once. The indicator is cleared first, so
// Avisar repaints only the new current row and not an index that may no longer exist.
void LineasModel::CambiarEnBloque(const std::function<void(invoice::Memoria&)>& cambio)
{
    m_cambiandoFilas = true;
    beginResetModel();
    cambio(m_memoria);
    endResetModel();
    m_cambiandoFilas = false;
    m_filaIndicador = kNinguna;
    Avisar();
}
