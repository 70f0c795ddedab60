#pragma once
// The line grid of the main window and what hangs on it: the cell editors, the keys and the mouse, the band
// "Expediente" bound to the current row (its file reference, date and the cause of a 0 % line). The table is the
// invoice's; the window shows the totals when it hears that the lines changed.

#include "invoice/Memoria.h"
#include "invoice/ui/LineasModel.h"

#include <QObject>
#include <QPointer>

#include <functional>

class EditFecha;
class Entorno;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QTableView;
class DelegadoLineas;

struct CamposLineas
{
    QTableView* rejilla;
    QLineEdit* expediente;
    EditFecha* fechaExpediente;
    QComboBox* causaExencion; // the first entry: no cause
};

class GridLineas : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kPreguntaEliminar = "¿Desea eliminar la línea?";

    // `memoria` is the invoice's line table; it outlives the grid.
    GridLineas(Entorno& entorno, const CamposLineas& campos, invoice::Memoria& memoria, QObject* padre = nullptr);
    ~GridLineas() override;

    LineasModel& Modelo()
    {
        return m_modelo;
    }
    const invoice::Memoria& Memoria() const
    {
        return m_memoria;
    }

    // Before the lines are read from the first: the row in progress is stored, an untouched new row dropped.
    void PrepararRecorrido();
    // The table is about to be replaced whole (an import, a new invoice): an open editor is closed first, and the
    // grid hears once, when `cambio` is done, instead of once a line.
    void CambiarEnBloque(const std::function<void()>& cambio);
    // Asks, then deletes the current row.
    void EliminarFila();

    // For the cell editors: a typed number that is no number is refused with a message naming the column.
    bool AceptarNumero(const QString& texto, int columna);
    void IntroEnEditor();
    // Ctrl+Tab (Ctrl+Shift+Tab): the focus goes on past the grid (back before it), as in the system's tables.
    void SalirDeRejilla(bool atras);

Q_SIGNALS:
    // A row was stored or deleted, or the table replaced.
    void lineasCambiadas();

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void Configurar();
    void AjustarColumnas();
    // Enter: on to the next column the user types into; from "I.V.A. %" the row is stored and "DESCRIPCIÓN" of
    // the next row comes next.
    void Intro();
    void SalirDeColumna();
    bool TeclaEnRejilla(QKeyEvent* tecla);
    void FilaActualCambiada(const QModelIndex& actual, const QModelIndex& anterior);
    void FocoCambiado(QWidget* antes, QWidget* ahora);
    void Sincronizar();
    void CargarBanda();
    void ModificarDesdeBanda(const std::function<void(invoice::InvoiceLine&)>& cambio);
    void IrACelda(int fila, int columna);
    void CerrarEditor();
    bool DentroDeRejilla(const QWidget* w) const;

    Entorno& m_entorno;
    CamposLineas m_campos;
    QPointer<QTableView> m_rejilla;
    invoice::Memoria& m_memoria;
    LineasModel m_modelo;
    DelegadoLineas* m_delegado = nullptr;
    int m_observador = -1;
    bool m_enBloque = false;
    bool m_sincronizando = false;
    bool m_cargandoBanda = false;
    bool m_editandoAlPulsar = false;
};
