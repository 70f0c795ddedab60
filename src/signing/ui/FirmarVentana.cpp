#include "signing/ui/FirmarVentana.h"

#include "base/Texto.h"
#include "facturae/ComprobacionDocumento.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"
#include "signing/Firma.h"
#include "signing/ui/VentanaFirmaCertificado.h"

#include <QDialog>
#include <QStringList>

#include <filesystem>

namespace signing::ui {

namespace {

const QString kBrasvel = QStringLiteral("Brasvel");

// A long list of problems would make a box taller than the screen; the first ones say enough.
constexpr std::size_t kProblemasMostrados = 20;

// The chosen document is checked first; with problems the user sees them and decides, No being the default.
bool FirmarPeseALosProblemas(QWidget* ventana, Entorno& entorno, const QString& documento)
{
    const facturae::ComprobacionDocumento c
        = facturae::ComprobarDocumento(ARuta(documento), entorno.Ubicaciones().recursos, kProblemasMostrados);
    if (c.total == 0) return true;
    QString texto = QStringLiteral("El documento tiene problemas:\n\n");
    for (const facturae::ProblemaDocumento& p : c.problemas) {
        if (p.linea > 0) texto += QStringLiteral("Línea %1: ").arg(p.linea);
        texto += QString::fromStdString(p.mensaje) + u'\n';
    }
    if (c.total > c.problemas.size())
        texto += QStringLiteral("… y %1 más.\n").arg(static_cast<qulonglong>(c.total - c.problemas.size()));
    texto += QStringLiteral("\n¿Desea firmarlo de todos modos?");
    return entorno.PreguntarSiNo(ventana, QStringLiteral("Factura Electrónica"), texto);
}

} // namespace

void RunAutoFirma(QWidget* ventana, Entorno& entorno, const settings::AutoFirmaSettings& ajustes,
    const std::string& entrada, const std::string& salida)
{
    settings::AutoFirmaSettings comoSeArranca = ajustes;
    comoSeArranca.rutaPrograma = CarpetaDelFirmador(ajustes.rutaPrograma, entorno.CarpetaPrograma());
    const Orden orden = ComponerOrden(comoSeArranca, entrada, salida);
    const MarcaFichero antes = Marcar(ARuta(QString::fromStdString(salida)));
    const Resultado r = entorno.Ejecutar(ventana, orden);
    if (!r.iniciado) {
        // The system's words, and the file they are about.
        entorno.MostrarMensaje(ventana, kBrasvel,
            QString::fromStdString(std::string(base::SinCola(r.error))) + QLatin1Char('\n')
                + QString::fromStdString(orden.programa));
        return;
    }
    if (const auto aviso = ComprobarFirma(r, antes, ARuta(QString::fromStdString(salida))))
        entorno.Avisar(ventana, kBrasvel, QString::fromStdString(*aviso));
}

void FirmarConCertificado(QWidget* ventana, Entorno& entorno, const std::string& entrada, const std::string& salida)
{
    VentanaFirmaCertificado dialogo(entorno, entrada, salida, ventana);
    if (entorno.Mostrar(dialogo) != QDialog::Accepted) return;
    entorno.Informar(ventana, QStringLiteral("Factura Electrónica"),
        QStringLiteral("Factura firmada en %1").arg(QString::fromStdString(salida)));
}

void FirmarFactura(QWidget* ventana, Entorno& entorno)
{
    const QString elegido = entorno.FicheroAbrir(ventana,
        {QStringLiteral("Ficheros Importacion (*.ini)"), QStringLiteral("Facturas Electrónicas sin firmar (*.xml)"),
            QStringLiteral("Todos los archivos (*)")},
        2);
    if (elegido.isEmpty()) return;
    const std::string entrada = elegido.toStdString();
    const std::string salida = RutaSalida(entrada);
    const settings::AutoFirmaSettings ajustes = settings::LeerAutoFirma(entorno.Ubicaciones().ajustes);
    if (!FirmarPeseALosProblemas(ventana, entorno, elegido)) return;
    if (ViaFirmarFactura(ajustes) == Via::Certificado)
        FirmarConCertificado(ventana, entorno, entrada, salida);
    else
        RunAutoFirma(ventana, entorno, ajustes, entrada, salida);
}

void FirmarGenerada(QWidget* ventana, Entorno& entorno, const QString& entrada)
{
    const std::string ruta = entrada.toStdString();
    const std::string salida = RutaSalida(ruta);
    const settings::AutoFirmaSettings ajustes = settings::LeerAutoFirma(entorno.Ubicaciones().ajustes);
    if (ViaTrasGenerar(ajustes) == Via::Certificado)
        FirmarConCertificado(ventana, entorno, ruta, salida);
    else
        RunAutoFirma(ventana, entorno, ajustes, ruta, salida);
}

} // namespace signing::ui
