#pragma once
// Small makers of named controls: every control gets its objectName, for tests, and an accessible name, for
// screen readers.

#include <QIcon>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;

// Any control whose constructor takes just its parent.
template <class Control>
Control* NuevoControl(QWidget* padre, const QString& nombre, const QString& accesible)
{
    auto* c = new Control(padre);
    c->setObjectName(nombre);
    c->setAccessibleName(accesible);
    return c;
}

QLineEdit* NuevoEdit(QWidget* padre, const QString& nombre, const QString& accesible);
// Text the program puts into a field (from the settings, an import, the catalogue): shown from its start, as a
// long name is read, unless the user is typing in that field.
void PonerTexto(QLineEdit* campo, const QString& texto);
// The label speaks for `companero` (its buddy), which may be null.
QLabel* NuevaEtiqueta(QWidget* padre, const QString& nombre, const QString& texto, QWidget* companero);
QRadioButton* NuevaRadio(QWidget* padre, const QString& nombre, const QString& texto, const QString& accesible);
// An image button without caption; its tooltip, when given, is also its accessible name. A button without one
// is named by `accesible`.
QToolButton* NuevoBoton(QWidget* padre, const QString& nombre, const QString& ayuda, const QIcon& icono, QSize tamano,
    QSize tamanoIcono, const QString& accesible = QString());
