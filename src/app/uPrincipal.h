#pragma once
// TForm2, the main window: holds the one invoice being edited in its controls and starts every action from its
// button bar. Handlers read the controls, call the core and write back; the rules live in the core.

#include "banking/ui/CuentaBancaria.h"
#include "invoice/Invoice.h"
#include "settings/ui/AdmonComprador.h"

#include <QWidget>

#include <filesystem>
#include <memory>

class BloquePersona;
struct CamposPersona;
class EditNumerico;
class GridLineas;
class Entorno;
class QCheckBox;
class QComboBox;
class EditFecha;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;
class QToolButton;

class TForm2 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm2(Entorno& entorno, QWidget* padre = nullptr);
    ~TForm2() override;

    // The invoice as the controls hold it: parties, administration buyer and its units, bank account,
    // series, number, dates, withholding rate and totals.
    invoice::Invoice Instantanea() const;
    // The counterpart: parties (their type buttons selected, so that the handlers set the layout), administration
    // units and box, bank account and IBAN, series, number and dates. Ticking the box runs CheckBox1Click as a
    // click does. The lines, the withholding entry and the totals are left to Lineas().
    void MostrarFactura(const invoice::Invoice& f);

    // Where "Generar Factura" saves the next document without asking: beside the import file the user chose.
    // Empty while it asks for a name.
    std::filesystem::path DocumentoJunto() const;

    Entorno& entorno() const
    {
        return m_entorno;
    }
    // The line grid, its table and the totals.
    GridLineas& Lineas() const
    {
        return *m_lineas;
    }

public Q_SLOTS:
    void FormShow();
    void AdvSmoothButton4Click();
    void VALIDARClick();
    void AdvSmoothButton2Click();
    void Button2Click();
    void Button4Click();
    void Button5Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void RadioButton6Click();
    void MemoriaAfterPost();
    void ComboBox1CloseUp();
    void ComboBox1Exit();
    void SMDBGrid1ColExit();
    void SMDBGrid1DblClick();
    void SMDBGrid1KeyPress(int tecla);
    void Edit17Enter();
    void CheckBox1Click();
    void CheckBox1MouseUp(Qt::MouseButton boton);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    // Enter outside the line grid moves on as Tab does. True when the key was taken.
    bool FormKeyPress(QKeyEvent* tecla);

    QGroupBox* CrearMisDatos();
    QGroupBox* CrearCliente();
    QGroupBox* CrearDetalle();
    QGroupBox* CrearFormaDePago();
    QGroupBox* CrearTotales();
    QWidget* CrearBotonera();
    void CrearCamposOcultos();
    void OrdenarFoco();
    const CamposPersona& Comprador() const;
    // The invoice's two dates and bank account.
    void MostrarFechasYCuenta(const invoice::Invoice& f);
    // A date typed into one of the date boxes that is no date.
    void FechaNoValida(const QString& texto);

    Entorno& m_entorno;
    bool m_mostrada = false;
    QString m_ultimaFactura; // offered again by the next save dialog of the run
    // The import file the user chose, once its import went through: the next document goes beside it. Empty after
    // an import of the default file.
    std::filesystem::path m_ficheroImportado;
    // While an import from a chosen file fills the window: ticking the administration box then opens no catalogue.
    bool m_importando = false;
    std::unique_ptr<BloquePersona> m_emisor;
    std::unique_ptr<BloquePersona> m_comprador;
    std::unique_ptr<GridLineas> m_lineas;
    AdmonComprador* m_admon = nullptr;

    // Issuer
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    // The block's fields (Edit1 to Edit6, Edit18 to Edit20, Edit26, Edit28) through m_emisor.
    // Buyer
    QCheckBox* CheckBox1 = nullptr;
    QRadioButton* RadioButton5 = nullptr;
    QRadioButton* RadioButton6 = nullptr;
    // The block's fields (Edit7 to Edit12, Edit21 to Edit23, Edit27) through m_comprador.
    CamposUnidades m_unidades; // hidden: eGestor, eGestorName, eOficina, eOficinaName, eUnidad, eUnidadName
    // Lines
    QTableView* SMDBGrid1 = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    QCheckBox* DBCheckBox1 = nullptr;
    EditFecha* RzDBDateTimeEdit1 = nullptr;
    // Payment and numbering
    CamposCuenta m_cuenta {}; // Edit13 to Edit17
    QLineEdit *Edit13 = nullptr, *Edit14 = nullptr, *Edit15 = nullptr, *Edit16 = nullptr, *Edit17 = nullptr,
              *Edit24 = nullptr, *Edit25 = nullptr;
    EditFecha* FechaFactura = nullptr;
    EditFecha* FechaVencimiento = nullptr;
    // Totals
    EditNumerico *eBruto = nullptr, *eDto = nullptr, *eBase = nullptr, *eIva = nullptr, *eIRPF = nullptr,
                 *eTotal = nullptr;
    QComboBox* ComboBox1 = nullptr;
    // Button bar
    QToolButton *AdvSmoothButton1 = nullptr, *AdvSmoothButton2 = nullptr, *AdvSmoothButton3 = nullptr,
                *AdvSmoothButton4 = nullptr, *AdvSmoothButton5 = nullptr, *AdvSmoothButton6 = nullptr;
};
