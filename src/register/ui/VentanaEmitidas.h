#pragma once
// "Facturas emitidas": the register's invoices in a table that filters by text and dates and sorts by any column;
// one is shown read-only, cancelled, copied to PDF, or taken as the start of a new invoice; the register is copied
// for safekeeping.
// The rules (what cancelling writes, how the copy is made) are the register's.
// Each invoice shows what the agency answered about its last billing record; a record the agency rejected or
// accepted with errors is corrected from the invoice's corrected import file.

#include "invoice/Invoice.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class Entorno;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace registro {
class RegistroFacturas;
}

class VentanaEmitidas : public QDialog
{
    Q_OBJECT
public:
    // `nueva` receives the invoice chosen for "Nueva a partir de esta" and the next number of its series.
    using Nueva = std::function<void(const invoice::Invoice&, const std::string&)>;
    VentanaEmitidas(Entorno& entorno, registro::RegistroFacturas& registro, Nueva nueva, QWidget* padre = nullptr);
    ~VentanaEmitidas() override;

    // A record the agency rejected or accepted with errors, corrected from the invoice's corrected import file.
    void CorregirRegistro();

Q_SIGNALS:
    // A record was appended (a cancellation, a correction): it waits to be sent.
    void registroAnadido();

public:
    void Recargar();
    void Ver();
    void NuevaDesdeEsta();
    void Anular();
    // The PDF copy of the selected invoice made again, as it stands now (a cancelled one says so).
    void CopiaPdf();
    void CopiaSeguridad();

private:
    // The number and series of the selected row; none with nothing selected.
    std::optional<std::string> Seleccionada();
    void Filtrar();
    // Whether a copy may be saved as `elegido`: never over the register, over another file when the user says so.
    bool DestinoAceptado(const QString& elegido);

    Entorno& m_entorno;
    registro::RegistroFacturas& m_registro;
    Nueva m_nueva;
    QStandardItemModel* m_modelo = nullptr;
    QSortFilterProxyModel* m_filtro = nullptr;
    QTableView* m_tabla = nullptr;
    QLineEdit* m_texto = nullptr;
    QDateEdit* m_desde = nullptr;
    QDateEdit* m_hasta = nullptr;
};
