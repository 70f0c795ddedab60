#pragma once
// The issuer or buyer block of a window: which name fields and whether a contact person are shown for a legal
// or a natural person. The main window's two blocks and the registration dialog share this one implementation.

#include "invoice/Invoice.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

// The controls of one block; the window owns them. `mail` is null for the buyer, `admon` for the issuer.
struct CamposPersona
{
    QRadioButton* juridica = nullptr;
    QRadioButton* fisica = nullptr;
    QLabel* etiquetaNombre = nullptr; // shared by the company name and the first name
    QLineEdit* razonSocial = nullptr;
    QLineEdit* nombre = nullptr;
    QLineEdit* apellido1 = nullptr;
    QLabel* etiquetaApellido1 = nullptr;
    QLineEdit* apellido2 = nullptr;
    QLabel* etiquetaApellido2 = nullptr;
    QLineEdit* direccion = nullptr;
    QLineEdit* cp = nullptr;
    QLineEdit* poblacion = nullptr;
    QLineEdit* provincia = nullptr;
    QLineEdit* nif = nullptr;
    QLineEdit* contacto = nullptr;
    QLabel* etiquetaContacto = nullptr;
    QLineEdit* mail = nullptr;
    QCheckBox* admon = nullptr;
};

// Creates the issuer's controls, with the same names, labels and places wherever the issuer is edited, in rows
// 0 to 6 of `rejilla`, a grid of four columns on `grupo`.
CamposPersona CrearCamposEmisor(QWidget* grupo, QGridLayout* rejilla);
// Creates the buyer's controls in the same places, in rows 0 to 5, its type row ending with the box of the state
// administration.
CamposPersona CrearCamposComprador(QWidget* grupo, QGridLayout* rejilla);

class BloquePersona
{
public:
    explicit BloquePersona(const CamposPersona& campos);

    // Layout of each type. Both empty the contact person; hidden fields keep their text. The button of the type
    // not chosen loses the focus policy so that Tab stops only at the chosen one: set the tab order before the
    // first layout, since QWidget::setTabOrder ignores controls without focus.
    void AJuridica();
    void AFisica();

    // Places a party read from the settings file: checks its type's button, fills the fields of that type
    // and the common ones, and applies the layout. A legal person keeps the contact person just placed.
    void Cargar(const invoice::Party& persona);
    // Shows a party whole, the fields of the other type (hidden) included, in the layout of its type; nothing is
    // emptied.
    void Mostrar(const invoice::Party& persona);
    // Every field as it stands, the hidden ones included.
    invoice::Party Leer() const;

    const CamposPersona& Campos() const
    {
        return m_c;
    }

private:
    void MostrarJuridica();
    void FocoEnElElegido();

    CamposPersona m_c;
};
