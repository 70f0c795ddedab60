#pragma once
// A FakeEntorno whose messages are real Qt boxes, answered with their OK button as soon as they are up: the box
// takes the focus while it is up and the window gets it back when it closes, as a user meets it. Every call is
// still recorded.

#include "gui/FakeEntorno.h"

class EntornoConCajas : public FakeEntorno
{
public:
    void Avisar(QWidget* padre, const QString& titulo, const QString& texto) override;
    void Informar(QWidget* padre, const QString& titulo, const QString& texto) override;
    void MostrarError(QWidget* padre, const QString& titulo, const QString& texto) override;
    void MostrarMensaje(QWidget* padre, const QString& titulo, const QString& texto) override;
    // The real box, answered with its default button (Aceptar, or No to a question).
    bool MostrarProblemas(QWidget* padre, const ListaAvisos& lista) override;
};
