#include "facturae/Facturae.h"

#include "base/ArchivoAtomico.h"
#include "facturae/EscritorXml.h"
#include "facturae/FormatosTexto.h"
#include "invoice/Conversiones.h"
#include "invoice/Redondeo.h"

#include <array>
#include <optional>

namespace facturae {
namespace {

using invoice::Invoice;
using invoice::InvoiceLine;
using invoice::Party;
using invoice::TipoPersona;

constexpr std::string_view kDescripcionCanon = "CANON:CUOTA FIJA.";
constexpr std::string_view kMotivoExencion
    = "Exento de IVA según lo indicado en el artículo 8 del Real Decreto Ley 15/2020";
constexpr std::array<double, 4> kTiposIva {21, 10, 4, 0};

class SalidaTexto : public Salida
{
public:
    explicit SalidaTexto(std::string& texto)
        : m_texto(texto)
    { }
    void Escribir(std::string_view texto) override
    {
        m_texto += texto;
    }

private:
    std::string& m_texto;
};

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
    Documento(const Invoice& factura, double tasaRetencion, Salida& salida)
        : m_f(factura)
        , m_retencion(tasaRetencion)
        , m_x(salida)
        , m_textoRetencion(FormatearImporte(tasaRetencion))
    {
        for (size_t g = 0; g < kTiposIva.size(); ++g)
            m_textosTipo[g] = FormatearImporte(kTiposIva[g]);
    }

    void Escribir()
    {
        m_x.Declaracion();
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
        m_x.Terminar();
    }

private:
    void Importe(std::string_view nombre, double valor)
    {
        m_x.Texto(nombre, FormatearImporte(valor));
    }

    // An amount wrapped in its own element, as in <TaxableBase><TotalAmount>…
    void ImporteEnvuelto(std::string_view envoltorio, std::string_view texto)
    {
        m_x.Abrir(envoltorio);
        m_x.Texto("TotalAmount", texto);
        m_x.Cerrar();
    }

    void Impuesto(std::string_view codigo, std::string_view tasa, std::string_view base, std::string_view cuota)
    {
        m_x.Abrir("Tax");
        m_x.Texto("TaxTypeCode", codigo);
        m_x.Texto("TaxRate", tasa);
        ImporteEnvuelto("TaxableBase", base);
        ImporteEnvuelto("TaxAmount", cuota);
        m_x.Cerrar();
    }

    void CabeceraFichero()
    {
        const std::string total = FormatearImporte(m_f.totales.total);
        m_x.Abrir("FileHeader");
        m_x.Texto("SchemaVersion", "3.2.1");
        m_x.Texto("Modality", "I");
        m_x.Texto("InvoiceIssuerType", "EM");
        m_x.Abrir("Batch");
        m_x.Texto("BatchIdentifier", m_f.comprador.nif + m_f.serie);
        m_x.Texto("InvoicesCount", "1");
        ImporteEnvuelto("TotalInvoicesAmount", total);
        ImporteEnvuelto("TotalOutstandingAmount", total);
        ImporteEnvuelto("TotalExecutableAmount", total);
        m_x.Texto("InvoiceCurrencyCode", "EUR");
        m_x.Cerrar();
        m_x.Cerrar();
    }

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
        m_x.Texto("PersonTypeCode", p.tipo == TipoPersona::Fisica ? "F" : "J");
        m_x.Texto("ResidenceTypeCode", "R");
        m_x.Texto("TaxIdentificationNumber", p.nif);
        m_x.Cerrar();
    }

    // The name block of a party, LegalEntity or Individual; the issuer adds its contact details.
    void Persona(const Party& p, bool emisor)
    {
        if (p.tipo == TipoPersona::Juridica) {
            m_x.Abrir("LegalEntity");
            m_x.Texto("CorporateName", p.razonSocial);
            m_x.Texto("TradeName", p.contacto);
        } else {
            m_x.Abrir("Individual");
            m_x.Texto("Name", p.nombre);
            m_x.Texto("FirstSurname", p.apellido1);
            m_x.Texto("SecondSurname", p.apellido2);
        }
        Direccion(p);
        if (emisor) {
            m_x.Abrir("ContactDetails");
            m_x.Texto("ElectronicMail", p.mail);
            m_x.Cerrar();
        }
        m_x.Cerrar();
    }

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
        // Each group's base is rounded after every addition, in the order of the lines.
        std::array<double, kTiposIva.size()> bases {};
        for (const InvoiceLine& l : m_f.lineas)
            for (size_t g = 0; g < kTiposIva.size(); ++g)
                if (l.iva == kTiposIva[g]) bases[g] = invoice::Redondear2(bases[g] + l.total);
        m_x.Abrir("TaxesOutputs");
        for (size_t g = 0; g < kTiposIva.size(); ++g) {
            if (!(bases[g] > 0)) continue;
            const double tipo = kTiposIva[g];
            const double cuota = tipo == 0 ? 0.0 : invoice::Redondear2(bases[g] * tipo / 100);
            Impuesto("01", m_textosTipo[g], FormatearImporte(bases[g]), FormatearImporte(cuota));
        }
        m_x.Cerrar();
    }

    void ImpuestosRetenidos()
    {
        if (!(m_retencion > 0)) return;
        m_x.Abrir("TaxesWithheld");
        Impuesto("04", m_textoRetencion, FormatearImporte(m_f.totales.base), FormatearImporte(m_f.totales.irpf));
        m_x.Cerrar();
    }

    void TotalesFactura()
    {
        const auto& t = m_f.totales;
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

    void Linea(const InvoiceLine& l)
    {
        const bool canon = l.descripcion == kDescripcionCanon;
        m_x.Abrir("InvoiceLine");
        if (!l.expediente.empty()) {
            m_x.Texto("FileReference", l.expediente);
            if (l.fechaExpediente && *l.fechaExpediente != invoice::kFechaCero)
                m_x.Texto("FileDate", FormatearFecha(*l.fechaExpediente));
        }
        m_x.Texto("ItemDescription", l.descripcion);
        Importe("Quantity", l.cantidad);
        m_x.Texto("UnitOfMeasure", "01");
        Importe("UnitPriceWithoutTax", l.precio);
        const double coste = l.cantidad * l.precio;
        m_x.Texto("TotalCost", canon ? TextoSeisDecimales(coste) : FormatearImporte(coste));
        if (l.dto > 0) {
            m_x.Abrir("DiscountsAndRebates");
            m_x.Abrir("Discount");
            m_x.Texto("DiscountReason", "Dto. General");
            Importe("DiscountRate", l.dto);
            Importe("DiscountAmount", l.descuento.value_or(0));
            m_x.Cerrar();
            m_x.Cerrar();
        }
        const std::string base = FormatearImporte(l.total);
        m_x.Texto("GrossAmount", canon ? TextoSeisDecimales(l.total) : base);
        if (m_retencion > 0) {
            m_x.Abrir("TaxesWithheld");
            Impuesto("04", m_textoRetencion, base, TextoImpuestoLinea(l.total * m_retencion / 100));
            m_x.Cerrar();
        }
        m_x.Abrir("TaxesOutputs");
        Impuesto("01", TextoTipo(l.iva), base, TextoImpuestoLinea(l.IvaLinea()));
        m_x.Cerrar();
        if (l.exento) {
            m_x.Abrir("SpecialTaxableEvent");
            m_x.Texto("SpecialTaxableEventCode", "02");
            m_x.Texto("SpecialTaxableEventReason", kMotivoExencion);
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

    void DatosPago()
    {
        m_x.Abrir("PaymentDetails");
        m_x.Abrir("Installment");
        m_x.Texto("InstallmentDueDate", FormatearFecha(m_f.fechaVencimiento));
        Importe("InstallmentAmount", m_f.totales.total);
        m_x.Texto("PaymentMeans", "04");
        m_x.Abrir("AccountToBeCredited");
        m_x.Texto("IBAN", m_f.cuenta.iban);
        m_x.Cerrar();
        m_x.Cerrar();
        m_x.Cerrar();
    }

    // Most lines carry one of the usual rates; their texts are made once per document.
    std::string TextoTipo(double tipo) const
    {
        for (size_t g = 0; g < kTiposIva.size(); ++g)
            if (tipo == kTiposIva[g]) return m_textosTipo[g];
        return FormatearImporte(tipo);
    }

    const Invoice& m_f;
    const double m_retencion;
    EscritorXml m_x;
    const std::string m_textoRetencion;
    std::array<std::string, kTiposIva.size()> m_textosTipo;
};

} // namespace

double TasaRetencion(const Invoice& factura)
{
    // No selected entry reads as the empty text, which is not a number either.
    const std::string texto = factura.tasaIrpf.value_or(std::string());
    const std::optional<double> tasa = invoice::TextoANumero(texto);
    if (!tasa) throw ErrorConversion("'" + texto + "' no es un valor numérico válido");
    return *tasa;
}

void EscribirFacturae(const Invoice& factura, Salida& salida)
{
    Documento(factura, TasaRetencion(factura), salida).Escribir();
}

std::string ConstruirFacturae(const Invoice& factura)
{
    std::string texto;
    SalidaTexto salida(texto);
    EscribirFacturae(factura, salida);
    return texto;
}

bool GuardarFacturae(const Invoice& factura, const std::filesystem::path& destino, std::string& error)
{
    base::ArchivoAtomico archivo(destino);
    return GuardarFacturae(factura, archivo, error);
}

bool GuardarFacturae(const Invoice& factura, base::ArchivoAtomico& archivo, std::string& error)
{
    double tasa = 0;
    try {
        tasa = TasaRetencion(factura);
    } catch (const ErrorConversion& e) {
        error = e.what();
        return false;
    }
    if (!archivo.Abrir(error)) return false;
    SalidaArchivo salida(archivo);
    Documento(factura, tasa, salida).Escribir();
    return archivo.Confirmar(error);
}

} // namespace facturae
