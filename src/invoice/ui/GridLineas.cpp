#include "invoice/ui/GridLineas.h"

#include "invoice/ui/EditFecha.h"
#include "invoice/ui/EditNumerico.h"
#include "platform/ConversionQt.h"
#include "platform/DibujosGuardados.h"
#include "platform/Entorno.h"
#include "platform/LimiteTecleo.h"

#include "invoice/Centimos.h"
#include "invoice/Exenciones.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStaticText>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <map>
#include <utility>

namespace {

using invoice::InvoiceLine;
using Estado = invoice::Memoria::Estado;

constexpr int kAnchos[LineasModel::NumColumnas] = {455, 55, 60, 80, 50, 70, 80, 55};
// The widest value each number column shows whole: quantities and prices up to 99.999,99, line amounts (their
// product) up to 9.999.999,99, rates up to 100 %, the discount amount in its general form.
constexpr const char* kMasAncho[LineasModel::NumColumnas]
    = {nullptr, "99.999,99", "99.999,99", "9.999.999,99", "100,00", "99999,99", "9.999.999,99", "100,00"};
constexpr int kAltoFila = 17;
constexpr int kAltoTitulos = 24;
constexpr int kAnchoIndicador = 16;

const QString kTitulo = QStringLiteral("Brasvel");

bool EsIntro(int tecla)
{
    return tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
}

// A key the view opens a cell editor with: it brings a printable character and neither Control, Alt nor Meta.
// Shift (capitals, and "/" on a Spanish keyboard) does not count.
bool EsTecleo(const QKeyEvent& tecla)
{
    if (tecla.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    return !tecla.text().isEmpty() && tecla.text().at(0).isPrint();
}

} // namespace

// Cell editors: plain line edits; numbers are checked before they reach the table, and Enter belongs to the grid.
class DelegadoLineas final : public QStyledItemDelegate
{
public:
    DelegadoLineas(GridLineas& grid, QObject* padre)
        : QStyledItemDelegate(padre)
        , m_grid(grid)
    { }

    QWidget* createEditor(QWidget* padre, const QStyleOptionViewItem&, const QModelIndex& indice) const override
    {
        auto* e = new QLineEdit(padre);
        e->setFrame(false);
        if (indice.column() == LineasModel::Descripcion)
            LimitarTecleo(e, static_cast<int>(invoice::kMaxDescripcion));
        else
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_editor = e;
        return e;
    }

    // The cell's panel (background, selection, focus) is the style's; its text is drawn from a cache of laid-out
    // texts. The same texts come back paint after paint (a scroll, a jump to another line, a new current cell),
    // and laying them out again every time was most of the cost of painting the grid.
    void paint(QPainter* p, const QStyleOptionViewItem& opcion, const QModelIndex& indice) const override
    {
        QStyleOptionViewItem o = opcion;
        initStyleOption(&o, indice);
        const QWidget* w = o.widget;
        const QStyle* estilo = w ? w->style() : QApplication::style();
        const int margen = estilo->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        // The cells hold text only: its place is the cell less the style's margins, found without laying it out.
        const QRect zona = o.rect.adjusted(margen, 0, -margen, 0);
        const QString texto = o.text;
        o.text.clear();
        estilo->drawControl(QStyle::CE_ItemViewItem, &o, p, w);
        if (texto.isEmpty() || zona.width() <= 0) return;

        const QStaticText& t = TextoDibujado(texto, o.font, zona.width());
        const QPalette::ColorGroup grupo = !(o.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (o.state & QStyle::State_Active)                                ? QPalette::Normal
                                                                              : QPalette::Inactive;
        p->save();
        p->setClipRect(zona);
        p->setFont(o.font);
        p->setPen(
            o.palette.color(grupo, (o.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        const QSizeF tamano = t.size();
        const qreal x = (o.displayAlignment & Qt::AlignRight) ? zona.right() + 1 - tamano.width() : zona.left();
        p->drawStaticText(QPointF(x, zona.top() + (zona.height() - tamano.height()) / 2), t);
        p->restore();
    }

    void setEditorData(QWidget* editor, const QModelIndex& indice) const override
    {
        static_cast<QLineEdit*>(editor)->setText(indice.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget* editor, QAbstractItemModel* modelo, const QModelIndex& indice) const override
    {
        const QString texto = static_cast<QLineEdit*>(editor)->text();
        m_rechazado = false;
        if (LineasModel::EsNumerica(indice.column())) {
            // The message box takes the focus; the editor must not close under it.
            m_avisando = true;
            m_rechazado = !m_grid.AceptarNumero(texto, indice.column());
            m_avisando = false;
            if (m_rechazado) return;
        }
        modelo->setData(indice, texto, Qt::EditRole);
    }

    bool eventFilter(QObject* objeto, QEvent* e) override
    {
        auto* editor = qobject_cast<QLineEdit*>(objeto);
        if (m_avisando && e->type() == QEvent::FocusOut) return false;
        if (editor && e->type() == QEvent::KeyPress) {
            const auto* pulsada = static_cast<QKeyEvent*>(e);
            const int tecla = pulsada->key();
            // The keypad's decimal key writes the decimal comma, whatever the keyboard's layout puts there.
            if ((pulsada->modifiers() & Qt::KeypadModifier) && (tecla == Qt::Key_Period || tecla == Qt::Key_Comma)
                && editor->alignment() & Qt::AlignRight) {
                editor->insert(QStringLiteral(","));
                return true;
            }
            if (EsIntro(tecla)) {
                if (!Confirmar(editor)) return true;
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_grid.IntroEnEditor();
                return true;
            }
            if ((tecla == Qt::Key_Tab || tecla == Qt::Key_Backtab) && (pulsada->modifiers() & Qt::ControlModifier)) {
                if (!Confirmar(editor)) return true;
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_grid.SalirDeRejilla(tecla == Qt::Key_Backtab || (pulsada->modifiers() & Qt::ShiftModifier));
                return true;
            }
            if (tecla == Qt::Key_Tab || tecla == Qt::Key_Backtab) {
                if (!Confirmar(editor)) return true;
                Q_EMIT closeEditor(editor,
                    tecla == Qt::Key_Tab ? QAbstractItemDelegate::EditNextItem
                                         : QAbstractItemDelegate::EditPreviousItem);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(objeto, e);
    }

    // Keys the editor's text into the table. A refused number keeps the user in its cell: the message box took
    // the focus, so the editor takes it back with the text selected, and what is typed next replaces it.
    bool Confirmar(QLineEdit* editor)
    {
        Q_EMIT commitData(editor);
        if (!m_rechazado) return true;
        editor->setFocus(Qt::OtherFocusReason);
        editor->selectAll();
        return false;
    }

    // Commits and closes the open editor, if any, before the table changes under it.
    void Cerrar()
    {
        QWidget* editor = m_editor.data();
        if (!editor || !editor->isVisible()) return;
        m_editor.clear();
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
    }

private:
    // The text as shown in `ancho` pixels (with an ellipsis when it does not fit), laid out once.
    const QStaticText& TextoDibujado(const QString& texto, const QFont& letra, int ancho) const
    {
        if (letra != m_letra || m_textos.size() > 4096) {
            m_textos.clear();
            m_letra = letra;
        }
        const auto clave = std::make_pair(texto, ancho);
        auto hallado = m_textos.find(clave);
        if (hallado == m_textos.end()) {
            const QFontMetrics medida(letra);
            QStaticText t(
                medida.horizontalAdvance(texto) <= ancho ? texto : medida.elidedText(texto, Qt::ElideRight, ancho));
            t.setTextFormat(Qt::PlainText);
            t.prepare(QTransform(), letra);
            hallado = m_textos.emplace(clave, std::move(t)).first;
        }
        return hallado->second;
    }

    GridLineas& m_grid;
    mutable QFont m_letra;
    mutable std::map<std::pair<QString, int>, QStaticText> m_textos;
    mutable QPointer<QWidget> m_editor;
    mutable bool m_avisando = false;
    mutable bool m_rechazado = false;
};

// The grid's headers show no selection (their sections are not highlighted), so a change of the selected cell,
// which comes with every stored line, does not repaint them.
class Cabecera : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    void selectionChanged(const QItemSelection&, const QItemSelection&) override
    { }
};

// The titles: after every row that comes or goes the view asks the header for its size, and Qt measures every title
// again, laying its text out. The titles, their font and their style change far less often.
class CabeceraTitulos final : public Cabecera
{
public:
    explicit CabeceraTitulos(QWidget* padre)
        : Cabecera(Qt::Horizontal, padre)
    { }

    QSize sizeHint() const override
    {
        if (!m_tamano.isValid()) m_tamano = Cabecera::sizeHint();
        return m_tamano;
    }

    void setModel(QAbstractItemModel* modelo) override
    {
        disconnect(m_titulosCambiados);
        Cabecera::setModel(modelo);
        m_tamano = {};
        if (modelo)
            m_titulosCambiados
                = connect(modelo, &QAbstractItemModel::headerDataChanged, this, [this] { m_tamano = {}; });
    }

protected:
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) m_tamano = {};
        Cabecera::changeEvent(e);
    }

private:
    mutable QSize m_tamano;
    QMetaObject::Connection m_titulosCambiados;
};

// The row indicator column: its size is fixed, so it need not measure its sections, which it would otherwise
// do for a couple of hundred rows after every change of a row.
class CabeceraFilas final : public Cabecera
{
public:
    explicit CabeceraFilas(QWidget* padre)
        : Cabecera(Qt::Vertical, padre)
    { }

    QSize sizeHint() const override
    {
        return {kAnchoIndicador, kAltoFila};
    }

protected:
    QSize sectionSizeFromContents(int) const override
    {
        return {kAnchoIndicador, kAltoFila};
    }

    // Qt repaints the whole column whenever a row comes, and the style's section is a gradient with its edges: the
    // few sections there are (plain, and with each row indicator, at the top, in the middle, at the bottom) are
    // drawn once and then copied.
    void paintSection(QPainter* p, const QRect& rect, int seccion) const override
    {
        if (!rect.isValid()) return;
        QStyleOptionHeaderV2 o;
        initStyleOption(&o);
        initStyleOptionForIndex(&o, seccion);
        const ClaveSeccion clave {o.text, static_cast<int>(o.state), o.position, o.selectedPosition,
            static_cast<int>(o.textAlignment), o.sortIndicator, o.icon.cacheKey(), o.direction, o.palette.cacheKey(),
            font()};
        m_secciones.Pintar(*p, rect, clave,
            [&](QPainter& pintor, const QRect& enOrigen) { Cabecera::paintSection(&pintor, enOrigen, seccion); });
    }

private:
    struct ClaveSeccion
    {
        QString texto;
        int estado;
        QStyleOptionHeader::SectionPosition posicion;
        QStyleOptionHeader::SelectedPosition seleccion;
        int alineacion;
        QStyleOptionHeader::SortIndicator orden;
        qint64 icono;
        Qt::LayoutDirection direccion;
        qint64 paleta;
        QFont letra;
        bool operator==(const ClaveSeccion&) const = default;
    };
    mutable DibujosGuardados<ClaveSeccion> m_secciones;
};

GridLineas::GridLineas(Entorno& entorno, const CamposLineas& campos, invoice::Memoria& memoria, QObject* padre)
    : QObject(padre)
    , m_entorno(entorno)
    , m_campos(campos)
    , m_rejilla(campos.rejilla)
    , m_memoria(memoria)
    , m_modelo(memoria)
{
    m_observador = m_memoria.Observar([this](const invoice::Memoria::Aviso&) {
        if (!m_enBloque) Q_EMIT lineasCambiadas();
    });
    Configurar();
}

GridLineas::~GridLineas()
{
    m_memoria.DejarDeObservar(m_observador);
    // The view may outlive the model and the delegate.
    if (!m_rejilla) return;
    m_rejilla->setItemDelegate(nullptr);
    m_rejilla->setModel(nullptr);
}

void GridLineas::Configurar()
{
    QTableView* r = m_campos.rejilla;
    m_delegado = new DelegadoLineas(*this, this);
    r->setModel(&m_modelo);
    r->setItemDelegate(m_delegado);
    // A double click deletes the row, so it must not open an editor.
    r->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    r->setSelectionMode(QAbstractItemView::SingleSelection);
    r->setSelectionBehavior(QAbstractItemView::SelectItems);
    r->setTabKeyNavigation(true);
    r->setShowGrid(true);
    r->setWordWrap(false);
    // Lines that do not fit must show that they exist: an invoice is never sent with lines nobody saw.
    r->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    r->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every stored line moves the scroll bar. Painting its own background, it is repainted alone, not with the
    // grid's frame, its group box and the window under it.
    r->verticalScrollBar()->setAutoFillBackground(true);
    r->horizontalScrollBar()->setAutoFillBackground(true);

    auto* titulos = new CabeceraTitulos(r);
    r->setHorizontalHeader(titulos);
    titulos->setFixedHeight(kAltoTitulos);
    titulos->setSectionsClickable(false);
    titulos->setHighlightSections(false);
    titulos->setMinimumSectionSize(8);
    titulos->setSectionResizeMode(QHeaderView::Interactive);
    AjustarColumnas();

    auto* filas = new CabeceraFilas(r);
    r->setVerticalHeader(filas);
    filas->setDefaultAlignment(Qt::AlignCenter);
    filas->setMinimumSectionSize(1);
    filas->setSectionResizeMode(QHeaderView::Fixed);
    filas->setDefaultSectionSize(kAltoFila);
    filas->setSectionsClickable(false);
    filas->setFixedWidth(kAnchoIndicador);

    connect(&m_modelo, &LineasModel::indicadorCambiado, filas, [filas](int fila) {
        filas->viewport()->update(
            0, filas->sectionViewportPosition(fila), filas->viewport()->width(), filas->sectionSize(fila));
    });
    connect(r->selectionModel(), &QItemSelectionModel::currentChanged, this, &GridLineas::FilaActualCambiada);
    connect(&m_modelo, &LineasModel::estadoCambiado, this, &GridLineas::Sincronizar);
    connect(
        &m_modelo, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& desde, const QModelIndex& hasta) {
            const int fila = m_modelo.FilaActual();
            if (fila >= desde.row() && fila <= hasta.row()) CargarBanda();
        });
    r->installEventFilter(this);
    r->viewport()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &GridLineas::FocoCambiado);

    connect(m_campos.expediente, &QLineEdit::textEdited, this, [this](const QString& texto) {
        const std::string valor = texto.toStdString();
        ModificarDesdeBanda([&valor](InvoiceLine& l) { l.expediente = valor; });
    });
    QComboBox* causa = m_campos.causaExencion;
    causa->addItem(QStringLiteral("Sin exención"), QString());
    for (const invoice::CausaExencion& c : invoice::CausasExencion()) {
        const QString codigo = QString::fromUtf8(c.codigo.data(), static_cast<qsizetype>(c.codigo.size()));
        causa->addItem(
            codigo + QStringLiteral(" — ") + QString::fromUtf8(c.texto.data(), static_cast<qsizetype>(c.texto.size())),
            codigo);
    }
    connect(causa, &QComboBox::activated, this, [this](int i) {
        const std::string codigo = m_campos.causaExencion->itemData(i).toString().toStdString();
        ModificarDesdeBanda([&codigo](InvoiceLine& l) { l.causaExencion = codigo; });
    });
    connect(m_campos.fechaExpediente, &EditFecha::dateChanged, this, [this](const QDate& fecha) {
        std::optional<invoice::Fecha> valor;
        if (fecha.isValid()) valor = AFecha(fecha);
        ModificarDesdeBanda([&valor](InvoiceLine& l) { l.fechaExpediente = valor; });
    });
    CargarBanda();
}

void GridLineas::AjustarColumnas()
{
    // Columns are laid out for Tahoma; in another font a number column takes the room its widest value needs,
    // and the description gives it up, so the grid keeps its width.
    QTableView* r = m_campos.rejilla;
    const QFontMetrics medida(r->font());
    const int margen = 2 * (r->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, r) + 1) + 2;
    int total = 0;
    int otras = 0;
    for (int c = 0; c < LineasModel::NumColumnas; ++c) {
        total += kAnchos[c];
        if (!kMasAncho[c]) continue;
        const int ancho = std::max(kAnchos[c], medida.horizontalAdvance(QString::fromLatin1(kMasAncho[c])) + margen);
        r->setColumnWidth(c, ancho);
        otras += ancho;
    }
    // The description takes whatever width the window gives the grid beyond the number columns. Set here, when the
    // grid changes size, rather than by a stretching header, which lays the columns out again at every new row.
    const int visible = r->viewport()->width();
    r->setColumnWidth(LineasModel::Descripcion, visible > 0 ? std::max(120, visible - otras) : total - otras);
}

void GridLineas::PrepararRecorrido()
{
    CerrarEditor();
    m_modelo.PrepararRecorrido();
}

void GridLineas::CambiarEnBloque(const std::function<void()>& cambio)
{
    CerrarEditor();
    m_enBloque = true;
    m_modelo.CambiarEnBloque([&cambio](invoice::Memoria&) { cambio(); });
    m_enBloque = false;
    Q_EMIT lineasCambiadas();
}

void GridLineas::SalirDeColumna()
{
    m_modelo.SalirDeColumna();
}

void GridLineas::EliminarFila()
{
    QWidget* ventana = m_campos.rejilla->window();
    if (!m_entorno.Confirmar(ventana, QString::fromUtf8(kPreguntaEliminar))) return;
    CerrarEditor();
    if (m_modelo.Eliminar() == invoice::Memoria::ResultadoEliminar::TablaVacia)
        m_entorno.MostrarError(ventana, kTitulo, QString::fromUtf8(invoice::kMensajeTablaVacia));
}

void GridLineas::Intro()
{
    const QModelIndex actual = m_campos.rejilla->currentIndex();
    if (!actual.isValid()) return;
    int siguiente = actual.column() + 1;
    while (siguiente < LineasModel::NumColumnas && !LineasModel::EsEditable(siguiente))
        ++siguiente;
    if (siguiente >= LineasModel::NumColumnas) {
        // The row is done: stored, and the next one (a new one after the last) starts at its description.
        const int fila = m_modelo.FilaActual();
        m_modelo.Guardar();
        if (fila == m_modelo.rowCount() - 1)
            m_modelo.Anadir();
        else
            m_modelo.IrA(fila + 1);
        IrACelda(m_modelo.FilaActual(), LineasModel::Descripcion);
    } else {
        IrACelda(actual.row(), siguiente);
    }
    // Enter in an open cell goes on editing, as Tab does.
    if (m_editandoAlPulsar) m_campos.rejilla->edit(m_campos.rejilla->currentIndex());
}

bool GridLineas::AceptarNumero(const QString& texto, int columna)
{
    if (LineasModel::LeerNumero(texto)) return true;
    const QString campo = m_modelo.headerData(columna, Qt::Horizontal).toString();
    m_entorno.Avisar(m_campos.rejilla->window(), kTitulo,
        QStringLiteral("%1: '%2' no es un valor numérico válido").arg(campo, texto));
    return false;
}

void GridLineas::IntroEnEditor()
{
    m_editandoAlPulsar = true;
    Intro();
    m_editandoAlPulsar = false;
}

bool GridLineas::eventFilter(QObject* objeto, QEvent* e)
{
    QTableView* r = m_campos.rejilla;
    if (objeto == r->viewport() && e->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        EliminarFila();
        return true;
    }
    if (objeto == r && e->type() == QEvent::KeyPress) return TeclaEnRejilla(static_cast<QKeyEvent*>(e));
    if ((objeto == r && e->type() == QEvent::FontChange) || (objeto == r->viewport() && e->type() == QEvent::Resize))
        AjustarColumnas();
    return QObject::eventFilter(objeto, e);
}

bool GridLineas::TeclaEnRejilla(QKeyEvent* tecla)
{
    const Qt::KeyboardModifiers mods = tecla->modifiers() & ~Qt::KeypadModifier;
    const int filas = m_modelo.rowCount();
    const bool enUltima = filas == 0 || m_campos.rejilla->currentIndex().row() == filas - 1;
    if (EsIntro(tecla->key())) {
        Intro();
        return true;
    }
    // Ctrl+Tab leaves the grid, forwards or (with Shift) backwards, as in any other table of the system.
    if ((tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
        CerrarEditor();
        SalirDeRejilla(tecla->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier));
        return true;
    }
    // Typing into an empty grid starts a row, and the view then opens the editor with the key, capitals included.
    if (filas == 0 && EsTecleo(*tecla)) {
        m_modelo.Anadir();
        return false;
    }
    if (mods != Qt::NoModifier) return false;
    switch (tecla->key()) {
    case Qt::Key_Delete:
        EliminarFila();
        return true;
    case Qt::Key_Insert:
        CerrarEditor();
        m_modelo.Insertar();
        return true;
    case Qt::Key_Escape:
        CerrarEditor();
        return m_modelo.Cancelar();
    case Qt::Key_Down:
        // Down from the last row opens a new one, unless that row is a new one nobody has touched yet.
        if (!enUltima) return false;
        // An open cell editor keys its text in first: it may make the new row a changed one.
        CerrarEditor();
        if (m_memoria.EstadoActual() != Estado::Insertar || m_memoria.Modificada()) m_modelo.Anadir();
        return true;
    default:
        return false;
    }
}

void GridLineas::SalirDeRejilla(bool atras)
{
    QWidget* w = m_campos.rejilla;
    for (int i = 0; i < 500; ++i) {
        w = atras ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == m_campos.rejilla) return;
        if (DentroDeRejilla(w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()) continue;
        w->setFocus(atras ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return;
    }
}

void GridLineas::FilaActualCambiada(const QModelIndex& actual, const QModelIndex& anterior)
{
    // Programmatic moves, and the view's own while rows come or go, follow the table rather than lead it.
    if (m_sincronizando || m_modelo.CambiandoFilas()) return;
    if (anterior.isValid() && actual.isValid() && anterior.column() != actual.column()) SalirDeColumna();
    if (actual.isValid() && actual.row() != m_modelo.FilaActual()) m_modelo.IrA(actual.row());
}

void GridLineas::Sincronizar()
{
    QTableView* r = m_campos.rejilla;
    const int fila = m_modelo.FilaActual();
    const QModelIndex actual = r->currentIndex();
    if (fila != LineasModel::kNinguna && actual.row() != fila) {
        m_sincronizando = true;
        r->setCurrentIndex(m_modelo.index(fila, actual.isValid() ? actual.column() : 0));
        m_sincronizando = false;
    }
    CargarBanda();
}

void GridLineas::CargarBanda()
{
    m_cargandoBanda = true;
    const int fila = m_modelo.FilaActual();
    const InvoiceLine vacia;
    const InvoiceLine& l = fila == LineasModel::kNinguna ? vacia : m_memoria.Fila(static_cast<std::size_t>(fila));
    const QString expediente = QString::fromStdString(l.expediente);
    // Rewriting the same text would move the cursor of the user typing in it.
    if (m_campos.expediente->text() != expediente) m_campos.expediente->setText(expediente);
    // A cause is offered only where there is no VAT to charge; nothing is chosen for the user.
    QComboBox* causa = m_campos.causaExencion;
    const bool sinIva = fila != LineasModel::kNinguna && invoice::RedondearCentimos(l.iva) == 0;
    causa->setEnabled(sinIva);
    const int elegida = causa->findData(QString::fromStdString(l.causaExencion));
    causa->setCurrentIndex(sinIva && elegida >= 0 ? elegida : 0);
    m_campos.fechaExpediente->setDate(l.fechaExpediente ? AQDate(*l.fechaExpediente) : QDate());
    m_cargandoBanda = false;
}

void GridLineas::ModificarDesdeBanda(const std::function<void(InvoiceLine&)>& cambio)
{
    if (m_cargandoBanda) return;
    // As in the grid, a change on an empty table starts a row.
    if (m_modelo.FilaActual() == LineasModel::kNinguna) m_modelo.Anadir();
    m_modelo.Modificar(cambio);
}

void GridLineas::FocoCambiado(QWidget* antes, QWidget* ahora)
{
    // Only moves within the window count; a message box or another window leaves everything as it is.
    if (!antes || !ahora || ahora->window() != m_campos.rejilla->window()) return;
    if (DentroDeRejilla(antes) && !DentroDeRejilla(ahora) && m_memoria.EstadoActual() == Estado::Insertar
        && !m_memoria.Modificada())
        m_modelo.Cancelar();
}

void GridLineas::IrACelda(int fila, int columna)
{
    if (fila == LineasModel::kNinguna) return;
    m_campos.rejilla->setCurrentIndex(m_modelo.index(fila, columna));
}

void GridLineas::CerrarEditor()
{
    m_delegado->Cerrar();
}

bool GridLineas::DentroDeRejilla(const QWidget* w) const
{
    return w == m_campos.rejilla || m_campos.rejilla->isAncestorOf(w);
}
