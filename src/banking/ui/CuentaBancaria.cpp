#include "banking/ui/CuentaBancaria.h"

#include "banking/Banking.h"
#include "platform/Entorno.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>

namespace {

class FiltroFoco final : public QObject
{
public:
    FiltroFoco(QWidget* control, std::function<void()> accion)
        : QObject(control)
        , m_accion(std::move(accion))
    { }

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn) {
            const Qt::FocusReason razon = static_cast<QFocusEvent*>(e)->reason();
            if (razon != Qt::ActiveWindowFocusReason && razon != Qt::PopupFocusReason) m_accion();
        }
        return false;
    }

private:
    std::function<void()> m_accion;
};

std::string S(const QLineEdit* e)
{
    return e->text().toStdString();
}

} // namespace

bool DerivarIban(Entorno& entorno, QWidget* padre, const CamposCuenta& c)
{
    if (c.dc->text().isEmpty()) {
        try {
            const int dc = banking::CalcularDC(S(c.entidad) + S(c.oficina), S(c.cuenta));
            c.dc->setText(QStringLiteral("%1").arg(dc, 2, 10, QLatin1Char('0')));
        } catch (const banking::ErrorConversion& error) {
            entorno.MostrarError(padre, QStringLiteral("Brasvel"), QString::fromStdString(error.what()));
            return false;
        }
    }
    const invoice::BankAccount cuenta {S(c.entidad), S(c.oficina), S(c.dc), S(c.cuenta), {}};
    c.iban->setText(QString::fromStdString(banking::IbanDeCuenta(cuenta)));
    return true;
}

void AlRecibirFoco(QWidget* control, std::function<void()> accion)
{
    control->installEventFilter(new FiltroFoco(control, std::move(accion)));
}
