// The sending queue's rules that need no network: the flow control's waits, the reading of the agency's
// answers, and what happens when the register or a stored record fails.

#include "agency/Cola.h"
#include "agency/Informe.h"
#include "agency/Orden.h"
#include "core/Agencia.h"
#include "core/AlmacenMemoria.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>

namespace {

using agencia::EstadoRegistro;
using agencia::Respuesta;
using Fin = agencia::ResultadoEnvio::Fin;
using namespace std::chrono_literals;

// The issuer placed in every envelope these tests build.
const agencia::Obligado kObligado {"Talleres Díaz S.L.", prueba::kNifPrueba};

// Records each envelope it is given and answers through responder; by default every record gets
// the default Contestacion, which LineasDeEnvio reports as Correcto.
class TransporteFalso final : public agencia::Transporte
{
public:
    std::function<agencia::Intercambio(const std::string&)> responder = [](const std::string& sobre) {
        return Respondido(
            prueba::RespuestaAgencia(sobre, [](const prueba::RegistroRecibido&) { return prueba::Contestacion {}; }));
    };
    std::vector<std::string> enviados;

    // Packs a body into the exchange form that every responder here returns.
    static agencia::Intercambio Respondido(std::string cuerpo)
    {
        return {true, 200, std::move(cuerpo), {}, false};
    }
    agencia::Intercambio Enviar(const std::string& sobre) override
    {
        enviados.push_back(sobre);
        return responder(sobre);
    }
};

// Adds n alta records numbered from one; n = 2 gives F-1 and F-2.
void Anadir(prueba::AlmacenMemoria& almacen, int n)
{
    for (int i = 1; i <= n; ++i)
        almacen.Anadir(prueba::RegistroAltaPrueba("F-" + std::to_string(i)));
}

// A smaller message waits out the last time the agency gave (a minute until it gives one) from the last
// message; a full one goes at once; a clock put back never makes the wait longer than that time.
TEST(Cola, EsperaAntesDeCadaMensaje)
{
    struct Caso
    {
        const char* nombre;
        int pendientes;
        std::optional<std::chrono::seconds> haceUltimo; // nullopt: nothing was ever sent
        std::optional<int> espera;
        std::optional<std::chrono::seconds> esperaHasta; // from now; nullopt: no wait
    };
    // Traces: last send 10 s ago with no agency time gives the first minute, 60 − 10 = 50 s; with
    // agency time 30, 30 − 10 = 20 s; 120 s ago is already past 30; 1000 pending make a full
    // message and go at once; a last send 3600 s in the future still waits only 30 s.
    const Caso casos[] = {
        {"nunca se envió nada", 3, std::nullopt, std::nullopt, std::nullopt},
        {"el primer minuto", 3, 10s, std::nullopt, 50s},
        {"el tiempo de la agencia", 3, 10s, 30, 20s},
        {"el tiempo ya pasó", 3, 120s, 30, std::nullopt},
        {"mil esperando van ya", 1000, 10s, 30, std::nullopt},
        {"reloj atrasado una hora", 3, -3600s, 30, 30s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        prueba::AlmacenMemoria almacen;
        prueba::RelojFalso reloj;
        TransporteFalso transporte;
        Anadir(almacen, c.pendientes);
        // Expected waits are absolute instants measured from this starting time.
        const agencia::Instante inicio = reloj.ahora;
        if (c.haceUltimo) almacen.Cola().ultimoEnvio = inicio - *c.haceUltimo;
        almacen.Cola().espera = c.espera;

        // In every case, all the pending records go in a single message, including the 1000.
        EXPECT_EQ(agencia::EnviarPendientes(almacen, transporte, reloj, kObligado).fin, Fin::Hecho);
        std::vector<agencia::Instante> esperadas;
        if (c.esperaHasta) esperadas.push_back(inicio + *c.esperaHasta);
        // RelojFalso records each instant it was asked to wait for; an empty list means there was
        // no wait.
        EXPECT_EQ(reloj.esperas, esperadas);
        EXPECT_EQ(transporte.enviados.size(), 1u);
    }
}

// The queue's state survives the register's key/value table; values it cannot read count as never kept.
TEST(Cola, EstadoEnLaTablaDeValores)
{
    // Round trip through ValoresCola and LeerValoresCola with every field set.
    agencia::EstadoCola cola;
    cola.ultimoEnvio = agencia::Instante(1'742'032'800s);
    cola.espera = 90;
    cola.detenida = "La Agencia Tributaria ha rechazado el envío: Codigo[4104].";
    cola.incidencia = true;
    std::map<std::string, std::string, std::less<>> tabla;
    for (const auto& [clave, valor] : agencia::ValoresCola(cola))
        tabla[clave] = valor;
    const auto leer = [&](std::string_view clave) -> std::optional<std::string> {
        const auto it = tabla.find(clave);
        return it == tabla.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    agencia::EstadoCola leida = agencia::LeerValoresCola(leer);
    EXPECT_EQ(leida.ultimoEnvio, cola.ultimoEnvio);
    EXPECT_EQ(leida.espera, cola.espera);
    EXPECT_EQ(leida.detenida, cola.detenida);
    EXPECT_TRUE(leida.incidencia);

    // An empty state written over the full one must read back empty, so it has to overwrite every
    // key the full state wrote.
    for (const auto& [clave, valor] : agencia::ValoresCola({}))
        tabla[clave] = valor;
    leida = agencia::LeerValoresCola(leer);
    EXPECT_FALSE(leida.ultimoEnvio);
    EXPECT_FALSE(leida.espera);
    EXPECT_EQ(leida.detenida, "");
    EXPECT_FALSE(leida.incidencia);

    // A time that is not a number, a negative wait and an unrecognised flag are each read as never
    // kept.
    tabla = {{"ultimo_envio", "ayer"}, {"espera", "-5"}, {"incidencia", "s"}};
    leida = agencia::LeerValoresCola(leer);
    EXPECT_FALSE(leida.ultimoEnvio);
    EXPECT_FALSE(leida.espera);
    EXPECT_FALSE(leida.incidencia);
}

TEST(Cola, EsperaCanceladaNoEnvia)
{
    // A clock that always refuses to wait, as a cancelled wait would.
    struct RelojCancelado final : agencia::Reloj
    {
        agencia::Instante Ahora() override
        {
            return agencia::Instante(1000s);
        }
        bool EsperarHasta(agencia::Instante) override
        {
            return false;
        }
    } reloj;
    prueba::AlmacenMemoria almacen;
    TransporteFalso transporte;
    Anadir(almacen, 2);
    // The last send is now, so a wait comes before the two records; its refusal must end the run
    // as Cancelado with nothing sent and both records still pending.
    almacen.Cola().ultimoEnvio = reloj.Ahora();
    const agencia::ResultadoEnvio r = agencia::EnviarPendientes(almacen, transporte, reloj, kObligado);
    EXPECT_EQ(r.fin, Fin::Cancelado);
    EXPECT_TRUE(transporte.enviados.empty());
    EXPECT_EQ(r.pendientes, 2u);
}

// An alta and the anulación of the same invoice in one message are told apart by the kind of operation.
TEST(Cola, AltaYAnulacionDeLaMismaFactura)
{
    prueba::AlmacenMemoria almacen;
    prueba::RelojFalso reloj;
    TransporteFalso transporte;
    almacen.Anadir(prueba::RegistroAltaPrueba("F-1"));
    almacen.Anadir(prueba::RegistroAnulacionPrueba("F-1"));
    // Rejects only the anulación, so the two F-1 records must get different answers.
    transporte.responder = [](const std::string& sobre) {
        return TransporteFalso::Respondido(prueba::RespuestaAgencia(sobre, [](const prueba::RegistroRecibido& r) {
            if (r.anulacion) return prueba::Contestacion {"Incorrecto", 3002, "No existe el registro.", ""};
            return prueba::Contestacion {};
        }));
    };
    const agencia::ResultadoEnvio r = agencia::EnviarPendientes(almacen, transporte, reloj, kObligado);
    EXPECT_EQ(agencia::LineasDeEnvio(r),
        (std::vector<std::string> {"F-1: Correcto", "F-1 (anulación): Incorrecto (3002) No existe el registro."}));
    // Rows keep the order in which they were added: 0 is the alta, 1 the anulación.
    EXPECT_EQ(almacen.Filas()[0].respuesta->estado, EstadoRegistro::Correcto);
    EXPECT_EQ(almacen.Filas()[1].respuesta->estado, EstadoRegistro::Incorrecto);
}

// Answers that leave records without a word: those records stay pending; a whole rejection stops the queue.
TEST(Cola, RespuestasIncompletas)
{
    struct Caso
    {
        const char* nombre;
        std::function<std::string(const std::string&)> responder;
        Fin fin;
        std::size_t pendientes;
    };
    const Caso casos[] = {
        {"solo el primero",
            [](const std::string& sobre) {
                std::string r = prueba::RespuestaAgencia(
                    sobre, [](const prueba::RegistroRecibido&) { return prueba::Contestacion {}; });
                // The second line is dropped.
                const std::size_t a = r.find("<tikR:RespuestaLinea>", r.find("<tikR:RespuestaLinea>") + 1);
                // 22 is the length of "</tikR:RespuestaLinea>", so the erase removes the whole
                // second line, closing tag included, leaving F-2 unanswered.
                return r.erase(a, r.find("</tikR:RespuestaLinea>", a) + 22 - a);
            },
            Fin::SinRespuesta, 1},
        {"líneas de otras facturas",
            [](const std::string&) {
                // The answer speaks only of F-9, so neither F-1 nor F-2 gets a line and both stay
                // pending.
                const std::string otra = prueba::RegistroAltaPrueba("F-9");
                return prueba::RespuestaAgencia(agencia::ConstruirSobre({kObligado}, {otra}),
                    [](const prueba::RegistroRecibido&) { return prueba::Contestacion {}; });
            },
            Fin::SinRespuesta, 2},
        {"envío incorrecto sin líneas",
            [](const std::string&) {
                // Answer to an envelope holding no records, with its overall status turned from
                // Correcto into Incorrecto; 8 is the length of "Correcto" and e + 1 skips the '>'.
                std::string r = prueba::RespuestaAgencia(
                    "<x/>", [](const prueba::RegistroRecibido&) { return prueba::Contestacion {}; });
                const std::size_t e = r.find(">Correcto<");
                return r.replace(e + 1, 8, "Incorrecto");
            },
            Fin::Detenida, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        prueba::AlmacenMemoria almacen;
        prueba::RelojFalso reloj;
        TransporteFalso transporte;
        Anadir(almacen, 2);
        // Captures c by reference, which stays valid because the call runs within the same loop
        // pass.
        transporte.responder
            = [&](const std::string& sobre) { return TransporteFalso::Respondido(c.responder(sobre)); };
        const agencia::ResultadoEnvio r = agencia::EnviarPendientes(almacen, transporte, reloj, kObligado);
        EXPECT_EQ(r.fin, c.fin) << r.mensaje;
        EXPECT_EQ(almacen.ContarPendientes(), c.pendientes);
        // A run that is left incomplete sends no second message.
        EXPECT_EQ(transporte.enviados.size(), 1u);
    }
}

TEST(Cola, ErroresLocalesNoDanNadaPorEnviado)
{
    {
        SCOPED_TRACE("el registro no guarda la respuesta");
        prueba::AlmacenMemoria almacen;
        prueba::RelojFalso reloj;
        TransporteFalso transporte;
        Anadir(almacen, 2);
        // The agency answers, but the answers cannot be stored: the run ends in ErrorLocal with
        // exit code 1, and both records stay pending.
        almacen.fallarAlGuardar = true;
        const agencia::ResultadoEnvio r = agencia::EnviarPendientes(almacen, transporte, reloj, kObligado);
        EXPECT_EQ(r.fin, Fin::ErrorLocal);
        EXPECT_EQ(r.mensaje, "No se puede escribir en el registro: disco lleno.");
        EXPECT_EQ(almacen.ContarPendientes(), 2u);
        EXPECT_EQ(agencia::CodigoDeSalida(r), 1);
    }
    {
        SCOPED_TRACE("un registro guardado ilegible");
        prueba::AlmacenMemoria almacen;
        prueba::RelojFalso reloj;
        TransporteFalso transporte;
        Anadir(almacen, 1);
        // A truncated record as the second row; the error names it as number 2 and nothing at all
        // is sent, not even the readable first record.
        almacen.Anadir("<sf:RegistroAlta xmlns:sf=\"x\"><sf:IDVersion>1.0</sf:IDVersion>");
        const agencia::ResultadoEnvio r = agencia::EnviarPendientes(almacen, transporte, reloj, kObligado);
        EXPECT_EQ(r.fin, Fin::ErrorLocal);
        EXPECT_NE(r.mensaje.find("número 2"), std::string::npos) << r.mensaje;
        EXPECT_TRUE(transporte.enviados.empty());
    }
}

TEST(LeerRespuesta, FallosYTextosQueNoSonRespuesta)
{
    struct Caso
    {
        const char* nombre;
        std::string cuerpo;
        Respuesta::Tipo tipo;
        const char* fallo;
    };
    const std::string soap = "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>";
    // A Server fault with a subcode is still a server fault; any other code is treated as a client
    // fault; a SOAP 1.2 envelope, a DOCTYPE and an empty body are all unreadable.
    const Caso casos[] = {
        {"Server", prueba::FalloSoap("Server", "Error interno"), Respuesta::Tipo::FalloServidor, "Error interno"},
        {"Server con subcódigo",
            soap
                + "<e:Fault><faultcode>e:Server.Ocupado</faultcode><faultstring>Ocupado"
                  "</faultstring></e:Fault></e:Body></e:Envelope>",
            Respuesta::Tipo::FalloServidor, "Ocupado"},
        {"Client", prueba::FalloSoap("Client", "Codigo[4102].El XML no cumple el esquema."),
            Respuesta::Tipo::FalloCliente, "Codigo[4102].El XML no cumple el esquema."},
        {"otro código SOAP", soap + "<e:Fault><faultcode>e:VersionMismatch</faultcode></e:Fault></e:Body></e:Envelope>",
            Respuesta::Tipo::FalloCliente, "Sin descripción (e:VersionMismatch)"},
        {"SOAP 1.2", "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body/></e:Envelope>",
            Respuesta::Tipo::Ilegible, "la respuesta no es un sobre SOAP 1.1"},
        {"DOCTYPE", "<!DOCTYPE e [<!ENTITY a \"b\">]>" + soap + "</e:Body></e:Envelope>", Respuesta::Tipo::Ilegible,
            "la respuesta no es XML"},
        {"sin estado del envío", soap + "<r:RespuestaRegFactuSistemaFacturacion xmlns:r=\"r\"/></e:Body></e:Envelope>",
            Respuesta::Tipo::Ilegible, "la respuesta no trae el estado del envío"},
        {"vacía", "", Respuesta::Tipo::Ilegible, "la respuesta no es XML"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Respuesta r = agencia::LeerRespuesta(c.cuerpo);
        EXPECT_EQ(r.tipo, c.tipo);
        EXPECT_EQ(r.fallo, c.fallo);
    }
}

} // namespace

namespace {

// Rounds on the sending thread: one per notice, another after the retry time while records wait after a
// failure, none after a stop; closing ends a long wait at once.
TEST(EnvioEnSegundoPlano, RondasAvisosYReintentos)
{
    std::mutex m;
    std::condition_variable cambio;
    std::vector<Fin> rondas;
    // The result of each round, indexed by the number of rounds already reported; a fourth round
    // would throw from at().
    std::vector<Fin> guion = {Fin::SinRespuesta, Fin::Hecho, Fin::Detenida};
    {
        agencia::EnvioEnSegundoPlano envio(
            [&](agencia::Reloj&, const std::atomic<bool>&) {
                std::lock_guard bloqueo(m);
                agencia::ResultadoEnvio r;
                r.fin = guion.at(rondas.size());
                // A failed round leaves one record pending, which is what brings the retry.
                r.pendientes = r.fin == Fin::Hecho ? 0 : 1;
                return r;
            },
            [&](const agencia::ResultadoEnvio& r) {
                std::lock_guard bloqueo(m);
                rondas.push_back(r.fin);
                cambio.notify_all();
            },
            std::chrono::milliseconds(1));
        std::unique_lock bloqueo(m);
        // No round runs before the first notice.
        EXPECT_TRUE(rondas.empty());
        bloqueo.unlock();
        envio.Avisar();
        bloqueo.lock();
        // The failed round is retried without a notice.
        ASSERT_TRUE(cambio.wait_for(bloqueo, 60s, [&] { return rondas.size() == 2; }));
        bloqueo.unlock();
        // The second notice brings the Detenida round; after it, no further round runs although
        // one record is still pending.
        envio.Avisar();
        bloqueo.lock();
        ASSERT_TRUE(cambio.wait_for(bloqueo, 60s, [&] { return rondas.size() == 3; }));
    }
    // Checked after the closing brace has destroyed envio, so no round ran during the shutdown
    // either.
    EXPECT_EQ(rondas, (std::vector<Fin> {Fin::SinRespuesta, Fin::Hecho, Fin::Detenida}));
}

TEST(EnvioEnSegundoPlano, CerrarCortaLaEsperaDelControlDeFlujo)
{
    // Signals that the round has reached the flow-control wait, so destruction happens in the
    // middle of that wait.
    std::promise<void> esperando;
    bool cancelado = false;
    {
        agencia::EnvioEnSegundoPlano envio(
            [&](agencia::Reloj& reloj, const std::atomic<bool>& cancelar) {
                esperando.set_value();
                agencia::ResultadoEnvio r;
                // An hour-long wait that returns false when it is cut short.
                r.fin = reloj.EsperarHasta(reloj.Ahora() + std::chrono::hours(1)) ? Fin::Hecho : Fin::Cancelado;
                cancelado = cancelar.load();
                return r;
            },
            nullptr);
        envio.Avisar();
        // Once the round is inside the wait, the block ends and destroying envio must end the
        // wait; otherwise the test would hang for an hour.
        esperando.get_future().wait();
    }
    // The cancel flag was already set when the cut-short wait returned.
    EXPECT_TRUE(cancelado);
}

} // namespace
