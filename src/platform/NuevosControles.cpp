/*
 * Builds controls that carry an object name and an accessible name, and puts program-set text into
 * line edits.
 */
#include "platform/NuevosControles.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

QLineEdit* NuevoEdit(QWidget* padre, const QString& nombre, const QString& accesible)
{
    return NuevoControl<QLineEdit>(padre, nombre, accesible);
}

void PonerTexto(QLineEdit* campo, const QString& texto)
{
    // setText leaves the cursor at the end of the text; moving it to 0 shows the start of a long
    // value. A focused field keeps its cursor where the user has it.
    campo->setText(texto);
    if (!campo->hasFocus()) campo->setCursorPosition(0);
}

QLabel* NuevaEtiqueta(QWidget* padre, const QString& nombre, const QString& texto, QWidget* companero)
{
    auto* l = new QLabel(texto, padre);
    l->setObjectName(nombre);
    if (companero) l->setBuddy(companero);
    return l;
}

QRadioButton* NuevaRadio(QWidget* padre, const QString& nombre, const QString& texto, const QString& accesible)
{
    auto* r = new QRadioButton(texto, padre);
    r->setObjectName(nombre);
    r->setAccessibleName(accesible);
    return r;
}

QToolButton* NuevoBoton(QWidget* padre, const QString& nombre, const QString& ayuda, const QIcon& icono, QSize tamano,
    QSize tamanoIcono, const QString& accesible)
{
    auto* b = new QToolButton(padre);
    b->setObjectName(nombre);
    b->setToolTip(ayuda);
    // An empty tooltip falls back to `accesible` for the accessible name.
    b->setAccessibleName(ayuda.isEmpty() ? accesible : ayuda);
    b->setIcon(icono);
    b->setIconSize(tamanoIcono);
    b->setFixedSize(tamano);
    b->setAutoRaise(true);
    // StrongFocus lets Tab reach the button; with autoRaise it looks flat until hovered.
    b->setFocusPolicy(Qt::StrongFocus);
    return b;
}
