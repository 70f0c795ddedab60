#pragma once
// Sending the register's billing records while the windows run: rounds on a thread of their own (at start, after
// each issue, correction or cancellation, hourly, and again after a failure), each with its own connection to the
// register; the certificate's password asked once per run, the key kept in memory only; what waits and what the
// agency last answered said in a line for the main window's status bar. Nothing here touches a widget from the
// sending thread: results come back as queued calls.

#include "agency/Cola.h"

#include <QDialog>
#include <QObject>
#include <QString>
#include <QTime>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class Entorno;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace signing {
class Credencial;
class Secreto;
} // namespace signing

namespace agencia {
class EnvioEnSegundoPlano;
}

// The certificate and its password for sending. The file offered is the one signing uses; another one chosen here
// is remembered in the same place. `probar` opens the file with the password: an error keeps the dialog open.
class DialogoClaveEnvio : public QDialog
{
    Q_OBJECT
public:
    using Probar = std::function<std::optional<std::string>(const std::string& certificado, const signing::Secreto&)>;
    DialogoClaveEnvio(Entorno& entorno, const std::string& certificado, long long pendientes, Probar probar,
        QWidget* padre = nullptr);

private:
    void Elegir();
    void Enviar();

    Entorno& m_entorno;
    Probar m_probar;
    QLineEdit* m_certificado = nullptr;
    QLineEdit* m_clave = nullptr;
};

class EnvioVentana : public QObject
{
    Q_OBJECT
public:
    // `ventana` is the parent of the dialogs.
    EnvioVentana(Entorno& entorno, QWidget* ventana);
    ~EnvioVentana() override;

    // A server of our own and an authority to trust besides the system's, instead of the agency's (tests only).
    void Dirigir(std::string direccion, std::filesystem::path ca);

    // The status line: what waits to be sent, the last answer, what is being done or what is in the way. Empty
    // while there is no register.
    const QString& Texto() const
    {
        return m_texto;
    }
    // Whether the user's "Enviar ahora" has something to do.
    bool PuedeEnviar() const;

public Q_SLOTS:
    // Something may wait to be sent (the program started, an invoice was issued, a record was added): counted,
    // and sent in the background; the password is asked the first time it is needed.
    void Revisar();
    // The user asks: the password asked again if it was not given, a queue the agency stopped runs again.
    void EnviarAhora();

Q_SIGNALS:
    void textoCambiado(const QString& texto);
    // Answers were stored in the register.
    void respuestasGuardadas();

private:
    // The credential, asking for it when `preguntar`; false when there is none.
    bool TenerCredencial(bool preguntar);
    void Arrancar();
    void Terminada(const agencia::ResultadoEnvio& r);
    void Avance(const QString& texto);
    // Reads what waits and whether the queue is stopped; false when there is no register.
    bool Contar();
    void Componer();

    Entorno& m_entorno;
    QWidget* m_ventana;
    const std::filesystem::path m_ruta;

    // Read by the sending thread at the start of each round.
    std::mutex m_mutex;
    std::shared_ptr<const signing::Credencial> m_credencial;
    std::string m_direccion;
    std::filesystem::path m_ca;

    bool m_hayRegistro = false;
    long long m_pendientes = 0;
    std::string m_detenida; // the agency's words when it stopped the queue
    bool m_rehusada = false; // the user did not give the password this run
    bool m_preguntando = false;
    QString m_avance; // what the round under way is doing
    QString m_problema; // why records still wait
    QString m_errorRegistro; // why the register could not be read
    struct Ultimo
    {
        QTime hora;
        std::size_t correctos = 0, conErrores = 0, incorrectos = 0;
    };
    std::optional<Ultimo> m_ultimo;
    QString m_texto;
    QTimer m_cadaHora;
    std::unique_ptr<agencia::EnvioEnSegundoPlano> m_hilo;
};
