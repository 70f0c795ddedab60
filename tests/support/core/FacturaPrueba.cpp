/*
 * Builds the invoice fixtures for the document tests. Linea sets a line's inputs and passes it
 * through invoice::MemoriaBeforePost, so that its derived amounts are the ones a stored row would
 * hold. FacturaCompleta fills the issuer, buyer, units, account, series, number, dates, that
 * single line and the totals, so that a test can compare every field.
 */
#include "core/FacturaPrueba.h"

#include "invoice/Memoria.h"

#include <utility>

namespace prueba {

using namespace std::chrono;

invoice::InvoiceLine Linea(double cantidad, double precio, double dto, double iva, std::string descripcion)
{
    invoice::InvoiceLine l;
    l.descripcion = std::move(descripcion);
    l.cantidad = cantidad;
    l.precio = precio;
    l.dto = dto;
    l.iva = iva;
    // Without this call the line keeps only its inputs, and a comparison with a line read back
    // from storage would differ in the derived amounts.
    invoice::MemoriaBeforePost(l);
    return l;
}

invoice::Invoice FacturaCompleta()
{
    invoice::Invoice f;
    f.emisor.tipo = invoice::TipoPersona::Juridica;
    f.emisor.razonSocial = "Talleres Díaz S.L.";
    f.emisor.contacto = "Ana Díaz";
    f.emisor.nombre = "Ana";
    f.emisor.apellido1 = "Díaz";
    f.emisor.apellido2 = "Souto";
    f.emisor.direccion = "Rúa Nova, 12";
    f.emisor.cp = "27001";
    f.emisor.poblacion = "Lugo";
    f.emisor.provincia = "Lugo";
    f.emisor.nif = "B27000001";
    f.emisor.mail = "facturas@talleresdiaz.es";

    f.comprador.tipo = invoice::TipoPersona::Juridica;
    f.comprador.razonSocial = "Concello de Exemplo";
    f.comprador.contacto = "Intervención";
    f.comprador.nombre = "Xoán";
    f.comprador.apellido1 = "Pérez";
    f.comprador.apellido2 = "Vila";
    f.comprador.direccion = "Praza Maior, 1";
    f.comprador.cp = "15001";
    f.comprador.poblacion = "A Coruña";
    f.comprador.provincia = "A Coruña";
    f.comprador.nif = "P1500000A";

    f.unidades = {"L01150001", "Alcaldía", "L01150002", "Intervención Municipal", "L01150003", "Servicios Generales"};
    f.cuenta = {"2100", "0001", "06", "1234567890", "ES2921000001061234567890"};
    f.serie = "A";
    f.numero = "2024-001";
    // The dates use std::chrono calendar syntax, and the due date is 30 days after the invoice
    // date.
    f.fechaFactura = year {2024} / March / 1;
    f.fechaVencimiento = year {2024} / March / 31;
    f.lineas.push_back(Linea(3, 10, 10, 21, "Revisión de caldera"));
    f.tasaIrpf = "0";
    // The totals follow the single line: gross 3 × 10 = 30, discount 10 % = 3, base 27, VAT 21 %
    // of 27 = 5.67, withholding 0, total 27 + 5.67 = 32.67.
    f.totales = {30, 3, 27, 5.67, 0, 32.67};
    return f;
}

} // namespace prueba
