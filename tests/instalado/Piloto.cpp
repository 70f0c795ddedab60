// A Qt generic plugin that the installed-tree test loads into the installed program (QT_QPA_GENERIC_PLUGINS): it
// types an issuer's name into the registration dialog, as a user would reach it (Contacto, Datos de Registro), saves,
// closes the dialogs and ends the program. Any step that does not find its window or control ends the program with
// code 3, naming the step.

#include <QAbstractButton>
#include <QApplication>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

[[noreturn]] void Fallar(const char* paso)
{
    std::fprintf(stderr, "piloto: %s\n", paso);
    std::fflush(stderr);
    std::_Exit(3);
}

// Runs `paso` on the window named `nombre` once it is the active modal window (or, for the main window, shown).
void Cuando(const QString& nombre, std::function<void(QWidget&)> paso, int intentos = 200)
{
    QTimer::singleShot(0, [=]() {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr) {
            for (QWidget* arriba : QApplication::topLevelWidgets())
                if (arriba->objectName() == nombre && arriba->isVisible()) w = arriba;
        }
        if (w != nullptr && w->objectName() == nombre)
            paso(*w);
        else if (intentos > 0)
            Cuando(nombre, paso, intentos - 1);
        else
            Fallar(qPrintable(QStringLiteral("no aparece ") + nombre));
    });
}

template <class T>
T& Control(QWidget& ventana, const char* nombre)
{
    T* c = ventana.findChild<T*>(QLatin1String(nombre));
    if (c == nullptr) Fallar(nombre);
    return *c;
}

void Conducir()
{
    const QString nombre = qEnvironmentVariable("PILOTO_NOMBRE", QStringLiteral("Talleres Instalados S.L."));
    Cuando(QStringLiteral("Form2"), [nombre](QWidget& principal) {
        Cuando(QStringLiteral("FormAcercaDe"), [nombre](QWidget& acercaDe) {
            Cuando(QStringLiteral("FormRegistro"), [nombre](QWidget& registro) {
                Control<QLineEdit>(registro, "Edit1").setText(nombre);
                // Saving closes the registration dialog; then About is closed and the program ends.
                Cuando(QStringLiteral("FormAcercaDe"), [](QWidget& d) {
                    // Leaving asks first, as closing the window does: the answer is yes.
                    auto* respuesta = new QTimer(qApp);
                    QObject::connect(respuesta, &QTimer::timeout, [] {
                        if (auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                            for (QAbstractButton* b : caja->buttons())
                                if (caja->buttonRole(b) == QMessageBox::AcceptRole
                                    || caja->buttonRole(b) == QMessageBox::YesRole) {
                                    b->click();
                                    return;
                                }
                    });
                    respuesta->start(10);
                    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                    Control<QAbstractButton>(d, "AdvSmoothButton4").click();
                });
                Control<QAbstractButton>(registro, "AdvSmoothButton1").click();
            });
            Control<QAbstractButton>(acercaDe, "AdvSmoothButton1").click();
        });
        Control<QAbstractButton>(principal, "AdvSmoothButton6").click();
    });
}

} // namespace

class Piloto : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "piloto.json")

public:
    QObject* create(const QString&, const QString&) override
    {
        Conducir();
        return new QObject; // the application keeps it until it ends
    }
};

#include "Piloto.moc"
