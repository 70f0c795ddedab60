#pragma once
// The pieces the command line's `send` and the window's background sending are made of: where to send, one
// round of the queue for the command line, and a thread that runs rounds when told and retries after a failure,
// which a closing program stops at once.

#include "agency/Cola.h"
#include "agency/Conexion.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace agencia {

// The address `send` uses: `direccion` when given (tests only), otherwise the agency's for the register's
// environment, on the seal ports for a seal certificate.
std::string DireccionDeEnvio(
    const std::string& direccion, EntornoAgencia entorno, const signing::Credencial& credencial);

struct OrdenEnviar
{
    std::string direccion; // --endpoint, empty for the agency's own
    std::filesystem::path ca; // --ca
    EntornoAgencia entorno = EntornoAgencia::Produccion;
};

struct SalidaEnviar
{
    std::vector<std::string> lineas; // one per record: "NUMSERIE: Correcto", ...
    std::string resumen;
    int codigo = 0; // 0 when every record is Correcto; 1 when any is not, or is still pending
};

// `send`: the user asks for it, so a queue the agency stopped runs again; then what is pending goes, waiting
// where the flow control says so.
SalidaEnviar EjecutarEnviar(AlmacenEnvios& almacen, const Obligado& obligado, const signing::Credencial& credencial,
    const OrdenEnviar& orden, Reloj& reloj, const Avance& avance = {});

// Runs rounds of sending on a thread of its own: after Avisar (a record issued, the program started, the user
// resumed the queue) and, while records wait after a failure, again after `reintento`. The destructor gives up
// any wait or exchange under way and returns at once.
class EnvioEnSegundoPlano
{
public:
    // One round: sends with the clock and the cancel flag given (both end the round when the program closes).
    using Ronda = std::function<ResultadoEnvio(Reloj& reloj, const std::atomic<bool>& cancelar)>;
    // Called on the sending thread after each round; a window passes it on to its own thread without waiting for
    // it (the destructor, on the window's thread, waits for the sending thread).
    using AlTerminar = std::function<void(const ResultadoEnvio&)>;

    EnvioEnSegundoPlano(
        Ronda ronda, AlTerminar alTerminar, std::chrono::milliseconds reintento = std::chrono::minutes(10));
    ~EnvioEnSegundoPlano();
    EnvioEnSegundoPlano(const EnvioEnSegundoPlano&) = delete;
    EnvioEnSegundoPlano& operator=(const EnvioEnSegundoPlano&) = delete;

    void Avisar();

private:
    void Trabajar();

    Ronda m_ronda;
    AlTerminar m_alTerminar;
    std::chrono::milliseconds m_reintento;
    RelojSistema m_reloj;
    std::atomic<bool> m_cancelar {false};
    std::mutex m_mutex;
    std::condition_variable m_aviso;
    bool m_avisado = false;
    bool m_parar = false;
    std::thread m_hilo;
};

} // namespace agencia
