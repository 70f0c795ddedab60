#pragma once
// The seam between the windows and everything modal or external: message boxes, file dialogs, the input
// box, starting the signer, opening a URL, today's date and the executable's folder. Windows receive an
// Entorno in their constructor; tests pass a fake that records every call and answers it.

#include "base/Ubicaciones.h"
#include "platform/CajaProblemas.h"
#include "signing/Certificado.h"
#include "signing/Firma.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

class Entorno
{
public:
    virtual ~Entorno() = default;

    // "¿Desea …": OK and Cancel, question icon, Cancel the default. True for OK.
    virtual bool Confirmar(QWidget* padre, const QString& texto) = 0;
    // Sí and No, warning icon, No the default (Enter or Escape answer No). True for Sí.
    virtual bool PreguntarSiNo(QWidget* padre, const QString& titulo, const QString& texto) = 0;
    // Warning icon, single OK button.
    virtual void Avisar(QWidget* padre, const QString& titulo, const QString& texto) = 0;
    // Information icon, single OK button.
    virtual void Informar(QWidget* padre, const QString& titulo, const QString& texto) = 0;
    // Error icon, single OK button.
    virtual void MostrarError(QWidget* padre, const QString& titulo, const QString& texto) = 0;
    // The plain message box: no icon, single OK button.
    virtual void MostrarMensaje(QWidget* padre, const QString& titulo, const QString& texto) = 0;
    // Open dialog with Qt-style filters ("Ficheros Importación (*.ini)"), `indiceFiltro` from 1 selected.
    // Empty text when cancelled.
    virtual QString FicheroAbrir(QWidget* padre, const QStringList& filtros, int indiceFiltro) = 0;
    // Save dialog; `anterior` is the name offered again. Empty text when cancelled.
    virtual QString FicheroGuardar(
        QWidget* padre, const QStringList& filtros, const QString& extensionDefecto, const QString& anterior)
        = 0;
    // A list of problems in the program's one box for them (CajaProblemas). True only when a question is asked
    // and answered Sí.
    virtual bool MostrarProblemas(QWidget* padre, const ListaAvisos& lista) = 0;
    // Input box with OK and Cancel; nullopt for Cancel.
    virtual std::optional<QString> PedirTexto(QWidget* padre, const QString& titulo, const QString& etiqueta) = 0;
    // Shows one of the program's dialogs modally and returns its result (QDialog::Accepted or Rejected).
    virtual int Mostrar(QDialog& dialogo) = 0;
    // Starts the signer with no standard input and waits for it to end, keeping `padre` painted without taking
    // input. A failed start gives the system's description of the error alone.
    virtual signing::Resultado Ejecutar(QWidget* padre, const signing::Orden& orden) = 0;
    virtual void AbrirUrl(const QUrl& url) = 0;
    virtual QDate Hoy() const = 0;
    // The present moment, for a certificate's validity and the signing time.
    virtual signing::Instante Ahora() const = 0;
    // Folder of the executable: a relative signer folder is taken from there.
    virtual std::filesystem::path CarpetaPrograma() const = 0;
    // Where the settings, the import file, the register and the schemas are. By default all in CarpetaPrograma(),
    // as a portable copy keeps them.
    virtual base::Ubicaciones Ubicaciones() const
    {
        return base::UbicacionesPortatiles(CarpetaPrograma());
    }
    // Display names of installed programs that carry an uninstall command (or, on Linux, an Exec line).
    virtual QStringList ProgramasInstalados() const = 0;
};
