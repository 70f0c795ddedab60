#pragma once
// The main window's "Firmar Factura", and the signing after "Generar Factura": the signer run on an unsigned
// document. The window passes its controls' values in; these functions hold the order of the steps.

#include "settings/Registro.h"

#include <QString>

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

} // namespace signing::ui
