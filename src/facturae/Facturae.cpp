/*
 * Writes one invoice as a Facturae document through EscritorXml, in the fixed element order the
 * schema lays out. Documento holds the invoice, the withholding rate and the amounts computed once
 * from the lines in its constructor. Escribir then walks the sections in order, and each helper
 * opens and closes its own elements so the writer's nesting stays balanced. The public entry
 * points read the withholding rate before anything reaches the output, then write either to a
 * string or to an atomic file that is confirmed only after the whole document is written.
 */
#include "facturae/Facturae.h"

#include "base/ArchivoAtomico.h"
#include "facturae/EscritorXml.h"
#include "facturae/FormatosTexto.h"
#include "invoice/Centimos.h"
#include "invoice/Conversiones.h"
#include "invoice/Exenciones.h"
#include "invoice/Totales.h"

#include <optional>

namespace facturae {
namespace {

using invoice::Centimos;
using invoice::Invoice;
using invoice::InvoiceLine;
using invoice::Party;
using invoice::TextoCentimos;
using invoice::TipoPersona;

// A line whose description is exactly this text writes its TotalCost and GrossAmount with four
// extra zeros; any other spelling, case or trailing blank is an ordinary line.
constexpr std::string_view kDescripcionCanon = "CANON:CUOTA FIJA.";
// The schema's special taxable events: exempt and not subject.
constexpr std::string_view kEventoExenta = "01";
constexpr std::string_view kEventoNoSujeta = "02";
// The reason of a special taxable event starts with the code of the tax it is about.
constexpr std::string_view kPrefijoMotivoIva = "01 ";

// Adapts an atomic file to Salida, so the writer's flushed buffers go straight to the file; it
// holds a reference, so the file must outlive it, as it does inside GuardarFacturae.
class SalidaArchivo : public Salida
{
public:
    explicit SalidaArchivo(base::ArchivoAtomico& archivo)
        : m_archivo(archivo)
    { }
    void Escribir(std::string_view texto) override
    {
        m_archivo.Escribir(texto);
    }

private:
    base::ArchivoAtomico& m_archivo;
};

class Documento
{
public:
    // Every figure comes from the lines' cents, so that the document's sums hold to the cent.
    Documento(const Invoice& factura, double tasaRetencion, Salida& salida, std::string_view urlCotejo)
        : m_f(factura)
        , m_retencion(tasaRetencion)
        , m_importes(invoice::CalcularImportes(factura.lineas, tasaRetencion))
        , m_x(salida)
        , m_textoRetencion(TextoCentimos(invoice::RedondearCentimos(tasaRetencion)))
        , m_urlCotejo(urlCotejo)
    { }

    // Invoices and Invoice are opened here and never closed by hand: Terminar closes them together
    // with fe:Facturae and flushes the last buffer. The batch holds only this invoice, matching
    // InvoicesCount 1.
    void Escribir()
    {
        m_x.Declaracion();
        // Both namespace declarations go on the root; attribute values pass through AnadirTextoXml
        // with quotes escaped.
        m_x.Abrir("fe:Facturae", {{"xmlns:ds", kEspacioFirma}, {"xmlns:fe", kEspacioFacturae}});
        CabeceraFichero();
        Partes();
        m_x.Abrir("Invoices");
        m_x.Abrir("Invoice");
        CabeceraFactura();
        ImpuestosRepercutidos();
        ImpuestosRetenidos();
        TotalesFactura();
        Lineas();
        DatosPago();
        DatosAdicionales();
        m_x.Terminar();
    }

private:
    // Writes an amount held in cents as a text element, so every figure is built by TextoCentimos
    // from integer cents.
    void Importe(std::string_view nombre, Centimos valor)
    {
        m_x.Texto(nombre, TextoCentimos(valor));
    }

    // An amount wrapped in its own element, as in <TaxableBase><TotalAmount>…
    void ImporteEnvuelto(std::string_view envoltorio, std::string_view texto)
    {
        m_x.Abrir(envoltorio);
        m_x.Texto("TotalAmount", texto);
        m_x.Cerrar();
    }

    // One Tax block whose rate, base and amount are already text; the header and each line use it,
    // for both output and withheld taxes.
    void Impuesto(std::string_view codigo, std::string_view tasa, std::string_view base, std::string_view cuota)
    {
        m_x.Abrir("Tax");
        m_x.Texto("TaxTypeCode", codigo);
        m_x.Texto("TaxRate", tasa);
        ImporteEnvuelto("TaxableBase", base);
        ImporteEnvuelto("TaxAmount", cuota);
        m_x.Cerrar();
    }

    // With one invoice in the batch, the batch total, outstanding and executable amounts all equal
    // the invoice total, built as text once.
    void CabeceraFichero()
    {
        const std::string total = TextoCentimos(m_importes.total);
        m_x.Abrir("FileHeader");
        m_x.Texto("SchemaVersion", "3.2.1");
        m_x.Texto("Modality", "I");
        m_x.Texto("InvoiceIssuerType", "EM");
        m_x.Abrir("Batch");
        // The issuer's tax number, the first invoice's number and its series: unique as the numbering is.
        m_x.Texto("BatchIdentifier", m_f.emisor.nif + m_f.numero + m_f.serie);
        m_x.Texto("InvoicesCount", "1");
        ImporteEnvuelto("TotalInvoicesAmount", total);
        ImporteEnvuelto("TotalOutstandingAmount", total);
        ImporteEnvuelto("TotalExecutableAmount", total);
        m_x.Texto("InvoiceCurrencyCode", "EUR");
        m_x.Cerrar();
        m_x.Cerrar();
    }

    // Every address is written as Spanish with country ESP; an empty field still becomes an
    // element, which the writer turns into <X />.
    void Direccion(const Party& p)
    {
        m_x.Abrir("AddressInSpain");
        m_x.Texto("Address", p.direccion);
        m_x.Texto("PostCode", p.cp);
        m_x.Texto("Town", p.poblacion);
        m_x.Texto("Province", p.provincia);
        m_x.Texto("CountryCode", "ESP");
        m_x.Cerrar();
    }

    void IdentificacionFiscal(const Party& p)
    {
        m_x.Abrir("TaxIdentification");
        // Only Fisica gives F; every other type is written as J, and residence is always R.
        m_x.Texto("PersonTypeCode", p.tipo == TipoPersona::Fisica ? "F" : "J");
        m_x.Texto("ResidenceTypeCode", "R");
        m_x.Texto("TaxIdentificationNumber", p.nif);
        m_x.Cerrar();
    }

    // The name block of a party, LegalEntity or Individual; the issuer adds its contact details. The buyer's
    // contact is a person to address, which Facturae keeps among the contact details, not as a trade name.
    void Persona(const Party& p, bool emisor)
    {
        // Juridica picks LegalEntity; every other type falls to Individual with a name and two
        // surnames.
        const bool juridica = p.tipo == TipoPersona::Juridica;
        if (juridica) {
            m_x.Abrir("LegalEntity");
            m_x.Texto("CorporateName", p.razonSocial);
            // Only the issuer writes its contact, as TradeName, and only as a legal entity.
            if (emisor) m_x.Texto("TradeName", p.contacto);
        } else {
            m_x.Abrir("Individual");
            m_x.Texto("Name", p.nombre);
            m_x.Texto("FirstSurname", p.apellido1);
            m_x.Texto("SecondSurname", p.apellido2);
        }
        Direccion(p);
        // The issuer always gets ContactDetails with its mail, even an empty one; a buyer gets
        // them only as a legal entity with a non-empty contact.
        if (emisor) {
            m_x.Abrir("ContactDetails");
            m_x.Texto("ElectronicMail", p.mail);
            m_x.Cerrar();
        } else if (juridica && !p.contacto.empty()) {
            m_x.Abrir("ContactDetails");
            m_x.Texto("ContactPersons", p.contacto);
            m_x.Cerrar();
        }
        m_x.Cerrar();
    }

    // A centre takes the buyer's own address, and its name is written twice, as Name and as
    // CentreDescription.
    void Centro(const std::string& codigo, std::string_view rol, const std::string& nombre)
    {
        m_x.Abrir("AdministrativeCentre");
        m_x.Texto("CentreCode", codigo);
        m_x.Texto("RoleTypeCode", rol);
        m_x.Texto("Name", nombre);
        Direccion(m_f.comprador);
        m_x.Texto("CentreDescription", nombre);
        m_x.Cerrar();
    }

    void Partes()
    {
        m_x.Abrir("Parties");
        m_x.Abrir("SellerParty");
        IdentificacionFiscal(m_f.emisor);
        Persona(m_f.emisor, true);
        m_x.Cerrar();

        m_x.Abrir("BuyerParty");
        IdentificacionFiscal(m_f.comprador);
        // The three centres come before the buyer's name block and only for an administration
        // buyer, in the order gestor, unidad, oficina, each with its role code as written here.
        if (m_f.administracion) {
            const auto& u = m_f.unidades;
            m_x.Abrir("AdministrativeCentres");
            Centro(u.gestor, "02", u.gestorName);
            Centro(u.unidad, "03", u.unidadName);
            Centro(u.oficina, "01", u.oficinaName);
            m_x.Cerrar();
        }
        Persona(m_f.comprador, false);
        m_x.Cerrar();
        m_x.Cerrar();
    }

    // Two sibling blocks, each closed before the next, so both sit directly under Invoice; the
    // currency, tax currency and language are fixed.
    void CabeceraFactura()
    {
        m_x.Abrir("InvoiceHeader");
        m_x.Texto("InvoiceNumber", m_f.numero);
        m_x.Texto("InvoiceSeriesCode", m_f.serie);
        m_x.Texto("InvoiceDocumentType", "FC");
        m_x.Texto("InvoiceClass", "OO");
        m_x.Cerrar();
        m_x.Abrir("InvoiceIssueData");
        m_x.Texto("IssueDate", FormatearFecha(m_f.fechaFactura));
        m_x.Texto("InvoiceCurrencyCode", "EUR");
        m_x.Texto("TaxCurrencyCode", "EUR");
        m_x.Texto("LanguageName", "es");
        m_x.Cerrar();
    }

    void ImpuestosRepercutidos()
    {
        // One tax per rate that a line carries, whatever the sign of its base.
        m_x.Abrir("TaxesOutputs");
        // Each group from CalcularImportes writes its rate, base and amount from cents, in the
        // order the groups are held.
        for (const invoice::GrupoIva& g : m_importes.grupos)
            Impuesto("01", TextoCentimos(g.tasa), TextoCentimos(g.base), TextoCentimos(g.cuota));
        m_x.Cerrar();
    }

    void ImpuestosRetenidos()
    {
        // Written as !(x > 0), so zero, a negative rate and NaN all skip the block, and the header
        // then has no TaxesWithheld at all.
        if (!(m_retencion > 0)) return;
        m_x.Abrir("TaxesWithheld");
        // The whole base is withheld at the invoice rate, whose text the constructor rounded to
        // hundredths once.
        Impuesto("04", m_textoRetencion, TextoCentimos(m_importes.base), TextoCentimos(m_importes.irpf));
        m_x.Cerrar();
    }

    // Discounts and surcharges at invoice level and reimbursable expenses are always zero; gross
    // before taxes equals gross, and outstanding and executable equal the total.
    void TotalesFactura()
    {
        const auto& t = m_importes;
        m_x.Abrir("InvoiceTotals");
        Importe("TotalGrossAmount", t.base);
        m_x.Texto("TotalGeneralDiscounts", "0.00");
        m_x.Texto("TotalGeneralSurcharges", "0.00");
        Importe("TotalGrossAmountBeforeTaxes", t.base);
        Importe("TotalTaxOutputs", t.iva);
        Importe("TotalTaxesWithheld", t.irpf);
        Importe("InvoiceTotal", t.total);
        Importe("TotalOutstandingAmount", t.total);
        Importe("TotalExecutableAmount", t.total);
        m_x.Texto("TotalReimbursableExpenses", "0.00");
        m_x.Cerrar();
    }

    // All figures come from the cents stored in the line, not recomputed here from quantity and
    // price.
    void Linea(const InvoiceLine& l)
    {
        const bool canon = l.descripcion == kDescripcionCanon;
        m_x.Abrir("InvoiceLine");
        // The file date is written only with a file reference, and only when the date is present
        // and is not kFechaCero.
        if (!l.expediente.empty()) {
            m_x.Texto("FileReference", l.expediente);
            if (l.fechaExpediente && *l.fechaExpediente != invoice::kFechaCero)
                m_x.Texto("FileDate", FormatearFecha(*l.fechaExpediente));
        }
        m_x.Texto("ItemDescription", l.descripcion);
        // Quantity and price as agreed, with the decimals they have.
        m_x.Texto("Quantity", invoice::TextoDecimales(l.cantidad, 2, 8));
        m_x.Texto("UnitOfMeasure", "01");
        m_x.Texto("UnitPriceWithoutTax", invoice::TextoDecimales(l.precio, 2, 8));
        const invoice::CentimosLinea& c = l.centimos;
        const std::string coste = TextoCentimos(c.importe);
        // For the canon line a cost text 12.50 becomes 12.500000; other lines keep two decimals.
        m_x.Texto("TotalCost", canon ? coste + "0000" : coste);
        // Only a positive rate writes a discount, with its rate rounded by RedondearCentimos and
        // its amount from c.descuento; the reason text is fixed.
        if (l.dto > 0) {
            m_x.Abrir("DiscountsAndRebates");
            m_x.Abrir("Discount");
            m_x.Texto("DiscountReason", "Dto. General");
            m_x.Texto("DiscountRate", TextoCentimos(invoice::RedondearCentimos(l.dto)));
            Importe("DiscountAmount", c.descuento);
            m_x.Cerrar();
            m_x.Cerrar();
        }
        // This text serves GrossAmount (plus the canon's zeros) and, without them, as the base of
        // the line's taxes.
        const std::string base = TextoCentimos(c.total);
        m_x.Texto("GrossAmount", canon ? base + "0000" : base);
        // The same m_retencion > 0 test as the header, so a line carries a withheld block exactly
        // when the header does; its amount is Porcentaje of this line's own cents.
        if (m_retencion > 0) {
            m_x.Abrir("TaxesWithheld");
            Impuesto("04", m_textoRetencion, base, TextoCentimos(invoice::Porcentaje(c.total, m_retencion)));
            m_x.Cerrar();
        }
        m_x.Abrir("TaxesOutputs");
        // TextoTasa reuses the previous text while consecutive lines share a rate.
        Impuesto("01", TextoTasa(c.tasa), base, TextoCentimos(c.iva));
        m_x.Cerrar();
        // A cause that BuscarCausaExencion finds adds a special taxable event, with the exempt or
        // not-subject code and a reason prefixed with the tax code; when it finds none, nothing is
        // written.
        if (const invoice::CausaExencion* causa = invoice::BuscarCausaExencion(l.causaExencion)) {
            m_x.Abrir("SpecialTaxableEvent");
            m_x.Texto("SpecialTaxableEventCode", causa->exenta ? kEventoExenta : kEventoNoSujeta);
            std::string motivo(kPrefijoMotivoIva);
            motivo += causa->texto;
            m_x.Texto("SpecialTaxableEventReason", motivo);
            m_x.Cerrar();
        }
        m_x.Cerrar();
    }

    void Lineas()
    {
        m_x.Abrir("Items");
        for (const InvoiceLine& l : m_f.lineas)
            Linea(l);
        m_x.Cerrar();
    }

    // A single instalment for the whole total, due on the invoice's due date, credited to the IBAN
    // as stored in the account.
    void DatosPago()
    {
        m_x.Abrir("PaymentDetails");
        m_x.Abrir("Installment");
        m_x.Texto("InstallmentDueDate", FormatearFecha(m_f.fechaVencimiento));
        Importe("InstallmentAmount", m_importes.total);
        m_x.Texto("PaymentMeans", "04");
        m_x.Abrir("AccountToBeCredited");
        m_x.Texto("IBAN", m_f.cuenta.iban);
        m_x.Cerrar();
        m_x.Cerrar();
        m_x.Cerrar();
    }

    // With no check address, the document has no AdditionalData element at all.
    void DatosAdicionales()
    {
        if (m_urlCotejo.empty()) return;
        m_x.Abrir("AdditionalData");
        m_x.Texto("InvoiceAdditionalInformation", m_urlCotejo);
        m_x.Cerrar();
    }

    // Most lines carry one of a few rates; the text of the last one is kept.
    const std::string& TextoTasa(Centimos tasa)
    {
        // The empty test covers the first call, when m_ultimaTasa starts at 0, so a first rate of
        // 0 still builds its text. The returned reference changes on the next call with another
        // rate, so each caller uses it at once.
        if (tasa != m_ultimaTasa || m_textoTasa.empty()) {
            m_ultimaTasa = tasa;
            m_textoTasa = TextoCentimos(tasa);
        }
        return m_textoTasa;
    }

    // m_f and m_urlCotejo are borrowed: the invoice and the address text must outlive the
    // Documento, which lives for one Escribir call.
    const Invoice& m_f;
    const double m_retencion;
    const invoice::ImportesFactura m_importes;
    EscritorXml m_x;
    const std::string m_textoRetencion;
    const std::string_view m_urlCotejo;
    Centimos m_ultimaTasa = 0;
    std::string m_textoTasa;
};

} // namespace

double TasaRetencion(const Invoice& factura)
{
    // No selected entry reads as the empty text, which is not a number either.
    const std::string texto = factura.tasaIrpf.value_or(std::string());
    // LeerTasaIrpf decides what is valid; the message quotes the raw text, empty when no entry was
    // selected.
    const std::optional<double> tasa = invoice::LeerTasaIrpf(texto);
    if (!tasa)
        throw ErrorConversion("I.R.P.F.: '" + texto + "' no es un porcentaje de retención válido (de 0 a 99,99)");
    return *tasa;
}

void EscribirFacturae(const Invoice& factura, Salida& salida, std::string_view urlCotejo)
{
    // The rate is evaluated as a constructor argument, before Documento exists, so a throw leaves
    // salida untouched.
    Documento(factura, TasaRetencion(factura), salida, urlCotejo).Escribir();
}

std::string ConstruirFacturae(const Invoice& factura, std::string_view urlCotejo)
{
    // The whole document gathers in a string through SalidaTexto; ErrorConversion reaches the
    // caller.
    std::string texto;
    SalidaTexto salida(texto);
    EscribirFacturae(factura, salida, urlCotejo);
    return texto;
}

bool GuardarFacturae(
    const Invoice& factura, const std::filesystem::path& destino, std::string& error, std::string_view urlCotejo)
{
    // The path overload only builds the atomic file for destino and shares the rest.
    base::ArchivoAtomico archivo(destino);
    return GuardarFacturae(factura, archivo, error, urlCotejo);
}

bool GuardarFacturae(
    const Invoice& factura, base::ArchivoAtomico& archivo, std::string& error, std::string_view urlCotejo)
{
    // Order matters: the rate first, so a bad rate returns false before the file is opened; then
    // open, write, and Confirmar, whose failure also leaves its message in error.
    double tasa = 0;
    try {
        tasa = TasaRetencion(factura);
    } catch (const ErrorConversion& e) {
        error = e.what();
        return false;
    }
    if (!archivo.Abrir(error)) return false;
    SalidaArchivo salida(archivo);
    Documento(factura, tasa, salida, urlCotejo).Escribir();
    return archivo.Confirmar(error);
}

} // namespace facturae
