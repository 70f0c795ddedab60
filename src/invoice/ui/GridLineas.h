#pragma once
// The line grid of the main window and what hangs on it: the cell editors, the keys and the mouse, the band
// "Expediente" bound to the current row, and the totals group, which follows every store and delete. The window
// connects the signals below to its handlers, which call back the matching function here.

#include "invoice/Memoria.h"
#include "invoice/Totales.h"
#include "invoice/ui/LineasModel.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <string>
#include <vector>

class EditFecha;
class EditNumerico;
class Entorno;
class QCheckBox;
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
    QCheckBox* exento;
    EditNumerico* bruto;
    EditNumerico* descuento;
    EditNumerico* base;
    EditNumerico* iva;
    EditNumerico* irpf;
    EditNumerico* total;
    QComboBox* tasaIrpf;
};

class GridLineas : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kPreguntaEliminar = "¿Desea Eliminar linea?";

    GridLineas(Entorno& entorno, const CamposLineas& campos, QObject* padre = nullptr);
    ~GridLineas() override;

    LineasModel& Modelo()
    {
        return m_modelo;
    }
    const invoice::Memoria& Memoria() const
    {
        return m_memoria;
    }
    // Text of the selected withholding entry; nullopt when none is selected (typed text that is no entry).
    std::optional<std::string> TasaIrpfSeleccionada() const;

    // Before the lines are read from the first: the row in progress is stored, an untouched new row dropped.
    void PrepararRecorrido();
    // Every row replaced by `filas`, each stored again so that the totals follow it; the grid hears once.
    void ReemplazarFilas(std::vector<invoice::InvoiceLine> filas);
    // The six totals from the table and the selected rate.
    void MostrarTotales();
    // The rate list was closed on a choice: the row in progress is stored and the totals follow.
    void RecalcularTotales();
    // Leaving the rate list with nothing in it puts "0" back; the totals stay.
    void TasaVaciaACero();
    // Amounts of the row in progress when a column is left.
    void SalirDeColumna();
    // Asks, then deletes the current row.
    void EliminarFila();
    // Enter: on to the next column; from "TOTAL" or "I.V.A. %" the row is stored and "DESCRIPCION" comes next.
    void TeclaPulsada(int tecla);

    // For the cell editors: a typed number that is no number is refused with a message.
    bool AceptarNumero(const QString& texto);
    void IntroEnEditor();

Q_SIGNALS:
    // A row was stored or deleted.
    void memoriaAfterPost();
    void columnaAbandonada();
    void dobleClic();
    void teclaPulsada(int tecla);
    void tasaElegida();
    void tasaAbandonada();

protected:
    bool eventFilter(QObject* objeto, QEvent* e) override;

private:
    void Configurar();
    void AjustarColumnas();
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
    invoice::Memoria m_memoria;
    LineasModel m_modelo;
    invoice::CalculadoraTotales m_calculadora;
    DelegadoLineas* m_delegado = nullptr;
    bool m_sincronizando = false;
    bool m_cargandoBanda = false;
    bool m_editandoAlPulsar = false;
};
