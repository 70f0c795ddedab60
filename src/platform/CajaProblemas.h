#pragma once
// One box for every list of problems the windows show (the check before an invoice is issued, an import taken in
// part or refused, a document about to be signed): the whole list in a scrolling area that fits a small screen,
// selectable, copied whole with Ctrl+C or the "Copiar" button.

#include <QDialog>
#include <QString>
#include <QStringList>

class QTextEdit;

struct ListaAvisos
{
    enum class Tipo { Aviso, Error, Informacion, Pregunta };

    Tipo tipo = Tipo::Aviso;
    QString titulo = QStringLiteral("Brasvel");
    QString cabecera; // what happened: "La factura no se ha generado; corrija lo siguiente:"
    QStringList problemas; // one a line, already gathered
    QString pregunta; // asked after the list, answered Sí or No (No the default): only for Tipo::Pregunta

    // The header, the problems one a line and the question: what is copied.
    QString Texto() const;
};

class CajaProblemas final : public QDialog
{
    Q_OBJECT
public:
    explicit CajaProblemas(const ListaAvisos& lista, QWidget* padre = nullptr);

    // The whole text to the clipboard, or the selected part of the list when there is one.
    void Copiar() const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    ListaAvisos m_lista;
    QTextEdit* m_texto = nullptr;
};
