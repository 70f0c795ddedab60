/*
 * Issues one invoice: the document check, then the register's own refusals, then storing the
 * invoice in the register, and only after that writing the document from what was stored. Each
 * stage stops on a problem or an error, so nothing is stored unless every check passed. A write
 * failure after storing keeps the register entry and adds a note to the error.
 */
#include "import/Emision.h"

#include "base/ArchivoAtomico.h"
#include "facturae/Facturae.h"
#include "import/ImportaFactura.h"

#include <algorithm>
#include <iterator>

namespace importacion {

ResultadoEmision EmitirDocumento(const invoice::Invoice& factura, registro::RegistroFacturas& registro,
    base::ArchivoAtomico& destino, const invoice::Fecha& hoy, std::chrono::system_clock::time_point ahora,
    std::vector<facturae::Problema>& problemas, std::string& error)
{
    ResultadoEmision r;
    std::vector<facturae::Problema> propios = ComprobarDocumento(factura, error);
    problemas.insert(problemas.end(), std::make_move_iterator(propios.begin()), std::make_move_iterator(propios.end()));
    // Problems the caller brought in stop the issue too, not only the ones found here.
    if (!error.empty() || !problemas.empty()) return r;
    propios = registro::ComprobarEmision(factura, hoy);
    problemas.insert(problemas.end(), std::make_move_iterator(propios.begin()), std::make_move_iterator(propios.end()));
    if (!problemas.empty()) return r;
    try {
        r.emision = registro.Emitir(factura, ahora);
    } catch (const registro::ErrorRegistro& e) {
        error = e.what();
        return r;
    }
    // The document is written from the invoice as the register holds it, with its check address,
    // not from the argument.
    r.documentoEscrito = facturae::GuardarFacturae(r.emision->factura, destino, error, r.emision->urlCotejo);
    if (!r.documentoEscrito)
        error += "\nLa factura " + r.emision->numSerie
            + " ya está emitida y guardada en el registro; su documento se puede escribir de nuevo desde él.";
    return r;
}

std::filesystem::path RutaCopia(const std::filesystem::path& documento)
{
    std::filesystem::path::string_type extension = documento.extension().native();
    // Only ASCII capitals are lowered, so ".PDF" compares equal to ".pdf".
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](auto c) { return c >= 'A' && c <= 'Z' ? static_cast<decltype(c)>(c - 'A' + 'a') : c; });
    std::filesystem::path copia = documento;
    // For any other extension the copy takes the name up to the last dot; a .pdf document keeps
    // its whole name, so F001.pdf gives F001.pdf.pdf.
    if (extension != std::filesystem::path(".pdf").native()) copia = RutaDocumento(documento).replace_extension();
    copia += ".pdf";
    return copia;
}

} // namespace importacion
