#include "import/ui/ImportarVentana.h"

#include "import/ImportaFactura.h"
#include "invoice/Conversiones.h"
#include "invoice/Memoria.h"
#include "invoice/ui/GridLineas.h"
#include "invoice/ui/LineasModel.h"
#include "platform/Entorno.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace importacion::ui {

namespace {

std::filesystem::path Ruta(const QString& texto)
{
    return std::filesystem::path(texto.toStdU16String());
}

invoice::Fecha AFecha(const QDate& d)
{
    return invoice::Fecha {std::chrono::year {d.year()}, std::chrono::month {static_cast<unsigned>(d.month())},
        std::chrono::day {static_cast<unsigned>(d.day())}};
}

// The chosen file's folder as the platform writes it, ending in its separator.
QString CarpetaConSeparador(const QFileInfo& fichero)
{
    QString carpeta = QDir::toNativeSeparators(fichero.absolutePath());
    if (!carpeta.endsWith(QDir::separator())) carpeta += QDir::separator();
    return carpeta;
}

} // namespace

QStringList FiltrosImportacion()
{
    return {QStringLiteral("Ficheros Importacion (*.ini)"), QStringLiteral("Facturas Electrónicas sin firmar (*.xml)"),
        QStringLiteral("Todos los archivos (*)")};
}

void CapturarDatos(const VentanaImportacion& v)
{
    v.importando = true;
    const auto alTerminar = qScopeGuard([&v] { v.importando = false; });

    const std::filesystem::path defecto = v.entorno.CarpetaPrograma() / kCarpetaImporta / kFacturaIni;
    std::error_code ec;
    std::filesystem::path fichero;
    QString nombre;
    QString carpeta;
    if (std::filesystem::is_regular_file(defecto, ec)) {
        // The default file comes from another program: the catalogue may be offered while it is imported.
        v.importando = false;
        fichero = defecto;
    } else {
        const QString elegido = v.entorno.FicheroAbrir(v.ventana, FiltrosImportacion(), 1);
        if (elegido.isEmpty()) return;
        fichero = Ruta(elegido);
        const QFileInfo info(elegido);
        nombre = info.completeBaseName();
        carpeta = CarpetaConSeparador(info);
    }

    Lectura lectura = LeerImportacion(fichero, invoice::FormatoFechaRegional(), AFecha(v.entorno.Hoy()));
    if (!lectura.datos) {
        v.entorno.MostrarError(v.ventana, QStringLiteral("Brasvel"), QString::fromStdString(lectura.error));
        return;
    }
    // A price of "12.50" would come in as 0: the file is refused, every such value named.
    if (!lectura.numeros.empty()) {
        v.entorno.MostrarError(
            v.ventana, QStringLiteral("Brasvel"), QString::fromStdString(MensajeNumeros(lectura.numeros)));
        return;
    }
    // Only an import that goes through decides where the next document goes.
    v.nombreFichero = nombre;
    v.rutaDelFichero = carpeta;

    invoice::Invoice factura = v.instantanea();
    invoice::Memoria importadas;
    AplicarImportacion(std::move(*lectura.datos), factura, importadas);
    // Parties, units and the box before the lines: an accepted catalogue replaces the units and the buyer here.
    v.mostrar(factura);

    // The rows come stored from the import; storing them again in the window's table gives the same values and
    // lets the totals follow each one. The grid hears once, at the end.
    std::vector<invoice::InvoiceLine> filas = importadas.SacarFilas();
    v.lineas.Modelo().CambiarEnBloque([&filas](invoice::Memoria& m) {
        m.Vaciar();
        m.Reservar(filas.size());
        for (invoice::InvoiceLine& fila : filas) {
            m.Anadir();
            m.Modificar([&fila](invoice::InvoiceLine& l) { l = std::move(fila); });
            m.Guardar();
        }
    });

    const invoice::BankAccount& c = factura.cuenta;
    v.cuentaCompleta = c.entidad + c.oficina + c.dc + c.cuenta;
}

} // namespace importacion::ui
