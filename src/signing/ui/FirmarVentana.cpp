/*
 * Signs an unsigned invoice document either through the outside signer program or through the
 * certificate dialog. FirmarFactura asks the user for a file, checks it and lets the user stop
 * when it has problems. FirmarGenerada skips both steps because its document was just generated.
 * Each of them reads the stored settings, asks its own route function which way to sign, and hands
 * over to FirmarConCertificado or RunAutoFirma. Every message about a signing that did not happen
 * includes SinFirmar's text, so the user knows the input is left as it was.
 */
#include "signing/ui/FirmarVentana.h"

#include "base/Texto.h"
#include "facturae/ComprobacionDocumento.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"
#include "signing/Firma.h"
#include "signing/ui/VentanaFirmaCertificado.h"

#include <QDialog>
#include <QStringList>

#include <chrono>
#include <filesystem>

namespace signing::ui {

namespace {

const QString kBrasvel = QStringLiteral("Brasvel");

// What every message of a signing that did not happen ends with: the document is as it was, and it can be signed
// later.
QString SinFirmar(const std::string& entrada)
{
    return QStringLiteral("La factura %1 queda sin firmar.").arg(QString::fromStdString(entrada));
}
const QString kOtraVez = QStringLiteral(" Puede firmarla cuando quiera con «Firmar Factura».");

// Enough for any document worth signing; beyond them the rest are counted.
constexpr std::size_t kProblemasMostrados = 1000;

// The chosen document is checked first; with problems the user sees them, named as the window names its fields, and
// decides, No being the default.
bool FirmarPeseALosProblemas(QWidget* ventana, Entorno& entorno, const QString& documento)
{
    // ComprobarDocumento lists at most kProblemasMostrados problems in `problemas` but counts
    // every one in `total`; the folder of resources is passed along to it.
    const facturae::ComprobacionDocumento c
        = facturae::ComprobarDocumento(ARuta(documento), entorno.Ubicaciones().recursos, kProblemasMostrados);
    // A document without problems goes ahead with no question asked.
    if (c.total == 0) return true;
    ListaAvisos lista;
    lista.tipo = ListaAvisos::Tipo::Pregunta;
    lista.titulo = QStringLiteral("Factura Electrónica");
    lista.cabecera = QStringLiteral("El documento tiene problemas:");
    for (const std::string& t : facturae::ListaUsuario(c))
        lista.problemas << QString::fromStdString(t);
    // Example: with 1250 problems found and 1000 listed, one more line reads «… y 250 más.».
    if (c.total > c.problemas.size())
        lista.problemas << QStringLiteral("… y %1 más.").arg(static_cast<qulonglong>(c.total - c.problemas.size()));
    lista.pregunta = QStringLiteral("¿Desea firmarlo de todos modos?");
    // A false answer makes FirmarFactura return before any signing starts.
    return entorno.MostrarProblemas(ventana, lista);
}

} // namespace

void RunAutoFirma(QWidget* ventana, Entorno& entorno, const settings::AutoFirmaSettings& ajustes,
    const std::string& entrada, const std::string& salida)
{
    // A copy, so only the command gets the folder resolved against the program's folder, while the
    // settings passed in keep what the user stored.
    settings::AutoFirmaSettings comoSeArranca = ajustes;
    comoSeArranca.rutaPrograma = CarpetaDelFirmador(ajustes.rutaPrograma, entorno.CarpetaPrograma());
    Orden orden = ComponerOrden(comoSeArranca, entrada, salida);
    // The stored limit is read with kEsperaFirmador's count as the fallback and used as seconds;
    // the same number appears in the timeout message.
    const int espera
        = settings::LeerEsperaFirmador(entorno.Ubicaciones().ajustes, static_cast<int>(kEsperaFirmador.count()));
    orden.limite = std::chrono::seconds(espera);
    // Taken before the run so that ComprobarFirma can compare the output file as it was with what
    // the signer leaves behind.
    const MarcaFichero antes = Marcar(ARuta(QString::fromStdString(salida)));
    const Resultado r = entorno.Ejecutar(ventana, orden);
    const QString sinFirmar = SinFirmar(entrada);
    if (!r.iniciado) {
        // The system's words, and the file they are about.
        entorno.MostrarMensaje(ventana, kBrasvel,
            QString::fromStdString(std::string(base::SinCola(r.error))) + QLatin1Char('\n')
                + QString::fromStdString(orden.programa) + QStringLiteral("\n\n") + sinFirmar
                + QStringLiteral(" Compruebe la carpeta y el programa de AutoFirma en «Contacto» → «AutoFirma», o "
                                 "deje la carpeta vacía para firmar con su certificado."));
        return;
    }
    // A stop by the user or by the time limit returns after its own message; only a run that ended
    // by itself reaches the check of its result.
    switch (r.parada) {
    case Resultado::Parada::Cancelada:
        entorno.Informar(ventana, kBrasvel,
            QStringLiteral("Se ha cancelado la firma y se ha detenido AutoFirma.\n\n") + sinFirmar + kOtraVez);
        return;
    case Resultado::Parada::TiempoAgotado:
        entorno.Avisar(ventana, kBrasvel,
            QStringLiteral("AutoFirma no ha terminado en %1 segundos y se ha detenido.\n\n").arg(espera) + sinFirmar
                + QStringLiteral(" Compruebe que AutoFirma funciona y vuelva a firmarla con «Firmar Factura»; si "
                                 "necesita más tiempo, auméntelo en «Contacto» → «AutoFirma»."));
        return;
    case Resultado::Parada::Ninguna:
        break;
    }
    // ComprobarFirma gives a text only when something is wrong; with none, this function ends
    // without any success message.
    if (const auto aviso = ComprobarFirma(r, antes, ARuta(QString::fromStdString(salida))))
        entorno.Avisar(
            ventana, kBrasvel, QString::fromStdString(*aviso) + QStringLiteral("\n\n") + sinFirmar + kOtraVez);
}

void FirmarConCertificado(QWidget* ventana, Entorno& entorno, const std::string& entrada, const std::string& salida)
{
    VentanaFirmaCertificado dialogo(entorno, entrada, salida, ventana);
    // Anything but Accepted, including closing the window, counts as not signed; the dialog
    // accepts only after a signing succeeded.
    if (entorno.Mostrar(dialogo) != QDialog::Accepted) {
        entorno.Informar(ventana, QStringLiteral("Factura Electrónica"),
            QStringLiteral("No se ha firmado.\n\n") + SinFirmar(entrada) + kOtraVez);
        return;
    }
    entorno.Informar(ventana, QStringLiteral("Factura Electrónica"),
        QStringLiteral("Factura firmada en %1").arg(QString::fromStdString(salida)));
}

void FirmarFactura(QWidget* ventana, Entorno& entorno)
{
    const QString elegido = entorno.FicheroAbrir(ventana,
        {QStringLiteral("Ficheros Importación (*.ini)"), QStringLiteral("Facturas Electrónicas sin firmar (*.xml)"),
            QStringLiteral("Todos los archivos (*)")},
        2);
    // An empty path means the file dialog was cancelled, and nothing else happens.
    if (elegido.isEmpty()) return;
    const std::string entrada = elegido.toStdString();
    const std::string salida = RutaSalida(entrada);
    const settings::AutoFirmaSettings ajustes = settings::LeerAutoFirma(entorno.Ubicaciones().ajustes);
    if (!FirmarPeseALosProblemas(ventana, entorno, elegido)) return;
    // This entry point asks ViaFirmarFactura for the route, while FirmarGenerada asks
    // ViaTrasGenerar.
    if (ViaFirmarFactura(ajustes) == Via::Certificado)
        FirmarConCertificado(ventana, entorno, entrada, salida);
    else
        RunAutoFirma(ventana, entorno, ajustes, entrada, salida);
}

// There is no file dialog and no problem check here: the path passed in is signed directly on the
// route the settings give.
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
