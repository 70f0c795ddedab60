#pragma once
// The sending queue: every record without a final answer goes to the agency in chain order, at most 1000 to a
// message, with the agency's flow control; each answer is stored per record. A network failure, a timeout, a
// Fault of type Server or an unreadable answer changes nothing but the queue's times: the records stay pending.
// A Fault of the client's kind or a whole-message rejection stops the queue, with the agency's words, until the
// user acts.

#include "agency/Conexion.h"
#include "agency/Mensaje.h"
#include "agency/Respuesta.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace agencia {

using Instante = std::chrono::system_clock::time_point;

// Until the agency has said otherwise, a message waits this long after the one before.
inline constexpr std::chrono::seconds kEsperaInicial {60};

struct RegistroEnCola
{
    std::int64_t id = 0;
    std::string xml; // the stored fragment, sent byte for byte
};

// The agency's final answer about one record.
struct Anotacion
{
    std::int64_t id = 0;
    EstadoRegistro estado = EstadoRegistro::Correcto;
    int codigo = 0; // the agency's error code, 0 when none
    std::string descripcion; // the agency's words
    std::string csv; // the message's secure verification code; the agency gives it once
};

// What the queue keeps between rounds, and between runs of the program.
struct EstadoCola
{
    std::optional<Instante> ultimoEnvio; // when the last message was sent, answered or not
    std::optional<int> espera; // the last TiempoEsperaEnvio, in seconds
    std::string detenida; // why the queue is stopped; empty while it runs
    bool incidencia = false; // records are late because sending failed: the next messages say so
};

// The queue's state as the register's key/value table keeps it: "ultimo_envio" (seconds since 1970, UTC),
// "espera" (seconds), "detenida" (the agency's words) and "incidencia" ("S" or "N"). Every key is written, so an
// old value never outlives its clearing.
std::vector<std::pair<std::string, std::string>> ValoresCola(const EstadoCola& cola);
// A missing or unreadable value reads as if nothing had been kept.
EstadoCola LeerValoresCola(const std::function<std::optional<std::string>(std::string_view clave)>& valor);

// What the queue needs from the register. Methods report failure by throwing std::exception with a Spanish
// message; the queue then stops its round and reports it, and nothing is taken as sent.
class AlmacenEnvios
{
public:
    virtual ~AlmacenEnvios() = default;
    // The first `maximo` records without a final answer, in chain order.
    virtual std::vector<RegistroEnCola> Pendientes(std::size_t maximo) = 0;
    virtual std::size_t ContarPendientes() = 0;
    virtual EstadoCola LeerCola() = 0;
    // The answers of one message and the queue's state after it, together or not at all.
    virtual void Guardar(const std::vector<Anotacion>& respuestas, const EstadoCola& cola) = 0;
};

class Reloj
{
public:
    virtual ~Reloj() = default;
    virtual Instante Ahora() = 0;
    // Returns when `hasta` has come, true; or earlier, false, when the wait was given up.
    virtual bool EsperarHasta(Instante hasta) = 0;
};

class RelojSistema final : public Reloj
{
public:
    Instante Ahora() override;
    bool EsperarHasta(Instante hasta) override;
    // Ends the wait under way and every later one (the program is closing).
    void Cancelar();

private:
    std::mutex m_mutex;
    std::condition_variable m_aviso;
    bool m_cancelado = false;
};

// One record of the round as the user is told about it.
struct LineaEnvio
{
    IdRegistro id;
    std::optional<EstadoRegistro> estado; // nullopt: still pending
    int codigo = 0;
    std::string descripcion;
};

struct ResultadoEnvio
{
    enum class Fin {
        Hecho, // nothing is left pending
        SinRespuesta, // a failure that changes nothing: sent again later
        Detenida, // the agency refused the message; the queue waits for the user
        Cancelado,
        ErrorLocal, // the register could not be read or written
    };
    Fin fin = Fin::Hecho;
    std::string mensaje; // Spanish: why the round ended, when it was not Hecho
    std::vector<LineaEnvio> lineas; // the records of the messages sent, in order
    std::size_t mensajes = 0; // messages sent
    std::size_t pendientes = 0; // records still pending at the end
};

// A sign of life for the user while a round runs: "Esperando 60 s…", "Enviando 1000 registros…".
using Avance = std::function<void(const std::string& texto)>;

// Sends what is pending, message after message, waiting where the flow control says so, until nothing is
// pending or a message fails. A stopped queue sends nothing.
ResultadoEnvio EnviarPendientes(
    AlmacenEnvios& almacen, Transporte& transporte, Reloj& reloj, const Obligado& obligado, const Avance& avance = {});

// The user has acted on a stopped queue: it runs again from the next round.
void ReanudarCola(AlmacenEnvios& almacen);

} // namespace agencia
