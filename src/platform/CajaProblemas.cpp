/*
 * Shows a ListaAvisos as a modal box: an icon for its type, the header, the problems as a
 * read-only selectable list (bulleted when there are several), the optional question and the
 * buttons. The constructor sizes the box from a cloned copy of the list's document before showing
 * it. Copiar puts the selection or the whole Texto() on the clipboard. It runs from the button,
 * from Ctrl+C reaching the dialog, and from an event filter that catches Ctrl+C inside the list.
 */
#include "platform/CajaProblemas.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

constexpr int kAnchoPreferido = 640;

// Aviso and Pregunta both fall through to the warning icon.
QStyle::StandardPixmap Icono(ListaAvisos::Tipo tipo)
{
    switch (tipo) {
    case ListaAvisos::Tipo::Error:
        return QStyle::SP_MessageBoxCritical;
    case ListaAvisos::Tipo::Informacion:
        return QStyle::SP_MessageBoxInformation;
    case ListaAvisos::Tipo::Aviso:
    case ListaAvisos::Tipo::Pregunta:
        break;
    }
    return QStyle::SP_MessageBoxWarning;
}

// The type is checked before the cast, because only key-press events are QKeyEvent.
bool EsCopiar(QEvent* e)
{
    return e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->matches(QKeySequence::Copy);
}

} // namespace

// Blocks are joined with newlines. An empty header or question is skipped, so no blank first or
// last line appears.
QString ListaAvisos::Texto() const
{
    QStringList partes;
    if (!cabecera.isEmpty()) partes << cabecera;
    partes << problemas;
    if (!pregunta.isEmpty()) partes << pregunta;
    return partes.join(u'\n');
}

CajaProblemas::CajaProblemas(const ListaAvisos& lista, QWidget* padre)
    : QDialog(padre, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_lista(lista)
{
    setObjectName(QStringLiteral("CajaProblemas"));
    setWindowTitle(lista.titulo);
    setModal(true);

    auto* icono = new QLabel(this);
    const int lado = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icono->setPixmap(style()->standardIcon(Icono(lista.tipo), nullptr, this).pixmap(lado, lado));
    icono->setAlignment(Qt::AlignTop);

    auto* cabecera = new QLabel(lista.cabecera, this);
    cabecera->setObjectName(QStringLiteral("CabeceraProblemas"));
    cabecera->setTextFormat(Qt::PlainText);
    cabecera->setWordWrap(true);

    // Plain text always: a problem may quote what a file held.
    m_texto = new QTextEdit(this);
    m_texto->setObjectName(QStringLiteral("ListaProblemas"));
    m_texto->setAccessibleName(QStringLiteral("Lista de problemas"));
    m_texto->setReadOnly(true);
    m_texto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_texto->setLineWrapMode(QTextEdit::WidgetWidth);
    m_texto->installEventFilter(this);
    // A narrow indent: the bullets mark the entries, the width is for the text.
    m_texto->document()->setIndentWidth(16);
    QTextCursor cursor(m_texto->document());
    QTextBlockFormat bloque;
    bloque.setBottomMargin(3);
    cursor.setBlockFormat(bloque);
    QTextListFormat vinetas;
    vinetas.setStyle(QTextListFormat::ListDisc);
    // A single problem stays a plain paragraph with no bullet. insertBlock continues the current
    // block's format, so each entry keeps the 3-pixel bottom margin and, with several entries, the
    // list.
    if (lista.problemas.size() > 1) cursor.createList(vinetas);
    for (qsizetype i = 0; i < lista.problemas.size(); ++i) {
        if (i > 0) cursor.insertBlock();
        cursor.insertText(lista.problemas.at(i));
    }
    m_texto->moveCursor(QTextCursor::Start);

    auto* pregunta = new QLabel(lista.pregunta, this);
    pregunta->setObjectName(QStringLiteral("PreguntaProblemas"));
    pregunta->setTextFormat(Qt::PlainText);
    pregunta->setWordWrap(true);
    pregunta->setVisible(!lista.pregunta.isEmpty());

    auto* botones = new QDialogButtonBox(this);
    auto* copiar = botones->addButton(QStringLiteral("Copiar"), QDialogButtonBox::ActionRole);
    copiar->setObjectName(QStringLiteral("BotonCopiar"));
    copiar->setAutoDefault(false);
    connect(copiar, &QPushButton::clicked, this, &CajaProblemas::Copiar);
    // Sí is the accept button and No the reject button, so exec() returns Accepted only for Sí.
    // Other types get a single Aceptar that accepts.
    if (lista.tipo == ListaAvisos::Tipo::Pregunta) {
        QPushButton* si = botones->addButton(QDialogButtonBox::Yes);
        si->setText(QStringLiteral("Sí"));
        QPushButton* no = botones->addButton(QDialogButtonBox::No);
        no->setText(QStringLiteral("No"));
        for (QPushButton* b : {si, no})
            b->setAutoDefault(false);
        // A stray Enter answers No.
        no->setDefault(true);
        no->setFocus();
    } else {
        QPushButton* aceptar = botones->addButton(QDialogButtonBox::Ok);
        aceptar->setText(QStringLiteral("Aceptar"));
        aceptar->setDefault(true);
        aceptar->setFocus();
    }
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(icono, 0, Qt::AlignTop);
    auto* derecha = new QVBoxLayout;
    derecha->addWidget(cabecera);
    derecha->addWidget(m_texto, 1);
    derecha->addWidget(pregunta);
    arriba->addLayout(derecha, 1);
    auto* capa = new QVBoxLayout(this);
    capa->addLayout(arriba, 1);
    capa->addWidget(botones);

    // As tall as the list needs, but never beyond what the screen leaves free, title bar included.
    const QScreen* pantalla = padre && padre->screen() ? padre->screen() : QGuiApplication::primaryScreen();
    const QRect libre = pantalla ? pantalla->availableGeometry() : QRect(0, 0, 1024, 700);
    // The width is capped at 640 and leaves 40 pixels free on a narrow screen: a 600-wide screen
    // gives 560.
    const int ancho = std::min(kAnchoPreferido, libre.width() - 40);
    // Measured on a copy: the list's own document is laid out for the width the box has now, not the one it gets.
    const std::unique_ptr<QTextDocument> medida(m_texto->document()->clone());
    medida->setTextWidth(ancho - 120);
    // Example: 700 pixels of free height give a maximum of max(120, 525 − 160) = 365. A list
    // measuring 500 then gets 365, and one measuring 20 gets 20 + 12 = 32, raised to 60.
    const int altoLista = static_cast<int>(medida->size().height()) + 12;
    const int maximoLista = std::max(120, libre.height() * 3 / 4 - 160);
    m_texto->setMinimumHeight(std::clamp(altoLista, 60, maximoLista));
    // sizeHint is read while the raised minimum is in force, so the box opens tall enough for the
    // list.
    resize(ancho, sizeHint().height());
    // Once placed, the user may make it smaller.
    m_texto->setMinimumHeight(60);
}

void CajaProblemas::Copiar() const
{
    // A selection from the start of an entry carries the break before it, which nobody meant to copy.
    const QString seleccion = m_texto->textCursor().selection().toPlainText().trimmed();
    // A selection that is empty or only whitespace copies the whole text instead.
    QApplication::clipboard()->setText(seleccion.isEmpty() ? m_lista.Texto() : seleccion);
}

void CajaProblemas::keyPressEvent(QKeyEvent* e)
{
    // Handles Ctrl+C when the focus is outside the list, such as on a button.
    if (e->matches(QKeySequence::Copy)) {
        Copiar();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool CajaProblemas::eventFilter(QObject* objeto, QEvent* e)
{
    // The list's own copy takes only the selection, and nothing without one.
    if (objeto == m_texto && EsCopiar(e)) {
        Copiar();
        return true;
    }
    return QDialog::eventFilter(objeto, e);
}
