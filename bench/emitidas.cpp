// The register of issued invoices at 100 000 records: brasvel-cli issue of a 10-line invoice against convert of
// the same file (both write and sync their document; issue also commits its transaction), and register verify and
// register list over the whole register, each with its wall time and peak memory. Targets: issue at most 1.5 x
// convert, verify under 2 s and 64 MB, list under 1 s.

#include "register/Emitidas.h"
#include "invoice/Memoria.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// The process environment, handed to every spawned child so it runs with this benchmark's
// variables.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// One child run. If the spawn fails, segundos and picoMb stay 0 and codigo stays -1; codigo is
// also -1 when the child ends by a signal.
struct Medida
{
    double segundos = 0;
    double picoMb = 0;
    int codigo = -1;
};

// Spawns args[0] with args as its argv and waits for it. The child's stdout goes to /dev/null, so
// a long listing is not shown; its stderr still reaches the terminal.
Medida Ejecutar(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    // Descriptor 1 is reopened on /dev/null only in the child; this process keeps its own stdout
    // for the results table.
    posix_spawn_file_actions_addopen(&acciones, 1, "/dev/null", O_WRONLY, 0);
    // The clock starts before the spawn, so the child's start-up and exit are part of the time
    // measured.
    const auto antes = steady_clock::now();
    pid_t pid = 0;
    Medida m;
    // posix_spawn does not search PATH, so args[0] must be a path to the file, as cli is.
    if (posix_spawn(&pid, argv[0], &acciones, nullptr, argv.data(), environ) == 0) {
        int estado = 0;
        rusage uso {};
        ::wait4(pid, &estado, 0, &uso);
        m.segundos = duration<double>(steady_clock::now() - antes).count();
        m.picoMb = static_cast<double>(uso.ru_maxrss) / 1024.0;
        m.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    }
    posix_spawn_file_actions_destroy(&acciones);
    return m;
}

std::string Ini(const std::string& numero)
{
    std::string s = "[DATOS_GENERALES]\nSERIE=B\nFACTURA=" + numero
        + "\nFECHA=02/06/2025\nLINEAS=10\n[VENDEDOR]\nENTIDAD=1234\nOFICINA=5678\nDC=01\nCUENTA=0123456789\n"
          "PERSONA=J\nNOMBRE=Talleres Diaz S.L.\nNIF=B27000001\nDIRECCION=Rua Nova, 12\nCP=27001\nPOBLACION=Lugo\n"
          "PROVINCIA=Lugo\n[COMPRADOR]\nPERSONA=J\nNOMBRE=Cliente S.A.\nNIF=A15000001\nDIRECCION=Praza Maior, 1\n"
          "CP=15001\nPOBLACION=A Coruna\nPROVINCIA=A Coruna\n[LINEAS]\n";
    for (int i = 1; i <= 10; ++i)
        s += "NOMBRE" + std::to_string(i) + "=Servicio de mantenimiento " + std::to_string(i) + "\nPRECIO"
            + std::to_string(i) + "=10,5\nCANTIDAD" + std::to_string(i) + "=3\nDTO" + std::to_string(i) + "=10\nIVA"
            + std::to_string(i) + "=" + (i % 2 ? "21" : "10") + "\n";
    return s;
}

// Takes a copy, sorts it and returns the element at size/2. With 21 values that is index 10, the
// true median; with an even count it is the upper of the two middle values.
double Mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const long registros = argc > 1 ? std::stol(argv[1]) : 100000;
    // brasvel-cli is looked for beside this benchmark's executable, found through /proc/self/exe.
    const fs::path cli = fs::canonical("/proc/self/exe").parent_path() / "brasvel-cli";
    const fs::path dir = fs::temp_directory_path() / ("brasvel-bench-emitidas-" + std::to_string(::getpid()));
    // Clears anything left under the same pid-based name before the register is made.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path db = dir / "Facturas.db";

    // The register filled through the program's own batch issue, 10 000 invoices a transaction.
    const auto antes = steady_clock::now();
    // Made in a child process, so that the memory it takes is not counted in the peaks measured below.
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        auto r = registro::RegistroFacturas::Abrir(db, true);
        invoice::Invoice modelo;
        modelo.emisor.razonSocial = "Talleres Diaz S.L.";
        modelo.emisor.nif = "B27000001";
        modelo.comprador.razonSocial = "Cliente S.A.";
        modelo.comprador.nif = "A15000001";
        modelo.serie = "A";
        modelo.fechaFactura = year {2025} / January / 10;
        for (int i = 0; i < 3; ++i) {
            invoice::InvoiceLine l;
            l.descripcion = "Servicio " + std::to_string(i);
            l.cantidad = 3;
            l.precio = 10.5;
            l.iva = i == 2 ? 10 : 21;
            invoice::MemoriaBeforePost(l);
            modelo.lineas.push_back(l);
        }
        std::vector<invoice::Invoice> lote;
        // Invoice numbers run from 1 to registros. A batch is issued every 10 000 and at the end,
        // so 25 000 records go in batches of 10 000, 10 000 and 5 000.
        for (long i = 1; i <= registros; ++i) {
            modelo.numero = std::to_string(i);
            lote.push_back(modelo);
            if (lote.size() == 10000 || i == registros) {
                r->EmitirLote(lote, system_clock::now());
                lote.clear();
            }
        }
        // The register must be closed here because _Exit runs no destructors. _Exit also skips the
        // exit handlers and stdio flushing inherited from the parent.
        r.reset();
        std::_Exit(0);
    }
    int estadoHijo = 0;
    // A failed fork, a failed wait, a child killed by a signal or a non-zero status all stop the
    // benchmark.
    if (hijo < 0 || ::waitpid(hijo, &estadoHijo, 0) != hijo || !WIFEXITED(estadoHijo) || WEXITSTATUS(estadoHijo) != 0) {
        std::fprintf(stderr, "bench: the register could not be made\n");
        return 1;
    }
    std::printf("register of %ld records made in %.1f s (%.0f MB)\n", registros,
        duration<double>(steady_clock::now() - antes).count(),
        static_cast<double>(fs::file_size(db)) / (1024.0 * 1024.0));

    // An odd count, so the median is a single middle run.
    constexpr int kVeces = 21;
    std::vector<double> convert, issue;
    for (int i = 0; i < kVeces; ++i) {
        // Each run gets its own invoice number and file names, X0 to X20.
        const std::string n = "X" + std::to_string(i);
        const fs::path ini = dir / (n + ".ini");
        std::ofstream(ini) << Ini(n);
        // Both commands read the same file; only issue is given the register.
        const Medida c = Ejecutar({cli.string(), "convert", ini.string(), "-o", (dir / (n + "-c.xml")).string()});
        const Medida e = Ejecutar(
            {cli.string(), "issue", ini.string(), "-o", (dir / (n + "-e.xml")).string(), "--register", db.string()});
        if (c.codigo != 0 || e.codigo != 0) {
            std::fprintf(stderr, "bench: convert or issue failed (%d, %d)\n", c.codigo, e.codigo);
            return 1;
        }
        convert.push_back(c.segundos);
        issue.push_back(e.segundos);
    }
    const double mc = Mediana(convert), me = Mediana(issue);
    std::printf("%-34s %8.1f ms\n", "convert, 10 lines (median of 21)", mc * 1000);
    std::printf(
        "%-34s %8.1f ms   %.2f x convert (target <= 1.5)\n", "issue into the register (median)", me * 1000, me / mc);

    // Verify and list run once each, over the register plus the invoices issued above.
    const Medida v = Ejecutar({cli.string(), "register", "verify", "--register", db.string()});
    std::printf("%-34s %8.2f s   %6.1f MB peak   (target < 2 s, < 64 MB)%s\n", "register verify", v.segundos, v.picoMb,
        v.codigo == 0 ? "" : "  FAILED");
    const Medida l = Ejecutar({cli.string(), "register", "list", "--register", db.string()});
    std::printf("%-34s %8.2f s   %6.1f MB peak   (target < 1 s)%s\n", "register list", l.segundos, l.picoMb,
        l.codigo == 0 ? "" : "  FAILED");
    // A second argument keeps the register there, for a closer look.
    if (argc > 2) fs::rename(db, argv[2]);
    fs::remove_all(dir);
    // The exit status reflects only verify and list; convert and issue failures have already
    // returned 1.
    return v.codigo == 0 && l.codigo == 0 ? 0 : 1;
}
