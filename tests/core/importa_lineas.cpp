// The line keys of an import file, read in one pass over [LINEAS], find what five look-ups a line would find;
// and the line table handed over whole.
#include "import/ImportaFactura.h"

#include "core/TempDir.h"
#include "invoice/Conversiones.h"
#include "invoice/Memoria.h"
#include "settings/ProfileFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono;

constexpr char kFichero[] = "[DATOS_GENERALES]\n"
                            "FECHA=1/2/2024\n"
                            "LINEAS=4\n"
                            "[LINEAS]\n"
                            "precio1=1\n" // any case
                            "PRECIO1=2\n" // a later copy is not read
                            " Cantidad1 = 3 \n"
                            "NOMBRE01=cero delante\n" // not line 1
                            "NOMBRE 2=blanco dentro\n" // not line 2
                            "NOMBRE+2=signo\n"
                            "NOMBRE2=\"dos\"\n"
                            "IVA5=21\n" // beyond the count
                            "IVA0=4\n"
                            "IVA99999999999999999999=4\n"
                            ";DTO3=5\n"
                            "DTO3\n"
                            "dto3=7,5\n"
                            "NOMBREX3=x\n"
                            "NOMBRE3=tres\n"
                            "NOMBRE3=otra\n"
                            "[Lineas]\n" // a later copy of the section is not read
                            "NOMBRE4=copia\n"
                            "[OTRA]\n"
                            "IVA4=10\n";

TEST(LeerImportacion, ClavesDeLasLineasComoLasHallariaLeer)
{
    TempDir dir;
    const auto ruta = dir.Escribir("Factura.Ini", kFichero);
    const importacion::Lectura l = importacion::LeerImportacion(ruta, year {2024} / 6 / 1);
    ASSERT_TRUE(l.datos) << l.error;
    const std::vector<importacion::LineaImportada>& lineas = l.datos->lineas;
    ASSERT_EQ(lineas.size(), 4u);

    EXPECT_EQ(lineas[0].precio, 1);
    EXPECT_EQ(lineas[0].cantidad, 3);
    EXPECT_EQ(lineas[0].nombre, "");
    EXPECT_EQ(lineas[1].nombre, "dos");
    EXPECT_EQ(lineas[2].dto, 7.5);
    EXPECT_EQ(lineas[2].nombre, "tres");
    EXPECT_EQ(lineas[3].nombre, "");
    EXPECT_EQ(lineas[3].iva, 0);

    // The same file read key by key through ProfileFile must give the same values. A missing or
    // unreadable number counts as 0 on this side too.
    const settings::ProfileFile ini(ruta);
    const auto numero = [&](const std::string& clave) {
        const auto v = ini.Leer("LINEAS", clave);
        return v ? invoice::TextoANumero(*v).value_or(0) : 0.0;
    };
    for (std::size_t i = 0; i < lineas.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        SCOPED_TRACE(n);
        EXPECT_EQ(lineas[i].nombre, ini.LeerTexto("LINEAS", "NOMBRE" + n));
        EXPECT_EQ(lineas[i].precio, numero("PRECIO" + n));
        EXPECT_EQ(lineas[i].cantidad, numero("CANTIDAD" + n));
        EXPECT_EQ(lineas[i].dto, numero("DTO" + n));
        EXPECT_EQ(lineas[i].iva, numero("IVA" + n));
    }
}

// SacarFilas returns the stored rows in order, with totals computed (2 × 5 = 10). The unsaved
// third row is left out. The table is left empty, with no current row, in Navegar state, and
// Vaciada is the last notice sent.
TEST(Memoria, SacarFilasEntregaLaTablaYLaVacia)
{
    invoice::Memoria m;
    std::vector<invoice::Memoria::Aviso::Tipo> avisos;
    m.Observar([&](const invoice::Memoria::Aviso& a) { avisos.push_back(a.tipo); });
    for (const char* descripcion : {"uno", "dos"}) {
        m.Anadir();
        m.Modificar([&](invoice::InvoiceLine& l) {
            l.descripcion = descripcion;
            l.cantidad = 2;
            l.precio = 5;
        });
        m.Guardar();
    }
    m.Anadir(); // a row in progress is not a stored row
    m.Modificar([](invoice::InvoiceLine& l) { l.descripcion = "a medias"; });

    const std::vector<invoice::InvoiceLine> filas = m.SacarFilas();
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0].descripcion, "uno");
    EXPECT_EQ(filas[1].descripcion, "dos");
    EXPECT_EQ(filas[1].total, 10);
    EXPECT_EQ(m.NumFilas(), 0u);
    EXPECT_EQ(m.Actual(), invoice::Memoria::kNinguna);
    EXPECT_EQ(m.EstadoActual(), invoice::Memoria::Estado::Navegar);
    ASSERT_FALSE(avisos.empty());
    EXPECT_EQ(avisos.back(), invoice::Memoria::Aviso::Tipo::Vaciada);
}

} // namespace
