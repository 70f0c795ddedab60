#pragma once
// The main window: shows the invoice being edited (a FacturaEnEdicion of the core) and sends it what the user did;
// every action starts from its button bar. No invoice state lives here beyond what the controls show.

#include "banking/ui/CuentaBancaria.h"
#include "edicion/FacturaEnEdicion.h"
#include "invoice/Invoice.h"
#include "settings/ui/AdmonComprador.h"

#include <QWidget>

#include <filesystem>
#include <memory>

class BloquePersona;
struct CamposPersona;
class EditNumerico;
class EnvioVentana;
class GridLineas;
class Entorno;
class QCheckBox;
class QComboBox;
class EditFecha;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

class VentanaPrincipal : public QWidget
{
    Q_OBJECT
public:
    explicit VentanaPrincipal(Entorno& entorno, QWidget* padre = nullptr);
    ~VentanaPrincipal() override;

    // The invoice being edited.
    edicion::FacturaEnEdicion& Factura()
    {
        return m_factura;
    }
    // The invoice as a plain value: stored lines, totals, parties, everything.
    invoice::Invoice Instantanea() const;
    // Where "Generar Factura" saves the next document without asking: beside the import file the user chose.
    // Empty while it asks for a name.
    std::filesystem::path DocumentoJunto() const;

    Entorno& entorno() const
    {
        return m_entorno;
    }
    // The line grid and its table.
    GridLineas& Lineas() const
    {
        return *m_lineas;
    }
    // The sending of billing records in the background, told in the status bar.
    EnvioVentana& Envio() const
    {
        return *m_envio;
    }

public Q_SLOTS:
    // The steps of the first show: caption, today's dates, the issuer and the account from the settings file.
    void PrimeraVista();
    // Asks, then closes the window and so ends the program.
    void Salir();
    void AbrirPaginaValidacion();
    void CapturarDatos();
    void GenerarFactura();
    void FirmarFactura();
    void MostrarAcercaDe();
    // The issuer registration straight from the button bar; what it saves shows at once.
    void MostrarRegistro();
    // Empties the invoice after asking when it holds anything.
    void NuevaFactura();
    // "Facturas emitidas": the register's list.
    void MostrarEmitidas();
    // The account fields were left: control digits and IBAN checked against the other parts.
    void CuentaAbandonada();
    // The state administration box changed at the user's hand.
    void AdministracionCambiada(bool marcada);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    // Enter outside the line grid moves on as Tab does; on a button it presses the button. True when taken.
    bool IntroPulsado(QKeyEvent* tecla);

    QGroupBox* CrearMisDatos();
    QGroupBox* CrearCliente();
    QGroupBox* CrearDetalle();
    QGroupBox* CrearFormaDePago();
    QGroupBox* CrearTotales();
    QWidget* CrearBotonera();
    // What waits to be sent to the agency and its last answer, with "Enviar ahora".
    QWidget* CrearBarraEstado();
    void CrearCamposOcultos();
    void OrdenarFoco();
    void ConectarCampos();
    // What the user typed into the parties, the account and the numbering goes to the invoice.
    void RecogerCampos();
    void RecogerFechas();
    // Every control from the invoice, without sending anything back.
    void MostrarFactura();
    void MostrarTotales();
    // The catalogue dialog, started from the invoice's units; an accepted choice goes into the invoice.
    void ElegirAdministracion();
    // A date typed into one of the date boxes that is no date.
    void FechaNoValida(const QString& texto);
    // A new invoice with the buyer and lines of an issued one and the next number of its series.
    void NuevaDesde(const invoice::Invoice& emitida, const std::string& siguiente);
    // The next number of the invoice's series when the register holds invoices of it.
    void ProponerSiguienteNumero();
    // The start-up check of the register's last link; a tampered or unreadable register is said in a box.
    void ComprobarRegistro();
    // Fits the first size to the screen the window opens on.
    void AjustarAPantalla();

    Entorno& m_entorno;
    edicion::FacturaEnEdicion m_factura;
    bool m_mostrada = false;
    bool m_mostrando = false; // the controls are being filled from the invoice
    bool m_cerrarSinPreguntar = false;
    QString m_carpetaGuardado; // where the last document was saved during this run
    std::unique_ptr<BloquePersona> m_emisor;
    std::unique_ptr<BloquePersona> m_comprador;
    std::unique_ptr<GridLineas> m_lineas;
    AdmonComprador* m_admon = nullptr;

    // Buyer's state administration box ("Admón. del estado.").
    QCheckBox* m_administracion = nullptr;
    // The units as the invoice holds them, shown nowhere: eGestor, eGestorName, eOficina, eOficinaName, eUnidad,
    // eUnidadName.
    CamposUnidades m_unidades;
    QTableView* m_rejilla = nullptr;
    QLineEdit* m_expediente = nullptr;
    QComboBox* m_causaExencion = nullptr;
    EditFecha* m_fechaExpediente = nullptr;
    CamposCuenta m_cuenta {};
    QLineEdit* m_serie = nullptr;
    QLineEdit* m_numero = nullptr;
    EditFecha* m_fechaFactura = nullptr;
    EditFecha* m_fechaVencimiento = nullptr;
    EditNumerico *m_totalBruto = nullptr, *m_totalDescuento = nullptr, *m_totalBase = nullptr, *m_totalIva = nullptr,
                 *m_totalIrpf = nullptr, *m_total = nullptr;
    QComboBox* m_tasaIrpf = nullptr;
    QToolButton *m_botonImportar = nullptr, *m_botonGenerar = nullptr, *m_botonFirmar = nullptr,
                *m_botonValidar = nullptr, *m_botonNueva = nullptr, *m_botonRegistro = nullptr,
                *m_botonEmitidas = nullptr, *m_botonContacto = nullptr, *m_botonSalir = nullptr;
    EnvioVentana* m_envio = nullptr;
    QLabel* m_estadoEnvio = nullptr;
    QPushButton* m_botonEnviarAhora = nullptr;
};
