#pragma once
// TFormRegistro: the issuer's own data and bank account, loaded from Registro.Ini when the dialog is created and
// written back by its save button. What it saves reaches the main window at the next start.

#include <QDialog>
#include <QString>

#include <memory>

class BloquePersona;
class Entorno;
class QLineEdit;
class QRadioButton;
class QToolButton;

class TFormRegistro : public QDialog
{
    Q_OBJECT
public:
    explicit TFormRegistro(Entorno& entorno, QWidget* padre = nullptr);
    ~TFormRegistro() override;

    // "J" or "F": the person type last loaded or saved.
    QString TipoPersona;

public Q_SLOTS:
    void FormShow();
    void AdvSmoothButton1Click();
    void AdvSmoothButton3Click();
    void RadioButton3Click();
    void RadioButton4Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void CrearControles();
    void MostrarPrincipios();

    Entorno& m_entorno;
    bool m_centrada = false;
    std::unique_ptr<BloquePersona> m_emisor;

    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr,
              *Edit6 = nullptr, *Edit18 = nullptr, *Edit19 = nullptr, *Edit20 = nullptr, *Edit26 = nullptr,
              *Edit28 = nullptr;
    QLineEdit *Edit13 = nullptr, *Edit14 = nullptr, *Edit15 = nullptr, *Edit16 = nullptr, *Edit17 = nullptr;
    QToolButton* AdvSmoothButton1 = nullptr;
    QToolButton* AdvSmoothButton3 = nullptr;
};
