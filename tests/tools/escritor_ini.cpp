// Saves Registro.Ini and a document in <carpeta>, alternating two different complete versions of each, and
// reports every finished save with one byte on standard output ('r' settings, 'd' document).
//   escritor_ini <carpeta>                 until killed
//   escritor_ini <carpeta> <rondas>        that many rounds (one round saves both files)
//   escritor_ini <carpeta> lleno <bytes>   version 1 of both once, with files limited to <bytes>; prints
//                                          each save's error text on a line, exit 0 when both failed
// A failed save (outside "lleno") prints its error and exits with 2.

#include "facturae/Facturae.h"
#include "invoice/Memoria.h"
#include "settings/Registro.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono;

constexpr const char* kDocumento = "factura.xml";

invoice::Party Emisor(int version)
{
    invoice::Party p;
    p.tipo = invoice::TipoPersona::Juridica;
    p.razonSocial = version == 0 ? "Talleres Díaz S.L." : "Construcciones Souto Vila e Fillos S.L.";
    p.contacto = version == 0 ? "Ana" : "Xoán Pérez";
    p.direccion = version == 0 ? "Rúa Nova, 12" : std::string(600, 'x');
    p.cp = version == 0 ? "27001" : "15001";
    p.poblacion = version == 0 ? "Lugo" : "A Coruña";
    p.provincia = p.poblacion;
    p.nif = version == 0 ? "B27000001" : "B15000002";
    p.mail = "facturas@example.es";
    return p;
}

invoice::BankAccount Banco(int version)
{
    invoice::BankAccount b;
    b.entidad = version == 0 ? "1234" : "2100";
    b.oficina = "5678";
    b.dc = "06";
    b.cuenta = version == 0 ? "1234567890" : "0200051332";
    b.iban = version == 0 ? "ES6012345678061234567890" : "ES7621005678060200051332";
    return b;
}

// Version 1 is far longer, so that a kill can land in the middle of writing it.
invoice::Invoice Factura(int version)
{
    invoice::Invoice f;
    f.emisor = Emisor(version);
    f.comprador = Emisor(1 - version);
    f.cuenta = Banco(version);
    f.serie = "A";
    f.numero = std::to_string(version + 1);
    f.fechaFactura = year {2021} / 3 / 15;
    f.fechaVencimiento = year {2021} / 4 / 14;
    f.tasaIrpf = "0";
    const int lineas = version == 0 ? 3 : 400;
    for (int i = 0; i < lineas; ++i) {
        invoice::InvoiceLine l;
        l.descripcion = "Línea " + std::to_string(i);
        l.cantidad = 2;
        l.precio = 10.5 + i;
        invoice::MemoriaBeforePost(l);
        f.lineas.push_back(l);
    }
    return f;
}

bool Guardar(const std::filesystem::path& carpeta, int version, bool registro, std::string& error)
{
    if (registro) return settings::GuardarMisDatos(carpeta, Banco(version), Emisor(version), error);
    static const invoice::Invoice facturas[2] = {Factura(0), Factura(1)};
    return facturae::GuardarFacturae(facturas[version], carpeta / kDocumento, error);
}

void Avisar(char c)
{
    if (::write(STDOUT_FILENO, &c, 1) != 1) std::_Exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "uso: escritor_ini <carpeta> [rondas | lleno <bytes>]\n");
        return 1;
    }
    const std::filesystem::path carpeta = argv[1];
    std::string error;

    if (argc == 4 && std::string(argv[2]) == "lleno") {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limite = std::strtoull(argv[3], nullptr, 10);
        const rlimit r {limite, limite};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) return 1;
        int fallos = 0;
        for (const bool registro : {true, false}) {
            error.clear();
            if (!Guardar(carpeta, 1, registro, error)) ++fallos;
            std::printf("%s\n", error.c_str());
        }
        return fallos == 2 ? 0 : 2;
    }

    const long rondas = argc > 2 ? std::atol(argv[2]) : -1;
    for (long i = 0; rondas < 0 || i < rondas; ++i) {
        const int version = static_cast<int>(i % 2);
        for (const bool registro : {true, false}) {
            if (!Guardar(carpeta, version, registro, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 2;
            }
            Avisar(registro ? 'r' : 'd');
        }
    }
    return 0;
}
