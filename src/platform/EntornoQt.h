#pragma once
// The real seam: Qt message boxes and dialogs, QProcess, the desktop's URL handler and the system clock.

#include "platform/Entorno.h"

class EntornoQt final : public Entorno
{
public:
    bool Confirmar(QWidget* padre, const QString& texto) override;
    bool PreguntarSiNo(QWidget* padre, const QString& titulo, const QString& texto) override;
    void Avisar(QWidget* padre, const QString& titulo, const QString& texto) override;
    void Informar(QWidget* padre, const QString& titulo, const QString& texto) override;
    void MostrarError(QWidget* padre, const QString& titulo, const QString& texto) override;
    void MostrarMensaje(QWidget* padre, const QString& titulo, const QString& texto) override;
    QString FicheroAbrir(QWidget* padre, const QStringList& filtros, int indiceFiltro) override;
    QString FicheroGuardar(
        QWidget* padre, const QStringList& filtros, const QString& extensionDefecto, const QString& anterior) override;
    bool MostrarProblemas(QWidget* padre, const ListaAvisos& lista) override;
    std::optional<QString> PedirTexto(QWidget* padre, const QString& titulo, const QString& etiqueta) override;
    int Mostrar(QDialog& dialogo) override;
    signing::Resultado Ejecutar(QWidget* padre, const signing::Orden& orden) override;
    void AbrirUrl(const QUrl& url) override;
    QDate Hoy() const override;
    signing::Instante Ahora() const override;
    std::filesystem::path CarpetaPrograma() const override;
    // Decided once for the run; an installed copy makes its settings and import folders here.
    base::Ubicaciones Ubicaciones() const override;
    QStringList ProgramasInstalados() const override;

private:
    mutable std::optional<base::Ubicaciones> m_ubicaciones;
};
