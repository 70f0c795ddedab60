#pragma once
// TFormAdmon: the catalogue of public-administration buyers. Shows the codes and names of the three
// administrative units, fills them from a chosen entry of Concellos.Ini and saves them under a typed name.
// The caller puts its values in, runs the dialog, and on tag 25 takes the six fields and the chosen entry.

#include "invoice/Invoice.h"
#include "settings/ui/AdmonComprador.h"

#include <QDialog>
#include <QString>

class Entorno;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QToolButton;

class TFormAdmon : public QDialog
{
    Q_OBJECT
public:
    // Tag of an accepted dialog; 0 otherwise (at creation, close button, close box, Escape).
    static constexpr int kAceptado = 25;

    // Reads the list of entries from Concellos.Ini in the program folder.
    explicit TFormAdmon(Entorno& entorno, QWidget* padre = nullptr);
    ~TFormAdmon() override;

    int Tag() const;
    // The six fields: codes Edit1, Edit2, Edit3 and names Edit6, Edit5, Edit4.
    invoice::UnidadesAdmon Unidades() const;
    void PonerUnidades(const invoice::UnidadesAdmon& unidades);
    // The entry last chosen from the list; empty until one is chosen.
    const QString& ConcelloSeleccionado() const;

public Q_SLOTS:
    void ComboBox1CloseUp(int indice);
    void Button1Click();
    void Button3Click();
    void AdvSmoothButton4Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormCreate();

    Entorno& m_entorno;
    QString m_concelloSeleccionado;
    CamposUnidades m_unidades;

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit6 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QToolButton *Button1 = nullptr, *Button3 = nullptr, *AdvSmoothButton4 = nullptr;
};
