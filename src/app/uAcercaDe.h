#pragma once
// TFormAcercaDe: what the program is and who supplies it, and the only way into the issuer registration and the
// AutoFirma settings dialogs. Each of those is created, shown modally over this dialog and destroyed on closing.

#include <QDialog>

class Entorno;
class QToolButton;

class TFormAcercaDe : public QDialog
{
    Q_OBJECT
public:
    explicit TFormAcercaDe(Entorno& entorno, QWidget* padre = nullptr);
    ~TFormAcercaDe() override;

public Q_SLOTS:
    void AdvSmoothButton1Click();
    void AdvSmoothButton2Click();
    void AdvSmoothButton4Click();

private:
    Entorno& m_entorno;
    QToolButton* AdvSmoothButton1 = nullptr;
    QToolButton* AdvSmoothButton2 = nullptr;
    QToolButton* AdvSmoothButton4 = nullptr;
};
