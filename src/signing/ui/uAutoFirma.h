#pragma once
// TFormAutoFirma: where the signer is installed, which program file to start, and the command and format it
// gets. When no folder is stored yet, opening looks for an installed signer and says what it found.

#include <QDialog>

#include <string>

class Entorno;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTextEdit;
class QToolButton;

class TFormAutoFirma : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAutoFirma(Entorno& entorno, QWidget* padre = nullptr);
    ~TFormAutoFirma() override;

public Q_SLOTS:
    void FormShow();
    void AdvSmoothButton1Click();
    void AdvSmoothButton2Click();
    void AdvSmoothButton3Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // Appends the display names of the installed programs, sorted.
    void ListInstalledPrograms(QListWidget* lista);
    // Which way signing goes with the folder as it stands in the field.
    void MostrarVia();

    Entorno& m_entorno;
    bool m_mostrado = false;
    std::string m_certificado; // the remembered certificate file, read on opening

    QLineEdit* Edit29 = nullptr;
    QLineEdit* Edit30 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QToolButton* AdvSmoothButton1 = nullptr;
    QToolButton* AdvSmoothButton2 = nullptr;
    QToolButton* AdvSmoothButton3 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QLabel* LabelVia = nullptr;
    QListWidget* ListBox1 = nullptr;
};
