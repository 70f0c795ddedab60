#pragma once
// The outside signer's settings: where it is installed, which program file to start, and the command and format
// it gets. When no folder is stored yet, opening looks for an installed signer and says what it found.

#include <QDialog>

#include <string>

class Entorno;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTextEdit;
class QToolButton;

class VentanaAjustesFirmador : public QDialog
{
    Q_OBJECT
public:
    explicit VentanaAjustesFirmador(Entorno& entorno, QWidget* padre = nullptr);
    ~VentanaAjustesFirmador() override;

public Q_SLOTS:
    void LeerAjustes();
    void Guardar();
    void ElegirPrograma();
    void Cerrar();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Appends the display names of the installed programs, sorted.
    void ListarProgramasInstalados(QListWidget* lista);
    // Which way signing goes with the folder as it stands in the field.
    void MostrarVia();

    Entorno& m_entorno;
    bool m_mostrado = false;
    std::string m_certificado; // the remembered certificate file, read on opening
    int m_esperaLeida = 0; // the time limit as read on opening: written back only when changed

    QLineEdit* m_editCarpeta = nullptr;
    QLineEdit* m_editPrograma = nullptr;
    QComboBox* m_listaComando = nullptr;
    QComboBox* m_listaFormato = nullptr;
    QSpinBox* m_espera = nullptr;
    QToolButton* m_botonGuardar = nullptr;
    QToolButton* m_botonBuscar = nullptr;
    QToolButton* m_botonCerrar = nullptr;
    QTextEdit* m_aviso = nullptr;
    QLabel* m_etiquetaVia = nullptr;
    QListWidget* m_listaProgramas = nullptr;
};
