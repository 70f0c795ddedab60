// The sending against a server of our own on 127.0.0.1 that demands a client certificate from a throwaway
// authority and answers as the tax agency does.

#include "agency/Cola.h"
#include "agency/Informe.h"
#include "agency/Orden.h"
#include "core/Agencia.h"
#include "core/AlmacenMemoria.h"
#include "core/Pki.h"
#include "core/Proceso.h"
#include "core/ServidorAgencia.h"
#include "core/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <set>

namespace {

using agencia::EstadoRegistro;
using prueba::Contestacion;
using prueba::ServidorAgencia;
using Accion = ServidorAgencia::Contestar::Accion;
using Fin = agencia::ResultadoEnvio::Fin;

// The issuer passed to every sending in this file; its NIF comes from the test helpers.
const agencia::Obligado kObligado {"Talleres Díaz & Hijos S.L.", prueba::kNifPrueba};

// The authority and the client credential are built once for the suite. Each test gets a new
// fixture object from gtest, so the store, the fake clock and the progress list start empty in
// every test.
class Envio : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_carpeta = new TempDir;
        s_pki = new prueba::Pki(s_carpeta->Ruta() / "pki");
        s_pki->Certificado("servidor", "/CN=127.0.0.1/O=Agencia de pruebas", 2);
        s_pki->Certificado("cliente", "/CN=Talleres Diaz/serialNumber=IDCES-B27000001", 3);
        const auto p12 = s_pki->Pkcs12("cliente", "clave", prueba::Pki::Cifrado::Actual, "cliente.p12");
        auto apertura = signing::AbrirCertificado(p12, signing::Secreto("clave"), std::chrono::system_clock::now());
        // If the certificate cannot be opened, the reason from AbrirCertificado is printed with
        // the failure.
        ASSERT_TRUE(apertura.credencial) << apertura.error;
        s_credencial = new signing::Credencial(std::move(*apertura.credencial));
    }
    // The folder is deleted last, because the PKI's files and the credential's source live inside
    // it.
    static void TearDownTestSuite()
    {
        delete s_credencial;
        delete s_pki;
        delete s_carpeta;
    }

    // A server with the authority's own certificate; `manejador` answers each request.
    std::unique_ptr<ServidorAgencia> Servidor(ServidorAgencia::Manejador manejador)
    {
        // The server presents servidor.pem and servidor.key, written in the PKI folder by the
        // suite setup. It is also given the same authority, so that it can demand and check the
        // client's certificate.
        const auto& c = s_pki->Carpeta();
        return std::make_unique<ServidorAgencia>(c / "servidor.pem", c / "servidor.key", s_pki->Ca(), manejador);
    }

    // Runs one sending with a new transport that trusts only the test authority, within the time
    // limit `plazo`. Each call works on the fixture's store, clock and issuer, so several calls in
    // one test continue the same queue. Progress texts are appended to `avances` in order.
    agencia::ResultadoEnvio Enviar(
        const ServidorAgencia& servidor, std::chrono::milliseconds plazo = std::chrono::seconds(20))
    {
        agencia::Conexion conexion;
        conexion.direccion = servidor.Direccion();
        conexion.ca = s_pki->Ca();
        conexion.plazoTotal = plazo;
        agencia::TransporteHttps transporte(*s_credencial, conexion);
        return agencia::EnviarPendientes(
            almacen, transporte, reloj, kObligado, [this](const std::string& t) { avances.push_back(t); });
    }

    // Adds registration records F-desde to F-hasta, both ends included, in that order. For
    // example, Anadir(1, 3) adds F-1, F-2 and F-3, and that is the order in which they are sent.
    void Anadir(int desde, int hasta)
    {
        for (int i = desde; i <= hasta; ++i)
            almacen.Anadir(prueba::RegistroAltaPrueba("F-" + std::to_string(i)));
    }

    std::size_t Pendientes()
    {
        return almacen.ContarPendientes();
    }

    // A normal HTTP answer with `cuerpo` as body and status 200 unless another is given.
    static ServidorAgencia::Contestar Responder(std::string cuerpo, int estado = 200)
    {
        return {Accion::Responder, estado, std::move(cuerpo)};
    }

    // The suite-wide objects are raw pointers, so that SetUpTestSuite can create them and
    // TearDownTestSuite can destroy them.
    static inline TempDir* s_carpeta = nullptr;
    static inline prueba::Pki* s_pki = nullptr;
    static inline signing::Credencial* s_credencial = nullptr;
    prueba::AlmacenMemoria almacen;
    prueba::RelojFalso reloj;
    std::vector<std::string> avances;
};

TEST_F(Envio, TodoCorrectoConUnMensajeValido)
{
    // Two registrations and the cancellation of F-1 all go in a single message.
    almacen.Anadir(prueba::RegistroAltaPrueba("F-1"));
    almacen.Anadir(prueba::RegistroAltaPrueba("F-2"));
    almacen.Anadir(prueba::RegistroAnulacionPrueba("F-1"));
    std::string respuesta;
    const auto servidor = Servidor([&](const ServidorAgencia::Peticion& p) {
        // The answer text is kept so that it can be checked later against the response schema. An
        // empty Contestacion means Correcto, and 7 is the waiting time the answer asks for.
        respuesta = prueba::RespuestaAgencia(
            p.cuerpo, [](const prueba::RegistroRecibido&) { return Contestacion {}; }, 7);
        return Responder(respuesta);
    });

    const agencia::ResultadoEnvio r = Enviar(*servidor);
    EXPECT_EQ(r.fin, Fin::Hecho) << r.mensaje;
    EXPECT_EQ(agencia::LineasDeEnvio(r),
        (std::vector<std::string> {"F-1: Correcto", "F-2: Correcto", "F-1 (anulación): Correcto"}));
    EXPECT_EQ(agencia::CodigoDeSalida(r), 0);
    // Every stored row takes the state and CSV of the answer. The CSV matches the three records of
    // this message; the next test, with five records, expects A-PRUEBA5.
    for (const auto& f : almacen.Filas()) {
        ASSERT_TRUE(f.respuesta);
        EXPECT_EQ(f.respuesta->estado, EstadoRegistro::Correcto);
        EXPECT_EQ(f.respuesta->csv, "A-PRUEBA3");
    }
    // The waiting time the agency asked for is kept in the queue, and the time of this sending is
    // taken from the fake clock.
    EXPECT_EQ(almacen.Cola().espera, 7);
    EXPECT_EQ(almacen.Cola().ultimoEnvio, reloj.ahora);

    const auto recibidas = servidor->Recibidas();
    // One request carries all three records.
    ASSERT_EQ(recibidas.size(), 1u);
    EXPECT_EQ(prueba::ValidarMensajeAgencia(recibidas[0].cuerpo, "SuministroLR.xsd"), std::vector<std::string> {});
    EXPECT_EQ(prueba::ValidarMensajeAgencia(respuesta, "RespuestaSuministro.xsd"), std::vector<std::string> {});
    // The request line and headers are compared literally, as the agency's endpoint expects them.
    EXPECT_NE(recibidas[0].cabeceras.find("POST /wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP HTTP/1.1"),
        std::string::npos);
    EXPECT_NE(recibidas[0].cabeceras.find("SOAPAction: \"\""), std::string::npos);
    EXPECT_NE(recibidas[0].cabeceras.find("Content-Type: text/xml; charset=utf-8"), std::string::npos);
    // The server saw the client certificate's subject, so the client did authenticate with it.
    EXPECT_NE(recibidas[0].cliente.find("CN=Talleres Diaz"), std::string::npos);
    // The first sending of a queue is not marked as late.
    EXPECT_FALSE(prueba::LeerPeticion(recibidas[0].cuerpo).incidencia);
}

TEST_F(Envio, CadaRegistroGuardaSuRespuesta)
{
    struct Caso
    {
        const char* numSerie;
        Contestacion contestacion;
        EstadoRegistro estado;
        int codigo;
        const char* linea;
    };
    // F-4 and F-5 get a duplicate answer (code 3000) whose last field is the state the agency
    // already holds. That state decides the stored state, while the duplicate's code and text stay
    // in the line.
    const std::vector<Caso> casos = {
        {"F-1", {}, EstadoRegistro::Correcto, 0, "F-1: Correcto"},
        {"F-2", {"Incorrecto", 1100, "Valor o tipo incorrecto del campo: NumSerieFactura", ""},
            EstadoRegistro::Incorrecto, 1100,
            "F-2: Incorrecto (1100) Valor o tipo incorrecto del campo: NumSerieFactura"},
        {"F-3", {"AceptadoConErrores", 2005, "El campo ImporteTotal tiene un valor incorrecto", ""},
            EstadoRegistro::AceptadoConErrores, 2005,
            "F-3: AceptadoConErrores (2005) El campo ImporteTotal tiene un valor incorrecto"},
        // A record the agency already holds counts as sent, in the state it holds it.
        {"F-4", {"Incorrecto", 3000, "Registro de facturación duplicado.", "Correcta"}, EstadoRegistro::Correcto, 3000,
            "F-4: Correcto (3000) Registro de facturación duplicado."},
        {"F-5", {"Incorrecto", 3000, "Registro de facturación duplicado.", "AceptadaConErrores"},
            EstadoRegistro::AceptadoConErrores, 3000,
            "F-5: AceptadoConErrores (3000) Registro de facturación duplicado."},
    };
    // The server looks up each record's answer by serial number. `at` throws for any number not in
    // the cases.
    std::map<std::string, Contestacion> porNumero;
    for (const Caso& c : casos) {
        almacen.Anadir(prueba::RegistroAltaPrueba(c.numSerie));
        porNumero[c.numSerie] = c.contestacion;
    }
    const auto servidor = Servidor([&](const ServidorAgencia::Peticion& p) {
        return Responder(prueba::RespuestaAgencia(
            p.cuerpo, [&](const prueba::RegistroRecibido& r) { return porNumero.at(r.numSerie); }));
    });

    const agencia::ResultadoEnvio r = Enviar(*servidor);
    EXPECT_EQ(r.fin, Fin::Hecho) << r.mensaje;
    // With incorrect and accepted-with-errors records among the answers, the exit code is 1.
    EXPECT_EQ(agencia::CodigoDeSalida(r), 1);
    const std::vector<std::string> lineas = agencia::LineasDeEnvio(r);
    ASSERT_EQ(lineas.size(), casos.size());
    for (std::size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].numSerie);
        // Rows keep the order in which they were added, which is also the order of the report
        // lines.
        const auto& respuesta = almacen.Filas()[i].respuesta;
        ASSERT_TRUE(respuesta);
        EXPECT_EQ(respuesta->estado, casos[i].estado);
        EXPECT_EQ(respuesta->codigo, casos[i].codigo);
        EXPECT_EQ(respuesta->csv, "A-PRUEBA5");
        EXPECT_EQ(lineas[i], casos[i].linea);
    }
    // The counts follow from the stored states: F-1 and F-4 correct (2), F-3 and F-5 accepted with
    // errors (2), F-2 incorrect (1).
    EXPECT_EQ(agencia::ResumenDeEnvio(r),
        "5 registros contestados: 2 correctos, 2 aceptados con errores, 1 incorrecto; 0 pendientes.");
}

// Whatever leaves the sending without the agency's answer changes nothing but the queue's times: the records
// wait, and the next message says it comes late.
TEST_F(Envio, SinRespuestaNadaCambia)
{
    struct Caso
    {
        const char* nombre;
        ServidorAgencia::Contestar contestar;
        const char* mensaje;
    };
    // Covers a server-side SOAP fault, a cut connection, silence, an HTML error page and truncated
    // XML. Each case is named by the phrase its message must contain.
    const std::vector<Caso> casos = {
        {"fallo Server",
            Responder(prueba::FalloSoap("Server", "Codigo[4108].Error técnico al obtener el certificado."), 500),
            "no ha podido atender el envío: Codigo[4108]"},
        {"conexión cortada tras leer la petición", {Accion::Cortar, 0, {}}, "La conexión se cortó"},
        {"sin respuesta a tiempo", {Accion::Callar, 0, {}}, "no ha respondido a tiempo"},
        {"página de error", Responder("<html><body>503 Service Unavailable</body></html>", 503),
            "no se puede leer (la respuesta no es un sobre SOAP 1.1, HTTP 503)"},
        {"XML cortado", Responder("<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\"><env:Bo"),
            "no se puede leer (la respuesta no es XML, HTTP 200)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Only the store is reset between cases; the clock and `avances` carry over.
        almacen = {};
        Anadir(1, 2);
        const auto servidor = Servidor([&](const ServidorAgencia::Peticion&) { return c.contestar; });
        // The time limit only runs out against the silent server; on a loaded machine it may do so before the
        // server has read the whole request.
        const bool callar = c.contestar.accion == Accion::Callar;
        const agencia::ResultadoEnvio r = Enviar(*servidor, std::chrono::milliseconds(callar ? 1500 : 20000));
        EXPECT_EQ(r.fin, Fin::SinRespuesta);
        EXPECT_NE(r.mensaje.find(c.mensaje), std::string::npos) << r.mensaje;
        // The silent server may not have logged the request before the client gives up, so only
        // "at most one" holds for it.
        EXPECT_LE(servidor->Recibidas().size(), 1u);
        if (!callar) {
            EXPECT_EQ(servidor->Recibidas().size(), 1u);
        }
        // Both records stay pending, both in the store and in the result.
        EXPECT_EQ(Pendientes(), 2u);
        EXPECT_EQ(r.pendientes, 2u);
        EXPECT_EQ(agencia::LineasDeEnvio(r), (std::vector<std::string> {"F-1: pendiente", "F-2: pendiente"}));
        EXPECT_EQ(agencia::CodigoDeSalida(r), 1);
        // The queue is marked late, but not stopped, because none of these outcomes is a refusal
        // by the agency.
        EXPECT_TRUE(almacen.Cola().incidencia);
        EXPECT_TRUE(almacen.Cola().detenida.empty());
        EXPECT_EQ(almacen.Cola().ultimoEnvio, reloj.ahora);
    }
}

// The agency stored the records but the answer was lost: they go again, late, and the duplicate answer settles
// them; once nothing is late, messages no longer say so.
TEST_F(Envio, TrasUnCorteSeReenviaYElDuplicadoLoSalda)
{
    Anadir(1, 3);
    std::set<std::string> guardados;
    int peticiones = 0;
    const auto servidor = Servidor([&](const ServidorAgencia::Peticion& p) -> ServidorAgencia::Contestar {
        // The server remembers every number it has stored. A second arrival of the same number
        // gets the duplicate answer with Correcta as the held state.
        const auto responder = [&](const prueba::RegistroRecibido& r) {
            if (guardados.count(r.numSerie))
                return Contestacion {"Incorrecto", 3000, "Registro de facturación duplicado.", "Correcta"};
            guardados.insert(r.numSerie);
            return Contestacion {};
        };
        // The answer is built, and so the records are stored, before the first request is cut. The
        // agency therefore keeps F-1 to F-3 although the client never sees that answer.
        const std::string respuesta = prueba::RespuestaAgencia(p.cuerpo, responder, 60);
        if (++peticiones == 1) return {Accion::Cortar, 0, {}};
        return Responder(respuesta);
    });

    EXPECT_EQ(Enviar(*servidor).fin, Fin::SinRespuesta);
    // The moment of the cut is kept, because the next sending must wait until 60 s after it.
    const agencia::Instante corte = reloj.ahora;
    almacen.Anadir(prueba::RegistroAltaPrueba("F-4"));
    // This sending carries F-1 to F-3 again, together with the new F-4.
    const agencia::ResultadoEnvio r = Enviar(*servidor);
    EXPECT_EQ(r.fin, Fin::Hecho) << r.mensaje;
    // No waiting time had come back yet: the first minute applies from the lost message on.
    EXPECT_EQ(reloj.esperas, std::vector<agencia::Instante> {corte + std::chrono::seconds(60)});
    EXPECT_EQ(agencia::LineasDeEnvio(r),
        (std::vector<std::string> {"F-1: Correcto (3000) Registro de facturación duplicado.",
            "F-2: Correcto (3000) Registro de facturación duplicado.",
            "F-3: Correcto (3000) Registro de facturación duplicado.", "F-4: Correcto"}));
    EXPECT_EQ(Pendientes(), 0u);

    // Nothing is late any more, so this third message must go without the incidence mark.
    almacen.Anadir(prueba::RegistroAltaPrueba("F-5"));
    EXPECT_EQ(Enviar(*servidor).fin, Fin::Hecho);
    const auto recibidas = servidor->Recibidas();
    ASSERT_EQ(recibidas.size(), 3u);
    EXPECT_FALSE(prueba::LeerPeticion(recibidas[0].cuerpo).incidencia);
    // Only the message sent after the cut is marked late, and the mark still validates against the
    // schema.
    EXPECT_TRUE(prueba::LeerPeticion(recibidas[1].cuerpo).incidencia);
    EXPECT_FALSE(prueba::LeerPeticion(recibidas[2].cuerpo).incidencia);
    EXPECT_EQ(prueba::ValidarMensajeAgencia(recibidas[1].cuerpo, "SuministroLR.xsd"), std::vector<std::string> {});
}

// A server that cannot prove it is the agency gets no record: one whose certificate comes from an authority the
// client does not trust (its name copied from the trusted one), and one trusted but made out to another name.
TEST_F(Envio, ServidorSinCertificadoDeConfianzaNoRecibeNada)
{
    prueba::Pki otra(s_carpeta->Ruta() / "otra");
    // Same subject name as the trusted server but issued by another authority, so only the issuer
    // fails.
    const std::filesystem::path impostor = otra.Certificado("impostor", "/CN=127.0.0.1/O=Impostor", 2);
    // Issued by the trusted authority, but its CN does not match 127.0.0.1.
    const std::filesystem::path otroNombre = s_pki->Certificado("otro", "/CN=otro.example/O=Agencia de pruebas", 4);
    for (const std::filesystem::path& certificado : {impostor, otroNombre}) {
        SCOPED_TRACE(certificado.filename());
        almacen = {};
        Anadir(1, 1);
        // `replace_extension` changes the path in place, so a copy is used to derive the key file
        // beside the certificate.
        std::filesystem::path clave = certificado;
        ServidorAgencia servidor(certificado, clave.replace_extension(".key"), s_pki->Ca(),
            [](const ServidorAgencia::Peticion&) { return Responder("no debería llegar"); });

        const agencia::ResultadoEnvio r = Enviar(servidor);
        EXPECT_EQ(r.fin, Fin::SinRespuesta);
        EXPECT_NE(r.mensaje.find("no ha presentado un certificado de confianza"), std::string::npos) << r.mensaje;
        // At least one connection reached the server, so the refusal happened in the TLS handshake
        // and not because no server was listening.
        EXPECT_GE(servidor.Conexiones(), 1);
        EXPECT_TRUE(servidor.Recibidas().empty());
        EXPECT_EQ(Pendientes(), 1u);
    }
}

// 2 500 records: two full messages at once, the rest after the time the agency returned, all in chain order.
TEST_F(Envio, ControlDeFlujoConMensajesDeMil)
{
    Anadir(1, 2500);
    const auto servidor = Servidor([&](const ServidorAgencia::Peticion& p) {
        // Every answer asks for a 3 s wait before the next sending.
        return Responder(prueba::RespuestaAgencia(
            p.cuerpo, [](const prueba::RegistroRecibido&) { return Contestacion {}; }, 3));
    });
    const auto inicio = reloj.ahora;

    const agencia::ResultadoEnvio r = Enviar(*servidor);
    EXPECT_EQ(r.fin, Fin::Hecho) << r.mensaje;
    EXPECT_EQ(r.mensajes, 3u);
    const auto recibidas = servidor->Recibidas();
    ASSERT_EQ(recibidas.size(), 3u);
    std::vector<std::size_t> tamanos;
    // A single counter runs across all three messages, so `enOrden` stays true only if F-1 to
    // F-2500 arrive in one unbroken sequence.
    int esperado = 1;
    bool enOrden = true;
    for (const auto& p : recibidas) {
        // The schema also holds a message to 1000 records.
        EXPECT_EQ(prueba::ValidarMensajeAgencia(p.cuerpo, "SuministroLR.xsd"), std::vector<std::string> {});
        const auto peticion = prueba::LeerPeticion(p.cuerpo);
        tamanos.push_back(peticion.registros.size());
        for (const auto& rr : peticion.registros)
            enOrden = enOrden && rr.numSerie == "F-" + std::to_string(esperado++);
    }
    EXPECT_EQ(tamanos, (std::vector<std::size_t> {1000, 1000, 500}));
    EXPECT_TRUE(enOrden);
    // The fake clock only moves while waiting: both full messages went at the start, the last 3 s after them.
    EXPECT_EQ(reloj.esperas, std::vector<agencia::Instante> {inicio + std::chrono::seconds(3)});
    EXPECT_EQ(avances,
        (std::vector<std::string> {"Enviando 1000 registros a la Agencia Tributaria…",
            "Enviando 1000 registros a la Agencia Tributaria…",
            "Esperando 3 s antes del siguiente envío, como pide la Agencia Tributaria…",
            "Enviando 500 registros a la Agencia Tributaria…"}));
    EXPECT_EQ(Pendientes(), 0u);
    EXPECT_EQ(agencia::CodigoDeSalida(r), 0);
}

// A message the agency refuses as a whole stops the queue with its words until the user acts.
TEST_F(Envio, RechazoDelMensajeDetieneLaCola)
{
    struct Caso
    {
        const char* nombre;
        // Builds the body of the refusal from the request body, since the line-level case has to
        // answer each record.
        std::function<std::string(const std::string&)> responder;
        const char* palabras;
    };
    // A Client SOAP fault and a 4xxx code in the record lines both count as refusing the whole
    // message. The queue keeps the words "Codigo[n]." followed by the text.
    const std::vector<Caso> casos = {
        {"fallo Client",
            [](const std::string&) {
                return prueba::FalloSoap("Client",
                    "Codigo[4104].Error en la cabecera: el valor del campo NIF del "
                    "bloque ObligadoEmision no está identificado.");
            },
            "La Agencia Tributaria ha rechazado el envío: Codigo[4104].Error en la cabecera: el valor del campo NIF "
            "del bloque ObligadoEmision no está identificado."},
        {"código 4xxx en las líneas",
            [](const std::string& cuerpo) {
                return prueba::RespuestaAgencia(cuerpo, [](const prueba::RegistroRecibido&) {
                    return Contestacion {"Incorrecto", 4102, "El XML no cumple el esquema.", ""};
                });
            },
            "La Agencia Tributaria ha rechazado el envío: Codigo[4102].El XML no cumple el esquema."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        almacen = {};
        Anadir(1, 2);
        // Captured by reference, so the test can switch the server to accepting between sendings.
        bool rechazar = true;
        const auto servidor = Servidor([&](const ServidorAgencia::Peticion& p) {
            if (rechazar) return Responder(c.responder(p.cuerpo), 500);
            return Responder(
                prueba::RespuestaAgencia(p.cuerpo, [](const prueba::RegistroRecibido&) { return Contestacion {}; }));
        });

        agencia::ResultadoEnvio r = Enviar(*servidor);
        EXPECT_EQ(r.fin, Fin::Detenida);
        EXPECT_EQ(r.mensaje, c.palabras);
        EXPECT_EQ(almacen.Cola().detenida, c.palabras);
        EXPECT_EQ(Pendientes(), 2u);

        rechazar = false;
        // The server would now accept, but a stopped queue sends nothing: the server still has
        // only the first request.
        r = Enviar(*servidor);
        EXPECT_EQ(r.fin, Fin::Detenida);
        EXPECT_EQ(servidor->Recibidas().size(), 1u);

        // Only an explicit resume clears the stop; after it, the same two records go and are
        // settled.
        agencia::ReanudarCola(almacen);
        r = Enviar(*servidor);
        EXPECT_EQ(r.fin, Fin::Hecho) << r.mensaje;
        EXPECT_EQ(Pendientes(), 0u);
    }
}

// `send` resumes a queue the agency had stopped (the user asks for it) and reports each record.
TEST_F(Envio, LaOrdenEnviarReanudaYDaUnaLineaPorRegistro)
{
    Anadir(1, 2);
    // The queue starts stopped, as a refusal would have left it.
    almacen.Cola().detenida = "La Agencia Tributaria ha rechazado el envío: Codigo[4104].";
    const auto servidor = Servidor([&](const ServidorAgencia::Peticion& p) {
        return Responder(prueba::RespuestaAgencia(p.cuerpo, [](const prueba::RegistroRecibido& r) {
            if (r.numSerie == "F-2") return Contestacion {"Incorrecto", 1100, "Valor incorrecto.", ""};
            return Contestacion {};
        }));
    });
    // EjecutarEnviar clears the stop before sending, which the last check confirms.
    const agencia::SalidaEnviar s
        = agencia::EjecutarEnviar(almacen, kObligado, *s_credencial, {servidor->Direccion(), s_pki->Ca()}, reloj);
    EXPECT_EQ(s.lineas, (std::vector<std::string> {"F-1: Correcto", "F-2: Incorrecto (1100) Valor incorrecto."}));
    EXPECT_EQ(s.resumen, "2 registros contestados: 1 correcto, 0 aceptados con errores, 1 incorrecto; 0 pendientes.");
    // F-2 came back Incorrecto, so the exit code is 1.
    EXPECT_EQ(s.codigo, 1);
    EXPECT_TRUE(almacen.Cola().detenida.empty());
}

// A company's seal certificate goes to the agency's seal ports; any other to the usual ones.
TEST_F(Envio, DireccionSegunElEntornoYElCertificado)
{
    // The PKI folder also holds ca.key, which is used here to sign the seal certificate by hand.
    const std::filesystem::path c = s_pki->Carpeta();
    const std::string base = (c / "sello").string();
    // A QC statement of type electronic seal (0.4.0.1862.1.6.2).
    std::ofstream(c / "sello.ext") << "1.3.6.1.5.5.7.1.3=DER:30153013060604008E4601063009060704008E46010602\n";
    // First a new key and request with an organizationIdentifier subject, then a certificate
    // signed by the test authority that carries the extension file's statement.
    for (const std::vector<std::string>& orden : {
             std::vector<std::string> {"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout",
                 base + ".key", "-out", base + ".csr", "-subj",
                 "/CN=Talleres Diaz S.L./organizationIdentifier=VATES-B27000001"},
             std::vector<std::string> {"openssl", "x509", "-req", "-in", base + ".csr", "-CA", s_pki->Ca().string(),
                 "-CAkey", (c / "ca.key").string(), "-set_serial", "9", "-days", "30", "-out", base + ".pem",
                 "-extfile", (c / "sello.ext").string()},
         }) {
        const prueba::SalidaProceso r = prueba::Ejecutar(orden);
        ASSERT_EQ(r.codigo, 0) << r.salida;
    }
    const auto p12 = s_pki->Pkcs12("sello", "clave", prueba::Pki::Cifrado::Actual, "sello.p12");
    auto sello = signing::AbrirCertificado(p12, signing::Secreto("clave"), std::chrono::system_clock::now());
    ASSERT_TRUE(sello.credencial) << sello.error;

    using agencia::EntornoAgencia;
    const std::string ruta = "/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP";
    // With an empty first argument, the address depends on the environment and on the credential.
    // The personal certificate goes to the usual hosts; the seal certificate goes to the seal
    // hosts, with the same path.
    EXPECT_EQ(agencia::DireccionDeEnvio("", EntornoAgencia::Produccion, *s_credencial),
        "https://www1.agenciatributaria.gob.es" + ruta);
    EXPECT_EQ(agencia::DireccionDeEnvio("", EntornoAgencia::Pruebas, *s_credencial), "https://prewww1.aeat.es" + ruta);
    EXPECT_EQ(agencia::DireccionDeEnvio("", EntornoAgencia::Produccion, *sello.credencial),
        "https://www10.agenciatributaria.gob.es" + ruta);
    EXPECT_EQ(
        agencia::DireccionDeEnvio("", EntornoAgencia::Pruebas, *sello.credencial), "https://prewww10.aeat.es" + ruta);
    // A non-empty address is used exactly as given, whatever the credential.
    EXPECT_EQ(agencia::DireccionDeEnvio("https://127.0.0.1:8443/x", EntornoAgencia::Produccion, *sello.credencial),
        "https://127.0.0.1:8443/x");
}

} // namespace
