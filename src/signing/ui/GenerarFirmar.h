#pragma once
// The main window's "Generar Factura" and "Firmar Factura": the invoice's document saved, and the signer run on
// an unsigned document. The window passes its controls' values in; these functions hold the order of the steps.

#include "invoice/Invoice.h"
#include "settings/Registro.h"

#include <QString>

#include <functional>
#include <string>

class Entorno;
class QWidget;

namespace signing::ui {

// "Firmar Factura": the user picks an unsigned document; a document with problems is signed only if the user
// says so. It is signed by the outside signer when its folder is set, otherwise with the user's certificate file.
void FirmarFactura(QWidget* ventana, Entorno& entorno);

// After a save through the dialog: the outside signer unless its folder is blank, otherwise the certificate file.
void FirmarGenerada(QWidget* ventana, Entorno& entorno, const QString& entrada);

// The certificate dialog for `entrada`; a signed document is announced with its path.
void FirmarConCertificado(QWidget* ventana, Entorno& entorno, const std::string& entrada, const std::string& salida);

// Starts the signer (a relative folder taken from the program's folder) and waits for it. A failed start shows the
// system's description and the program's path; a signer that ends with an error or leaves no new signed file is
// reported too.
void RunAutoFirma(QWidget* ventana, Entorno& entorno, const settings::AutoFirmaSettings& ajustes,
    const std::string& entrada, const std::string& salida);

struct Generacion
{
    QString entidad; // bank entity of the account being paid into
    // Folder (with its trailing separator) and name without extension of the import file the user chose;
    // both empty when the invoice was not imported from a chosen file.
    QString rutaDelFichero;
    QString nombreFichero;
    // The invoice as the window holds it, asked for once the bank entity is known to be there; it stores a
    // line still being edited first, so the totals count every line.
    std::function<invoice::Invoice()> instantanea;
};

// "Generar Factura". Beside a chosen import file the document is saved without asking and not signed;
// otherwise the user names the file, offered `ultimaRuta` (updated with the choice), and it is signed.
void GenerarFactura(QWidget* ventana, Entorno& entorno, const Generacion& datos, QString& ultimaRuta);

} // namespace signing::ui
