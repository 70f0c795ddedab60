#include "import/ui/GenerarVentana.h"

#include "base/ArchivoAtomico.h"
#include "base/Texto.h"
#include "copy/CopiaRegistro.h"
#include "facturae/Comprobacion.h"
#include "import/Emision.h"
#include "import/ImportaFactura.h"
#include "platform/ConversionQt.h"
#include "platform/Entorno.h"
#include "register/Emitidas.h"
#include "signing/Firma.h"
#include "signing/ui/FirmarVentana.h"

#include <chrono>
#include <filesystem>
#include <optional>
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
// no longer be the signature of what lies beside it, and so is the PDF copy that would be replaced with it.
bool ReemplazarSiExiste(QWidget* ventana, Entorno& entorno, const std::filesystem::path& destino)
{
    std::error_code ec;
    const std::filesystem::path pdf = RutaCopia(destino);
    const bool hayPdf = std::filesystem::exists(pdf, ec);
    if (!std::filesystem::exists(destino, ec)) {
        return !hayPdf
            || entorno.Confirmar(
                ventana, QStringLiteral("Ya existe la copia en PDF\n%1\n\n¿Desea reemplazarla?").arg(AQString(pdf)));
    }
    QString texto = QStringLiteral("Ya existe el documento\n%1").arg(AQString(destino));
    const std::filesystem::path firmado = ARuta(QString::fromStdString(signing::RutaSalida(destino.string())));
    if (std::filesystem::exists(firmado, ec))
        texto += QStringLiteral("\ny su copia firmada\n%1,\nque dejaría de corresponderle.").arg(AQString(firmado));
    if (hayPdf) texto += QStringLiteral("\n\nSu copia en PDF\n%1\nse reemplazará también.").arg(AQString(pdf));
    texto += QStringLiteral("\n\n¿Desea reemplazarlo?");
    return entorno.Confirmar(ventana, texto);
}

// The copy a person reads, beside the document; the invoice is issued whatever becomes of it. What to add to the
// final message: where it went, or why it was not made and where to make it again.
QString HacerCopia(registro::RegistroFacturas& reg, const std::string& numSerie, const std::filesystem::path& documento)
{
    const std::filesystem::path ruta = RutaCopia(documento);
    base::ArchivoAtomico archivo(ruta);
    std::string error;
    if (copia::EscribirCopiaDeRegistro(reg, numSerie, archivo, error))
        return QStringLiteral("\ny su copia en PDF en\n%1").arg(AQString(ruta));
    return QStringLiteral("\n\nSu copia en PDF no se ha podido hacer:\n%1.\nPuede hacerla de nuevo desde «Facturas "
                          "emitidas».")
        .arg(QString::fromStdString(std::string(base::SinCola(error))));
}

const QString kPreguntaEntorno = QStringLiteral(
    "Es la primera factura que se emite: el registro de facturas emitidas se crea ahora en\n%1\n\n"
    "Cada factura emitida queda guardada en él con su registro de facturación, que se envía a la Agencia "
    "Tributaria. Un registro sirve para el entorno de producción de la Agencia (facturas reales, con efectos "
    "fiscales) o para su entorno de pruebas (ensayos sin efectos fiscales), y no se puede cambiar después.\n\n"
    "¿Es este registro para el entorno de PRUEBAS?\n\n"
    "Responda No, lo habitual, para facturar de verdad (entorno de producción).");

// The register to issue into; at first use it is made, after asking for which environment. None, with the
// reason shown, when it cannot be opened or made.
std::unique_ptr<registro::RegistroFacturas> AbrirParaEmitir(QWidget* ventana, Entorno& entorno)
{
    const std::filesystem::path ruta = RutaRegistro(entorno);
    std::error_code ec;
    const bool existe = std::filesystem::exists(ruta, ec);
    registro::Entorno destino = registro::Entorno::Produccion;
    if (!existe) {
        if (entorno.PreguntarSiNo(
                ventana, QStringLiteral("Registro de facturas emitidas"), kPreguntaEntorno.arg(AQString(ruta))))
            destino = registro::Entorno::Pruebas;
        // An installed copy's first issue finds no data folder yet.
        std::string error;
        if (ruta.has_parent_path() && !std::filesystem::exists(ruta.parent_path(), ec)
            && !base::CrearCarpeta(ruta.parent_path(), error)) {
            entorno.MostrarError(ventana, kBrasvel, QString::fromStdString(error));
            return nullptr;
        }
    }
    try {
        return registro::RegistroFacturas::Abrir(ruta, !existe, destino);
    } catch (const registro::ErrorRegistro& e) {
        entorno.MostrarError(ventana, kBrasvel, QString::fromUtf8(e.what()));
        return nullptr;
    }
}

void MostrarProblemas(QWidget* ventana, Entorno& entorno, const std::vector<facturae::Problema>& problemas)
{
    ListaAvisos lista;
    lista.cabecera = QStringLiteral("La factura no se ha generado; corrija lo siguiente:");
    for (const std::string& t :
        facturae::ListaAgrupada(problemas, [](const facturae::GrupoProblemas& g) { return facturae::TextoVentana(g); }))
        lista.problemas << QString::fromStdString(t);
    entorno.MostrarProblemas(ventana, lista);
}

} // namespace

std::filesystem::path RutaRegistro(const Entorno& entorno)
{
    return registro::RutaRegistro(entorno.Ubicaciones().datos);
}

std::unique_ptr<registro::RegistroFacturas> AbrirExistente(const Entorno& entorno, std::string& error)
{
    const std::filesystem::path ruta = RutaRegistro(entorno);
    std::error_code ec;
    if (!std::filesystem::exists(ruta, ec)) return nullptr;
    try {
        return registro::RegistroFacturas::Abrir(ruta);
    } catch (const registro::ErrorRegistro& e) {
        error = e.what();
        return nullptr;
    }
}

Generada GenerarFactura(QWidget* ventana, Entorno& entorno, const Generacion& datos)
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
    if (problemas.empty()) problemas = registro::ComprobarEmision(factura, AFecha(entorno.Hoy()));
    if (!problemas.empty()) {
        MostrarProblemas(ventana, entorno, problemas);
        return {};
    }

    // The register is opened before anyone is asked for a file name: a locked one, or one that is no longer
    // there, ends here with nothing issued. So does a number issued before.
    const std::unique_ptr<registro::RegistroFacturas> reg = AbrirParaEmitir(ventana, entorno);
    if (!reg) return {};
    const std::string numSerie = registro::NumSerie(factura);
    try {
        if (const std::optional<registro::Emitida> antes = reg->Buscar(numSerie)) {
            entorno.Avisar(ventana, kBrasvel,
                QStringLiteral("La factura %1 ya se emitió el %2%3.\n\nCambie el número para emitir otra.")
                    .arg(QString::fromStdString(numSerie), AQDate(antes->fecha).toString(QStringLiteral("dd/MM/yyyy")),
                        antes->anulada ? QStringLiteral(" y está anulada") : QString()));
            return {};
        }
    } catch (const registro::ErrorRegistro& e) {
        entorno.MostrarError(ventana, kBrasvel, QString::fromUtf8(e.what()));
        return {};
    }

    std::filesystem::path destino = datos.documentoJunto;
    if (destino.empty()) {
        const QString elegido = entorno.FicheroGuardar(ventana,
            {QStringLiteral("Facturas Electrónicas sin Firmar (*.XML)")}, QStringLiteral("XML"), datos.propuesto);
        if (elegido.isEmpty()) return {};
        destino = ARuta(elegido);
    }
    if (!ReemplazarSiExiste(ventana, entorno, destino)) return {};

    // A folder that is gone or cannot be written is found before the number is issued, which could not be
    // taken back.
    {
        base::ArchivoAtomico prueba(destino);
        if (!prueba.Abrir(error)) {
            entorno.MostrarError(ventana, kBrasvel, QString::fromStdString(std::string(base::SinCola(error))));
            return {};
        }
    }
    base::ArchivoAtomico archivo(destino);
    const ResultadoEmision r = EmitirDocumento(
        factura, *reg, archivo, AFecha(entorno.Hoy()), std::chrono::system_clock::now(), problemas, error);
    Generada hecha;
    if (r.emision) {
        hecha.serie = r.emision->factura.serie;
        hecha.numSerie = r.emision->numSerie;
    }
    if (!r.documentoEscrito) {
        if (!problemas.empty())
            MostrarProblemas(ventana, entorno, problemas);
        else
            entorno.MostrarError(ventana, kBrasvel, QString::fromStdString(std::string(base::SinCola(error))));
        return hecha;
    }

    const QString guardado = AQString(destino);
    hecha.guardado = guardado;
    const QString copia = HacerCopia(*reg, hecha.numSerie, destino);
    if (const std::vector<facturae::Problema> quitados = facturae::CaracteresQuitados(factura); !quitados.empty()) {
        ListaAvisos lista;
        lista.tipo = ListaAvisos::Tipo::Informacion;
        lista.cabecera = QStringLiteral("El documento se ha escrito sin algunos caracteres que no admite:");
        for (const std::string& t : facturae::ListaAgrupada(
                 quitados, [](const facturae::GrupoProblemas& g) { return facturae::TextoVentana(g); }))
            lista.problemas << QString::fromStdString(t);
        entorno.MostrarProblemas(ventana, lista);
    }
    if (entorno.Confirmar(ventana,
            QStringLiteral(
                "La factura %1 se ha emitido y su documento se ha guardado en\n%2%3\n\n¿Desea firmarla ahora?")
                .arg(QString::fromStdString(hecha.numSerie), guardado, copia))) {
        const std::filesystem::path firmado = ARuta(QString::fromStdString(signing::RutaSalida(destino.string())));
        const auto antes = Modificado(firmado);
        signing::ui::FirmarGenerada(ventana, entorno, guardado);
        // The certificate's road says where the signed copy went; the outside signer says nothing when it works.
        const settings::AutoFirmaSettings ajustes = settings::LeerAutoFirma(entorno.Ubicaciones().ajustes);
        if (signing::ViaTrasGenerar(ajustes) != signing::Via::Certificado && Modificado(firmado) > antes)
            entorno.Informar(ventana, QStringLiteral("Factura Electrónica"),
                QStringLiteral("Copia firmada en\n%1").arg(AQString(firmado)));
    }
    return hecha;
}

} // namespace importacion::ui
