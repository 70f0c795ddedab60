// The check before writing against the whole conversion of an import file, in this process and on the same
// invoice: read and applied, checked, written. At 100 000 lines the check should take at most a tenth of it.

#include "edicion/FacturaEnEdicion.h"
#include "import/ImportaFactura.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Reloj = std::chrono::steady_clock;

double Ms(Reloj::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The same lines as the conversion benchmark of bench/run: 3 x 10,50 at 10 % discount and 21 % VAT.
void EscribirImportacion(const std::filesystem::path& ruta, int lineas)
{
    std::ofstream f(ruta, std::ios::binary);
    f << "[DATOS_GENERALES]\r\nSERIE=B\r\nFACTURA=" << lineas << "\r\nFECHA=15/03/2021\r\nVENCIMIENTO=14/04/2021\r\n"
      << "LINEAS=" << lineas << "\r\n[VENDEDOR]\r\nENTIDAD=1234\r\nOFICINA=5678\r\nDC=01\r\nCUENTA=0123456789\r\n"
      << "PERSONA=J\r\nNOMBRE=Talleres Diaz S.L.\r\nNIF=B27000001\r\nDIRECCION=Rua Nova, 12\r\nCP=27001\r\n"
      << "POBLACION=Lugo\r\nPROVINCIA=Lugo\r\n[COMPRADOR]\r\nPERSONA=J\r\nNOMBRE=Cliente S.A.\r\nNIF=A15000001\r\n"
      << "DIRECCION=Praza Maior, 1\r\nCP=15001\r\nPOBLACION=A Coruna\r\nPROVINCIA=A Coruna\r\n[LINEAS]\r\n";
    for (int i = 1; i <= lineas; ++i)
        f << "NOMBRE" << i << "=Servicio de mantenimiento, linea " << i << "\r\nPRECIO" << i << "=10,5\r\nCANTIDAD" << i
          << "=3\r\nDTO" << i << "=10\r\nIVA" << i << "=21\r\n";
}

double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int lineas = argc > 1 ? std::stoi(argv[1]) : 100000;
    const std::filesystem::path carpeta = std::filesystem::temp_directory_path()
        / ("brasvel-bench-comprobacion-" + std::to_string(::getpid())); // two runs at once keep apart
    std::filesystem::create_directories(carpeta);
    const std::filesystem::path entrada = carpeta / "F.ini";
    EscribirImportacion(entrada, lineas);

    std::vector<double> conversiones, comprobaciones;
    bool bien = true;
    for (int vez = 0; vez < 3 && bien; ++vez) {
        // The whole conversion, as brasvel-cli convert does it (the check included).
        auto t = Reloj::now();
        std::string error;
        std::vector<facturae::Problema> problemas;
        const std::optional<invoice::Invoice> factura
            = edicion::FacturaImportada(carpeta, entrada, "15", invoice::Hoy(), error, problemas);
        bien = factura && importacion::GenerarDocumento(*factura, carpeta / "F.XML", problemas, error);
        conversiones.push_back(Ms(Reloj::now() - t));
        if (!bien) break;

        t = Reloj::now();
        bien = importacion::ComprobarDocumento(*factura, error).empty() && error.empty();
        comprobaciones.push_back(Ms(Reloj::now() - t));
    }
    std::filesystem::remove_all(carpeta);
    if (!bien) {
        std::fprintf(stderr, "la conversión de %d líneas no se ha hecho\n", lineas);
        return 1;
    }
    const double conversion = Mediana(conversiones), comprobacion = Mediana(comprobaciones);
    std::printf("%d lineas: comprobacion antes de escribir %.1f ms, conversion completa %.1f ms (%.1f %%; objetivo "
                "<= 10 %%)\n",
        lineas, comprobacion, conversion, 100 * comprobacion / conversion);
    return 0;
}
