#include "import/ui/GenerarVentana.h"

#include "base/Texto.h"
#include "facturae/Comprobacion.h"
#include "import/ImportaFactura.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"
#include "signing/ui/FirmarVentana.h"

#include <string>
#include <vector>

namespace importacion::ui {

namespace {

const QString kBrasvel = QStringLiteral("Brasvel");

} // namespace

QString GenerarFactura(QWidget* ventana, Entorno& entorno, const Generacion& datos, const QString& ultimaRuta)
{
    if (SinDatosBancarios(datos.cuenta)) {
        entorno.Avisar(ventana, kBrasvel, QString::fromUtf8(kMensajeDatosBancarios));
        return {};
    }
    const invoice::Invoice factura = datos.instantanea();
    // The invoice is checked before anyone is asked for a file name: a rate that is not a number, or anything
    // the schema or the portal would refuse, ends here.
    std::string error;
    std::vector<facturae::Problema> problemas = ComprobarDocumento(factura, error);
    if (!error.empty()) {
        entorno.MostrarError(ventana, kBrasvel, QString::fromStdString(error));
        return {};
    }
    if (!problemas.empty()) {
        entorno.Avisar(ventana, kBrasvel, QString::fromStdString(facturae::MensajeVentana(problemas)));
        return {};
    }

    const bool junto = !datos.documentoJunto.empty();
    std::filesystem::path destino = datos.documentoJunto;
    QString elegido;
    if (!junto) {
        elegido = entorno.FicheroGuardar(
            ventana, {QStringLiteral("Facturas Electronicas sin Firmar (*.XML)")}, QStringLiteral("XML"), ultimaRuta);
        if (elegido.isEmpty()) return {};
        destino = ARuta(elegido);
    }

    if (!GenerarDocumento(factura, destino, problemas, error)) {
        if (!problemas.empty())
            entorno.Avisar(ventana, kBrasvel, QString::fromStdString(facturae::MensajeVentana(problemas)));
        else
            entorno.MostrarError(ventana, kBrasvel, QString::fromStdString(std::string(base::SinCola(error))));
        return elegido;
    }
    if (!junto) signing::ui::FirmarGenerada(ventana, entorno, elegido);
    return elegido;
}

} // namespace importacion::ui
