/*
 * Each override first records the call through FakeEntorno and then starts a zero-interval timer.
 * It then shows the real box through EntornoQt, whose modal loop lets the timer fire and press the
 * button. Last, it makes the parent's window active again. The timer has to be started before the
 * box is shown, because showing it blocks until the box closes.
 */
#include "gui/EntornoConCajas.h"

#include "platform/EntornoQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Presses OK on the first message box that comes up modally.
void AceptarLaCaja()
{
    // The timer is parented to qApp so it outlives this function. With interval 0 it fires on each
    // pass of the event loop, and ticks before the box is visible do nothing. After its one click
    // it stops and deletes itself.
    auto* vigilante = new QTimer(qApp);
    vigilante->setInterval(0);
    QObject::connect(vigilante, &QTimer::timeout, vigilante, [vigilante] {
        auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caja || !caja->isVisible()) return;
        vigilante->stop();
        vigilante->deleteLater();
        caja->button(QMessageBox::Ok)->click();
    });
    vigilante->start();
}

void PulsarElDefecto()
{
    auto* vigilante = new QTimer(qApp);
    vigilante->setInterval(0);
    QObject::connect(vigilante, &QTimer::timeout, vigilante, [vigilante] {
        auto* caja = qobject_cast<CajaProblemas*>(QApplication::activeModalWidget());
        if (!caja || !caja->isVisible()) return;
        vigilante->stop();
        vigilante->deleteLater();
        // Clicks each button marked as default in the box.
        for (QPushButton* b : caja->findChildren<QPushButton*>())
            if (b->isDefault()) b->click();
    });
    vigilante->start();
}

// When a box closes, the window manager makes the window under it active again, and Qt gives the focus back to
// the control that last had it there; the offscreen platform has no window manager to do it.
void Reactivar(QWidget* padre)
{
    if (!padre) return;
    QWidget* ventana = padre->window();
    ventana->activateWindow();
    // This only warns, but a test that called FallarConAvisos fails on the warning.
    if (!QTest::qWaitForWindowActive(ventana)) qWarning("the window did not become active again");
}

} // namespace

void EntornoConCajas::Avisar(QWidget* padre, const QString& titulo, const QString& texto)
{
    FakeEntorno::Avisar(padre, titulo, texto);
    AceptarLaCaja();
    EntornoQt().Avisar(padre, titulo, texto);
    Reactivar(padre);
}

void EntornoConCajas::Informar(QWidget* padre, const QString& titulo, const QString& texto)
{
    FakeEntorno::Informar(padre, titulo, texto);
    AceptarLaCaja();
    EntornoQt().Informar(padre, titulo, texto);
    Reactivar(padre);
}

void EntornoConCajas::MostrarError(QWidget* padre, const QString& titulo, const QString& texto)
{
    FakeEntorno::MostrarError(padre, titulo, texto);
    AceptarLaCaja();
    EntornoQt().MostrarError(padre, titulo, texto);
    Reactivar(padre);
}

void EntornoConCajas::MostrarMensaje(QWidget* padre, const QString& titulo, const QString& texto)
{
    FakeEntorno::MostrarMensaje(padre, titulo, texto);
    AceptarLaCaja();
    EntornoQt().MostrarMensaje(padre, titulo, texto);
    Reactivar(padre);
}

bool EntornoConCajas::MostrarProblemas(QWidget* padre, const ListaAvisos& lista)
{
    FakeEntorno::MostrarProblemas(padre, lista);
    PulsarElDefecto();
    // The answer is whatever the real box returns once its default button has been pressed.
    const bool si = EntornoQt().MostrarProblemas(padre, lista);
    Reactivar(padre);
    return si;
}
