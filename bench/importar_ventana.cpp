// "Capturar Datos" on the main window, offscreen: the time from the click to the window painted again for import
// files of 1 000, 10 000 and 100 000 lines, beside the time the core alone takes to read and apply the same file.

#include "app/uPrincipal.h"
#include "import/ImportaFactura.h"
#include "invoice/Conversiones.h"
#include "invoice/ui/GridLineas.h"
#include "platform/Entorno.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using Reloj = std::chrono::steady_clock;

// Milliseconds as a double, for the table columns.
double Ms(Reloj::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Answers the open dialog with the file to import; nothing else is asked during an import.
class EntornoBanco final : public Entorno
{
public:
    // The temporary folder becomes the program folder that CarpetaPrograma returns.
    explicit EntornoBanco(const QTemporaryDir& carpeta)
        : m_carpeta(carpeta.path().toStdString())
    { }

    // The path FicheroAbrir returns. main sets it before each CapturarDatos.
    QString fichero;

    // Each import replaces the lines of the one before: yes.
    bool Confirmar(QWidget*, const QString&) override
    {
        return true;
    }
    // Every yes/no question gets no.
    bool PreguntarSiNo(QWidget*, const QString&, const QString&) override
    {
        return false;
    }
    // Warnings, errors and messages go to stderr, so stdout keeps only the table.
    void Avisar(QWidget*, const QString&, const QString& texto) override
    {
        std::fprintf(stderr, "aviso: %s\n", qPrintable(texto));
    }
    void Informar(QWidget*, const QString&, const QString&) override
    { }
    void MostrarError(QWidget*, const QString&, const QString& texto) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(texto));
    }
    void MostrarMensaje(QWidget*, const QString&, const QString& texto) override
    {
        std::fprintf(stderr, "mensaje: %s\n", qPrintable(texto));
    }
    QString FicheroAbrir(QWidget*, const QStringList&, int) override
    {
        return fichero;
    }
    QString FicheroGuardar(QWidget*, const QStringList&, const QString&, const QString&) override
    {
        return {};
    }
    // Prints the list and returns false.
    bool MostrarProblemas(QWidget*, const ListaAvisos& lista) override
    {
        std::fprintf(stderr, "problemas: %s\n", qPrintable(lista.Texto()));
        return false;
    }
    std::optional<QString> PedirTexto(QWidget*, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    // Returns 0 without showing the dialog.
    int Mostrar(QDialog&) override
    {
        return 0;
    }
    // Any signing request is refused with this text.
    signing::Resultado Ejecutar(QWidget*, const signing::Orden&) override
    {
        return {false, "no signer in a benchmark"};
    }
    void AbrirUrl(const QUrl&) override
    { }
    // A fixed date, so every run sees the same day.
    QDate Hoy() const override
    {
        return QDate(2024, 3, 15);
    }
    signing::Instante Ahora() const override
    {
        return std::chrono::system_clock::now();
    }
    std::filesystem::path CarpetaPrograma() const override
    {
        return m_carpeta;
    }
    QStringList ProgramasInstalados() const override
    {
        return {};
    }

private:
    std::filesystem::path m_carpeta;
};

// 3 x 10,50 at 10 % discount and 21 % VAT each line.
std::string Generar(const QTemporaryDir& carpeta, int lineas)
{
    // One file per size, such as F-1000.ini, inside the temporary folder. It is written in binary
    // so the CRLF endings are not altered.
    const std::string ruta = carpeta.filePath(QStringLiteral("F-%1.ini").arg(lineas)).toStdString();
    std::ofstream f(ruta, std::ios::binary);
    f << "[DATOS_GENERALES]\r\nSERIE=B\r\nFACTURA=" << lineas << "\r\nFECHA=15/03/2021\r\nVENCIMIENTO=14/04/2021\r\n"
      << "LINEAS=" << lineas << "\r\n"
      << "[VENDEDOR]\r\nENTIDAD=1234\r\nOFICINA=5678\r\nDC=01\r\nCUENTA=0123456789\r\nPERSONA=J\r\n"
      << "NOMBRE=Talleres Diaz S.L.\r\nNIF=B27000001\r\n"
      << "[COMPRADOR]\r\nPERSONA=J\r\nNOMBRE=Cliente S.A.\r\nNIF=A15000001\r\n[LINEAS]\r\n";
    for (int i = 1; i <= lineas; ++i)
        f << "NOMBRE" << i << "=Servicio de mantenimiento, linea " << i << "\r\nPRECIO" << i << "=10,5\r\nCANTIDAD" << i
          << "=3\r\nDTO" << i << "=10\r\nIVA" << i << "=21\r\n";
    return ruta;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The generated dates are day/month/year.
    qputenv("LC_ALL", "C.UTF-8");
    QApplication app(argc, argv);
    // The folder and the files generated in it are removed when it goes out of scope.
    QTemporaryDir carpeta;
    EntornoBanco entorno(carpeta);
    VentanaPrincipal ventana(entorno);
    ventana.show();
    QApplication::processEvents();

    std::printf("%8s %14s %14s %12s\n", "lineas", "ventana ms", "solo nucleo ms", "total");
    for (const int lineas : {1000, 10000, 100000}) {
        const std::string ruta = Generar(carpeta, lineas);
        entorno.fichero = QString::fromStdString(ruta);

        // The clock covers the click handler and the event processing after it, so repainting the
        // window is part of the time.
        auto t = Reloj::now();
        ventana.CapturarDatos();
        QApplication::processEvents();
        const double enVentana = Ms(Reloj::now() - t);
        // The import must leave exactly lineas rows in the window, or the benchmark stops with
        // status 1.
        if (ventana.Lineas().Memoria().Filas().size() != static_cast<std::size_t>(lineas)) {
            std::fprintf(
                stderr, "the window holds %zu lines, not %d\n", ventana.Lineas().Memoria().Filas().size(), lineas);
            return 1;
        }

        t = Reloj::now();
        importacion::Lectura lectura = importacion::LeerImportacion(ruta, invoice::Hoy());
        invoice::Invoice factura;
        invoice::Memoria memoria;
        // Applies the same file to a fresh invoice and Memoria that nothing observes, so no view
        // and no totals take part in this time.
        importacion::AplicarImportacion(std::move(*lectura.datos), factura, memoria);
        const double nucleo = Ms(Reloj::now() - t);

        // The last column is the text of the window's eTotal field after the import.
        std::printf("%8d %14.1f %14.1f %12s\n", lineas, enVentana, nucleo,
            qPrintable(ventana.findChild<QLineEdit*>(QStringLiteral("eTotal"))->text()));
    }
    return 0;
}
