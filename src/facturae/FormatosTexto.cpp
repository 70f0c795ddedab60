/*
 * Text forms for the document: amounts with a decimal point, dates as year-month-day with
 * zero-padded month and day, and line tax amounts whose comma text is turned into points.
 */
#include "facturae/FormatosTexto.h"

#include "invoice/Redondeo.h"

namespace facturae {

std::string FormatearImporte(double valor)
{
    return invoice::TextoRedondeado2(valor, '.');
}

std::string RellenarConCeros(long long numero, int ancho)
{
    std::string texto = std::to_string(numero);
    // Each pass adds one zero while the text is short, so 7 with ancho 2 gives "07" and 2020 with
    // ancho 2 stays "2020".
    for (int i = 0; i < ancho; ++i)
        if (static_cast<int>(texto.size()) < ancho) texto.insert(texto.begin(), '0');
    return texto;
}

std::string FormatearFecha(const invoice::Fecha& fecha)
{
    return std::to_string(static_cast<int>(fecha.year())) + "-"
        + RellenarConCeros(static_cast<unsigned>(fecha.month()), 2) + "-"
        + RellenarConCeros(static_cast<unsigned>(fecha.day()), 2);
}

std::string SustituirTexto(std::string_view texto, std::string_view patron, std::string_view reemplazo)
{
    if (patron.empty()) return std::string(texto);
    std::string resultado;
    size_t desde = 0;
    // The scan resumes after each match, so matches never overlap: "aaa" with "aa" replaced by "b"
    // gives "ba".
    for (size_t pos; (pos = texto.find(patron, desde)) != std::string_view::npos; desde = pos + patron.size()) {
        resultado.append(texto.substr(desde, pos - desde));
        resultado.append(reemplazo);
    }
    resultado.append(texto.substr(desde));
    return resultado;
}

std::string TextoImpuestoLinea(double valor)
{
    return SustituirTexto(invoice::TextoRedondeado2(valor, ','), ",", ".");
}

std::string TextoSeisDecimales(double valor)
{
    return TextoImpuestoLinea(valor) + "0000";
}

} // namespace facturae
