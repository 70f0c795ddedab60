#include "import/ui/GenerarVentana.h"

#include "base/Texto.h"
#include "facturae/Comprobacion.h"
#include "import/ImportaFactura.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"
#include "signing/Firma.h"
#include "signing/ui/FirmarVentana.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace importacion::ui {

namespace {

const QString kBrasvel = QStringLiteral("Brasvel");

std::filesystem::file_time_type Modificado(const std::filesystem::path& ruta)
{
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(ruta, ec);
    return ec ? std::filesystem::file_time_type::min() : t;
}

// An existing document is replaced only when the user says so; its signed copy, if any, is named too, since it would
// no longer be the signature of what lies beside it.
bool ReemplazarSiExiste(QWidget* ventana, Entorno& entorno, const std::filesystem::path& destino)
{
    std::error_code ec;
    if (!std::filesystem::exists(destino, ec)) return true;
    QString texto = QStringLiteral("Ya existe el documento\n%1").arg(AQString(destino));
    const std::filesystem::path firmado = ARuta(QString::fromStdString(signing::RutaSalida(destino.string())));
    if (std::filesystem::exists(firmado, ec))
        texto += QStringLiteral("\ny su copia firmada\n%1,\nque dejaría de corresponderle.").arg(AQString(firmado));
    texto += QStringLiteral("\n\n¿Desea reemplazarlo?");
    return entorno.Confirmar(ventana, texto);
}

} // namespace

QString GenerarFactura(QWidget* ventana, Entorno& entorno, const Generacion& datos)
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

    std::filesystem::path destino = datos.documentoJunto;
    if (destino.empty()) {
        const QString elegido = entorno.FicheroGuardar(ventana,
            {QStringLiteral("Facturas Electronicas sin Firmar (*.XML)")}, QStringLiteral("XML"), datos.propuesto);
        if (elegido.isEmpty()) return {};
        destino = ARuta(elegido);
    }
    if (!ReemplazarSiExiste(ventana, entorno, destino)) return {};

    if (!GenerarDocumento(factura, destino, problemas, error)) {
        if (!problemas.empty())
            entorno.Avisar(ventana, kBrasvel, QString::fromStdString(facturae::MensajeVentana(problemas)));
        else
            entorno.MostrarError(ventana, kBrasvel, QString::fromStdString(std::string(base::SinCola(error))));
        return {};
    }

    const QString guardado = AQString(destino);
    if (entorno.Confirmar(
            ventana, QStringLiteral("La factura se ha guardado en\n%1\n\n¿Desea firmarla ahora?").arg(guardado))) {
        const std::filesystem::path firmado = ARuta(QString::fromStdString(signing::RutaSalida(destino.string())));
        const auto antes = Modificado(firmado);
        signing::ui::FirmarGenerada(ventana, entorno, guardado);
        // The certificate's road says where the signed copy went; the outside signer says nothing when it works.
        const settings::AutoFirmaSettings ajustes = settings::LeerAutoFirma(entorno.Ubicaciones().ajustes);
        if (signing::ViaTrasGenerar(ajustes) != signing::Via::Certificado && Modificado(firmado) > antes)
            entorno.Informar(ventana, QStringLiteral("Factura Electrónica"),
                QStringLiteral("Copia firmada en\n%1").arg(AQString(firmado)));
    }
    return guardado;
}

} // namespace importacion::ui
