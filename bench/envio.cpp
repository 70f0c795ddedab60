// Building and sending one message of 1000 billing records to the tests' loopback server, which demands the
// client certificate and answers every record: CPU time of the sending thread, wall time and the process's peak
// memory (the server's thread and the 1000 stored records included). Targets: under 1 s of CPU, under 64 MB.

#include "agency/Cola.h"
#include "core/Agencia.h"
#include "core/AlmacenMemoria.h"
#include "core/Pki.h"
#include "core/ServidorAgencia.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

// CPU time of the calling thread only, so the loopback server's thread in this process is not
// counted.
double CpuHilo()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The process-wide high-water mark in MB. It never goes down, so each printed row shows the peak
// reached so far.
double PicoMb()
{
    rusage uso {};
    getrusage(RUSAGE_SELF, &uso);
    return static_cast<double>(uso.ru_maxrss) / 1024.0;
}

} // namespace

int main()
{
    const std::filesystem::path carpeta
        = std::filesystem::temp_directory_path() / ("brasvel-bench-envio-" + std::to_string(::getpid()));
    // Exit status; it is set to 1 when a send does not end as expected. The inner block destroys
    // the server, transport and certificates before the folder is removed.
    int salida = 0;
    {
        prueba::Pki pki(carpeta);
        pki.Certificado("servidor", "/CN=127.0.0.1", 2);
        pki.Certificado("cliente", "/CN=Talleres Diaz/serialNumber=IDCES-B27000001", 3);
        const auto p12 = pki.Pkcs12("cliente", "clave", prueba::Pki::Cifrado::Actual, "cliente.p12");
        auto apertura = signing::AbrirCertificado(p12, signing::Secreto("clave"), std::chrono::system_clock::now());
        if (!apertura.credencial) {
            std::fprintf(stderr, "bench_envio: %s\n", apertura.error.c_str());
            return 1;
        }
        // Every request is answered with status 200 and a response built from its body, giving
        // each record a default Contestacion.
        prueba::ServidorAgencia servidor(pki.Carpeta() / "servidor.pem", pki.Carpeta() / "servidor.key", pki.Ca(),
            [](const prueba::ServidorAgencia::Peticion& p) {
                return prueba::ServidorAgencia::Contestar {prueba::ServidorAgencia::Contestar::Accion::Responder, 200,
                    prueba::RespuestaAgencia(
                        p.cuerpo, [](const prueba::RegistroRecibido&) { return prueba::Contestacion {}; })};
            });
        agencia::Conexion conexion;
        conexion.direccion = servidor.Direccion();
        conexion.ca = pki.Ca();
        agencia::TransporteHttps transporte(*apertura.credencial, conexion);

        std::printf("pico antes de enviar (programa, certificados y servidor en marcha): %.1f MB\n", PicoMb());
        std::printf("%-8s %10s %10s %10s %12s\n", "vez", "cpu s", "segundos", "pico MB", "sobre MB");
        double mejorCpu = 1e9;
        // Three runs; the best CPU time is reported at the end.
        for (int vez = 1; vez <= 3; ++vez) {
            // A fresh store each run, holding 1000 pending records.
            prueba::AlmacenMemoria almacen;
            for (int i = 1; i <= 1000; ++i)
                almacen.Anadir(prueba::RegistroAltaPrueba("B-2025-" + std::to_string(i)));
            prueba::RelojFalso reloj;
            const double cpu0 = CpuHilo();
            const auto t0 = std::chrono::steady_clock::now();
            const agencia::ResultadoEnvio r
                = agencia::EnviarPendientes(almacen, transporte, reloj, {"Talleres", "B27000001"});
            const double pared = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const double cpu = CpuHilo() - cpu0;
            // Success needs a Hecho ending, exactly one message and no records left pending,
            // meaning all 1000 went in that single message.
            if (r.fin != agencia::ResultadoEnvio::Fin::Hecho || r.mensajes != 1 || almacen.ContarPendientes() != 0) {
                std::fprintf(stderr, "bench_envio: el envío no terminó bien: %s\n", r.mensaje.c_str());
                salida = 1;
                break;
            }
            const auto recibidas = servidor.Recibidas();
            // The body of the last request the server received, in MiB.
            const double sobreMb = static_cast<double>(recibidas.back().cuerpo.size()) / 1048576.0;
            std::printf("%-8d %10.3f %10.3f %10.1f %12.2f\n", vez, cpu, pared, PicoMb(), sobreMb);
            mejorCpu = std::min(mejorCpu, cpu);
        }
        if (salida == 0)
            std::printf("mensaje de 1000 registros: %.3f s de CPU (objetivo < 1 s), pico %.1f MB (objetivo < 64 MB)\n",
                mejorCpu, PicoMb());
    }
    // The error_code overload keeps a cleanup failure from throwing.
    std::error_code ec;
    std::filesystem::remove_all(carpeta, ec);
    return salida;
}
