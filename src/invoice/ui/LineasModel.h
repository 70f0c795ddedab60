#pragma once
// The line table as the grid sees it: one row per line of a Memoria (the row in progress in its place), eight
// columns. Every change to the table goes through here so that the views hear of it before and after, as Qt
// requires; the rules themselves stay in Memoria.

#include "invoice/Memoria.h"

#include <QAbstractTableModel>

#include <functional>
#include <optional>

class LineasModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Columna { Descripcion, Cantidad, Precio, Importe, Dto, Descuento, Total, Iva, NumColumnas };
    static constexpr int kNinguna = -1;

    explicit LineasModel(invoice::Memoria& memoria, QObject* padre = nullptr);

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion, int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;
    // Text as typed (decimal comma for the numbers). A row other than the current one is reached first. A value
    // equal to the one held changes nothing, so passing through the cells of a new row leaves it untouched.
    bool setData(const QModelIndex& indice, const QVariant& valor, int rol = Qt::EditRole) override;

    static bool EsNumerica(int columna);
    // The columns the user types into; IMPORTE, DTO € and TOTAL are worked out from them.
    static bool EsEditable(int columna);
    // A typed number: nullopt when the text is no number; an empty text reads as an empty value.
    static std::optional<std::optional<double>> LeerNumero(const QString& texto);

    const invoice::Memoria& Memoria() const
    {
        return m_memoria;
    }
    // Current row as the grid shows rows, kNinguna on an empty table.
    int FilaActual() const;
    // True while rows come or go: a view moving its current row then must not move the table's.
    bool CambiandoFilas() const
    {
        return m_cambiandoFilas;
    }

    // New row below the last one / before the current one; it becomes current.
    void Anadir();
    void Insertar();
    // Makes `fila` current, storing the row in progress (or dropping an untouched new row). The index of the
    // reached row, which is smaller than `fila` when a new row above it was dropped; kNinguna out of range.
    int IrA(int fila);
    // Changes the current row, which starts being edited; false on an empty table.
    bool Modificar(const std::function<void(invoice::InvoiceLine&)>& cambio);
    void SalirDeColumna();
    bool Guardar();
    bool Cancelar();
    invoice::Memoria::ResultadoEliminar Eliminar();
    void PrepararRecorrido();
    void Vaciar();
    // Changes made straight on the Memoria (many rows at once): the views are told once, at the end.
    void CambiarEnBloque(const std::function<void(invoice::Memoria&)>& cambio);

Q_SIGNALS:
    // After every operation above: the current row or its state may have changed.
    void estadoCambiado();
    // The row indicator that headerData gives for `fila` changed. Not announced as headerDataChanged, which makes
    // every view of the model lay itself out and repaint whole for what only the row header shows.
    void indicadorCambiado(int fila);

private:
    // Stores the row in progress, or drops it when it is a new row nobody touched.
    void Terminar();
    void Quitar(int fila, const std::function<void()>& accion);
    void Poner(int fila, const std::function<void()>& accion);
    void FilaCambiada(int fila);
    void Avisar();

    invoice::Memoria& m_memoria;
    int m_filaIndicador = kNinguna;
    bool m_cambiandoFilas = false;
};
