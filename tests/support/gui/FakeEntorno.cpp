/*
 * A test double for the program's environment. Every call is appended to `llamadas` with its
 * method name and arguments, and answers are taken in order from queues the test fills. When a
 * queue is empty, a fixed answer is used: false, an empty file name, no text, Rejected, or the "no
 * reply queued" result. Confirmar, PreguntarSiNo and MostrarProblemas for questions share
 * respuestasConfirmar, and both file choosers share respuestasFichero. The date and clock can be
 * fixed through optional fields, and the program folder is a temporary folder created at
 * construction.
 */
#include "FakeEntorno.h"

#include "facturae/ComprobacionDocumento.h"

#include <QDialog>

#include <algorithm>
#include <fstream>

namespace {

// Queues are first in, first out: with {true, false} queued, the answers are true, then false,
// then `siNoHay` for every later call.
template <class T>
T Siguiente(std::deque<T>& cola, T siNoHay)
{
    if (cola.empty()) return siNoHay;
    T r = std::move(cola.front());
    cola.pop_front();
    return r;
}

} // namespace

FakeEntorno::FakeEntorno()
{
    // A missing temporary folder ends the whole test program, not just the current test.
    if (!m_carpeta.isValid()) qFatal("no temporary folder");
}

bool FakeEntorno::Confirmar(QWidget*, const QString& texto)
{
    llamadas.push_back({QStringLiteral("Confirmar"), {}, texto, {}, 0, {}, {}});
    return Siguiente(respuestasConfirmar, false);
}

bool FakeEntorno::PreguntarSiNo(QWidget*, const QString& titulo, const QString& texto)
{
    llamadas.push_back({QStringLiteral("PreguntarSiNo"), titulo, texto, {}, 0, {}, {}});
    return Siguiente(respuestasConfirmar, false);
}

void FakeEntorno::Avisar(QWidget*, const QString& titulo, const QString& texto)
{
    llamadas.push_back({QStringLiteral("Avisar"), titulo, texto, {}, 0, {}, {}});
}

void FakeEntorno::Informar(QWidget*, const QString& titulo, const QString& texto)
{
    llamadas.push_back({QStringLiteral("Informar"), titulo, texto, {}, 0, {}, {}});
}

void FakeEntorno::MostrarError(QWidget*, const QString& titulo, const QString& texto)
{
    llamadas.push_back({QStringLiteral("MostrarError"), titulo, texto, {}, 0, {}, {}});
}

void FakeEntorno::MostrarMensaje(QWidget*, const QString& titulo, const QString& texto)
{
    llamadas.push_back({QStringLiteral("MostrarMensaje"), titulo, texto, {}, 0, {}, {}});
}

QString FakeEntorno::FicheroAbrir(QWidget*, const QStringList& filtros, int indiceFiltro)
{
    llamadas.push_back({QStringLiteral("FicheroAbrir"), {}, {}, filtros, indiceFiltro, {}, {}});
    return Siguiente(respuestasFichero, QString());
}

QString FakeEntorno::FicheroGuardar(
    QWidget*, const QStringList& filtros, const QString& extensionDefecto, const QString& anterior)
{
    llamadas.push_back({QStringLiteral("FicheroGuardar"), {}, {}, filtros, 0, extensionDefecto, anterior});
    return Siguiente(respuestasFichero, QString());
}

bool FakeEntorno::MostrarProblemas(QWidget*, const ListaAvisos& lista)
{
    llamadas.push_back({QStringLiteral("MostrarProblemas"), lista.titulo, lista.Texto(), {}, 0, {}, {}});
    listas.push_back(lista);
    // A list that is not a question returns false without taking an answer from the queue.
    return lista.tipo == ListaAvisos::Tipo::Pregunta && Siguiente(respuestasConfirmar, false);
}

std::optional<QString> FakeEntorno::PedirTexto(QWidget*, const QString& titulo, const QString& etiqueta)
{
    llamadas.push_back({QStringLiteral("PedirTexto"), titulo, etiqueta, {}, 0, {}, {}});
    return Siguiente(respuestasTexto, std::optional<QString>());
}

int FakeEntorno::Mostrar(QDialog& dialogo)
{
    llamadas.push_back({QStringLiteral("Mostrar"), dialogo.windowTitle(), dialogo.objectName(), {}, 0, {}, {}});
    // A queued function receives the dialog, can fill it in and returns its result code. Without
    // one, the dialog counts as rejected.
    std::function<int(QDialog&)> respuesta = Siguiente(respuestasDialogo, std::function<int(QDialog&)>());
    if (!respuesta) return QDialog::Rejected;
    return respuesta(dialogo);
}

signing::Resultado FakeEntorno::Ejecutar(QWidget*, const signing::Orden& orden)
{
    llamadas.push_back({QStringLiteral("Ejecutar"), {}, QString::fromStdString(orden.programa), {}, 0, {}, {}});
    ordenes.push_back(orden);
    // With nothing queued, the result carries the text "no reply queued" and does not count as
    // started, so no signed file is written.
    const signing::Resultado r = Siguiente(respuestasEjecutar, signing::Resultado {false, "no reply queued"});
    // A signer that ran and ended well leaves its signed file, as the real one does.
    if (r.iniciado && r.terminoBien && r.codigoSalida == 0) {
        // The signed file is written to the argument after "-o", but only when "-o" is not the
        // last argument.
        const auto o = std::find(orden.argumentos.begin(), orden.argumentos.end(), "-o");
        if (o != orden.argumentos.end() && o + 1 != orden.argumentos.end())
            std::ofstream(std::filesystem::path(*(o + 1)), std::ios::binary) << "FIRMADO";
    }
    return r;
}

void FakeEntorno::AbrirUrl(const QUrl& url)
{
    llamadas.push_back({QStringLiteral("AbrirUrl"), {}, url.toString(), {}, 0, {}, {}});
    urls.push_back(url);
}

QDate FakeEntorno::Hoy() const
{
    // Without a fixed date, the real current date is used.
    return hoyFijo.value_or(QDate::currentDate());
}

signing::Instante FakeEntorno::Ahora() const
{
    return ahoraFijo.value_or(std::chrono::system_clock::now());
}

std::filesystem::path FakeEntorno::CarpetaPrograma() const
{
    // Converting through UTF-16 keeps non-ASCII characters in the temporary path.
    return std::filesystem::path(m_carpeta.path().toStdU16String());
}

QStringList FakeEntorno::ProgramasInstalados() const
{
    return programas;
}

void FakeEntorno::Escribir(const std::string& nombre, const std::string& contenido) const
{
    // The file is replaced if it already exists. Subfolders are not created, and a failed write
    // ends the program.
    std::ofstream f(CarpetaPrograma() / nombre, std::ios::binary | std::ios::trunc);
    f.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
    if (!f) qFatal("cannot write %s", nombre.c_str());
}

void FakeEntorno::InstalarEsquemas() const
{
    // Copies both schema files from BRASVEL_BIN into the program folder, overwriting any copies
    // already there. A missing source file makes copy_file throw.
    const QByteArray bin = qgetenv("BRASVEL_BIN");
    if (bin.isEmpty()) qFatal("BRASVEL_BIN not set");
    for (const std::string_view nombre : {facturae::kEsquemaFacturae, facturae::kEsquemaFirma})
        std::filesystem::copy_file(std::filesystem::path(bin.toStdString()) / nombre, CarpetaPrograma() / nombre,
            std::filesystem::copy_options::overwrite_existing);
}

// Keeps the matching calls in the order they were made.
std::vector<LlamadaEntorno> FakeEntorno::De(const QString& metodo) const
{
    std::vector<LlamadaEntorno> r;
    for (const LlamadaEntorno& l : llamadas)
        if (l.metodo == metodo) r.push_back(l);
    return r;
}
