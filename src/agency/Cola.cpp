/*
 * Sends the records waiting in an AlmacenEnvios to the tax agency in messages of at most
 * kMaximoPorMensaje records, reads each answer and saves per-record outcomes, and keeps the queue
 * state (last send, wait, stop reason, incident flag) that ValoresCola and LeerValoresCola turn
 * into key/value text and back. EnviarPendientes loops: count pending, wait via the Reloj when the
 * batch is not full, identify each record, build and send the envelope through the Transporte,
 * then map answer lines to records and call Guardar. A stop reason blocks every later round until
 * ReanudarCola clears it. RelojSistema waits until a time unless Cancelar wakes it.
 */
#include "agency/Cola.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <limits>
#include <map>

namespace agencia {

namespace {

constexpr std::string_view kRechazo = "La Agencia Tributaria ha rechazado el envío: ";

// A line with a code from 4000 to 4999 rejects the whole message: 4102 gives true, 3000 and 5000
// false.
bool RechazaElMensaje(int codigo)
{
    return codigo >= 4000 && codigo < 5000;
}

// A record the agency already holds counts as sent, in the state the agency holds it.
Anotacion Anotar(const LineaRespuesta& l, std::int64_t id, const std::string& csv)
{
    Anotacion a;
    a.id = id;
    a.csv = csv;
    a.estado = l.estado;
    a.codigo = l.codigo;
    a.descripcion = l.descripcion;
    // For a duplicate, "Correcta" or "Anulada" becomes Correcto and any other state, empty
    // included, AceptadoConErrores; the code and description are replaced only when the duplicate
    // carries a non-zero code.
    if (l.duplicado) {
        a.estado = l.estadoDuplicado == "Correcta" || l.estadoDuplicado == "Anulada"
            ? EstadoRegistro::Correcto
            : EstadoRegistro::AceptadoConErrores;
        if (l.codigoDuplicado != 0) {
            a.codigo = l.codigoDuplicado;
            a.descripcion = l.descripcionDuplicado;
        }
    }
    return a;
}

std::string Codigo(const LineaRespuesta& l)
{
    // Code 4102 with description "X" gives "Codigo[4102].X".
    return "Codigo[" + std::to_string(l.codigo) + "]." + l.descripcion;
}

} // namespace

std::vector<std::pair<std::string, std::string>> ValoresCola(const EstadoCola& cola)
{
    const auto segundos = cola.ultimoEnvio
        ? std::chrono::duration_cast<std::chrono::seconds>(cola.ultimoEnvio->time_since_epoch())
        : std::chrono::seconds(0);
    // An absent time or wait is written as an empty string, the time as whole seconds since the
    // epoch, so LeerValoresCola reads it back to the second.
    return {{"ultimo_envio", cola.ultimoEnvio ? std::to_string(segundos.count()) : std::string()},
        {"espera", cola.espera ? std::to_string(*cola.espera) : std::string()}, {"detenida", cola.detenida},
        {"incidencia", cola.incidencia ? "S" : "N"}};
}

EstadoCola LeerValoresCola(const std::function<std::optional<std::string>(std::string_view clave)>& valor)
{
    // Only whole non-negative decimal text counts: "12a", "-5", an empty value and a value beyond
    // long long all give nothing, so the field stays unset.
    const auto numero = [&](std::string_view clave) -> std::optional<long long> {
        const std::optional<std::string> t = valor(clave);
        long long n = 0;
        if (!t || t->empty()) return std::nullopt;
        const auto [fin, error] = std::from_chars(t->data(), t->data() + t->size(), n);
        if (error != std::errc() || fin != t->data() + t->size() || n < 0) return std::nullopt;
        return n;
    };
    EstadoCola cola;
    if (const auto s = numero("ultimo_envio")) cola.ultimoEnvio = Instante(std::chrono::seconds(*s));
    if (const auto e = numero("espera"); e && *e <= std::numeric_limits<int>::max()) cola.espera = static_cast<int>(*e);
    cola.detenida = valor("detenida").value_or("");
    // Only exactly "S" sets the flag; "s" or anything else leaves it off.
    cola.incidencia = valor("incidencia").value_or("") == "S";
    return cola;
}

Instante RelojSistema::Ahora()
{
    return std::chrono::system_clock::now();
}

bool RelojSistema::EsperarHasta(Instante hasta)
{
    std::unique_lock bloqueo(m_mutex);
    const auto falta = hasta - std::chrono::system_clock::now();
    if (falta > Instante::duration::zero()) m_aviso.wait_for(bloqueo, falta, [this] { return m_cancelado; });
    // Once cancelled, this returns false at once, even when the time has already passed.
    return !m_cancelado;
}

void RelojSistema::Cancelar()
{
    {
        std::lock_guard bloqueo(m_mutex);
        // The flag is set under the mutex so that the waiting predicate cannot miss it between its
        // check and its sleep.
        m_cancelado = true;
    }
    m_aviso.notify_all();
}

ResultadoEnvio EnviarPendientes(
    AlmacenEnvios& almacen, Transporte& transporte, Reloj& reloj, const Obligado& obligado, const Avance& avance)
{
    using Fin = ResultadoEnvio::Fin;
    ResultadoEnvio res;
    try {
        EstadoCola cola = almacen.LeerCola();
        // A stopped queue sends nothing; only ReanudarCola clears the reason.
        if (!cola.detenida.empty()) {
            res.fin = Fin::Detenida;
            res.mensaje = cola.detenida;
            res.pendientes = almacen.ContarPendientes();
            return res;
        }
        for (;;) {
            const std::size_t pendientes = almacen.ContarPendientes();
            if (pendientes == 0) break;
            // A full message goes at once; a smaller one waits out the agency's time since the last message. A
            // clock put back never makes that wait longer than the time itself.
            if (pendientes < kMaximoPorMensaje && cola.ultimoEnvio) {
                const std::chrono::seconds espera = cola.espera ? std::chrono::seconds(*cola.espera) : kEsperaInicial;
                const Instante ahora = reloj.Ahora();
                // Last send 10:00:00, wait 60 s, now 10:00:30: until 10:01:00, 30 s. With the
                // clock put back to 09:00:00 the minimum gives 09:01:00, so never more than 60 s.
                const Instante hasta = std::min(*cola.ultimoEnvio + espera, ahora + espera);
                if (hasta > ahora && avance) {
                    // Rounded up, so 0.2 s left shows as 1 s.
                    const auto segundos = std::chrono::ceil<std::chrono::seconds>(hasta - ahora).count();
                    avance("Esperando " + std::to_string(segundos)
                        + " s antes del siguiente envío, como pide la Agencia Tributaria…");
                }
                if (hasta > ahora && !reloj.EsperarHasta(hasta)) {
                    res.fin = Fin::Cancelado;
                    res.mensaje = "Envío cancelado.";
                    break;
                }
            }
            const std::vector<RegistroEnCola> lote = almacen.Pendientes(kMaximoPorMensaje);
            if (lote.empty()) break;

            std::vector<IdRegistro> ids;
            std::vector<std::string_view> textos;
            for (const RegistroEnCola& r : lote) {
                std::optional<IdRegistro> id = IdentificarRegistro(r.xml);
                // One unreadable record ends the round before anything is sent or saved.
                if (!id) {
                    res.fin = Fin::ErrorLocal;
                    res.mensaje = "El registro de facturación número " + std::to_string(r.id)
                        + " no se puede leer; no se ha enviado nada.";
                    res.pendientes = almacen.ContarPendientes();
                    return res;
                }
                ids.push_back(std::move(*id));
                textos.push_back(r.xml);
            }
            // A batch smaller than the maximum holds every pending record, so it is the last of
            // the round.
            const bool todos = lote.size() < kMaximoPorMensaje;
            const std::string sobre = ConstruirSobre({obligado, cola.incidencia}, textos);
            if (avance)
                avance("Enviando " + std::to_string(lote.size()) + (lote.size() == 1 ? " registro" : " registros")
                    + " a la Agencia Tributaria…");
            const Intercambio intercambio = transporte.Enviar(sobre);
            ++res.mensajes;
            // Set after every exchange, failed ones too, and saved by whichever Guardar follows,
            // so the next attempt waits as well.
            cola.ultimoEnvio = reloj.Ahora();
            const std::size_t primera = res.lineas.size();
            // One result per record, without a state until an answer line settles it.
            for (const IdRegistro& id : ids)
                res.lineas.push_back({id, std::nullopt, 0, {}});

            const Respuesta respuesta = intercambio.respondido ? LeerRespuesta(intercambio.cuerpo) : Respuesta {};
            if (intercambio.cancelado) {
                almacen.Guardar({}, cola);
                res.fin = Fin::Cancelado;
                res.mensaje = intercambio.error;
                break;
            }
            // Nothing is annotated here; the records stay pending and the incident flag marks the
            // next message.
            if (!intercambio.respondido || respuesta.tipo == Respuesta::Tipo::Ilegible
                || respuesta.tipo == Respuesta::Tipo::FalloServidor) {
                cola.incidencia = true;
                almacen.Guardar({}, cola);
                res.fin = Fin::SinRespuesta;
                if (!intercambio.respondido)
                    res.mensaje = intercambio.error;
                else if (respuesta.tipo == Respuesta::Tipo::FalloServidor)
                    res.mensaje = "La Agencia Tributaria no ha podido atender el envío: " + respuesta.fallo;
                else
                    res.mensaje = "La respuesta del servidor no se puede leer (" + respuesta.fallo + ", HTTP "
                        + std::to_string(intercambio.estadoHttp) + ").";
                res.mensaje += " Los registros se enviarán de nuevo más tarde.";
                break;
            }
            if (respuesta.tipo == Respuesta::Tipo::FalloCliente) {
                cola.detenida = std::string(kRechazo) + respuesta.fallo;
                almacen.Guardar({}, cola);
                res.fin = Fin::Detenida;
                res.mensaje = cola.detenida;
                break;
            }

            if (respuesta.tiempoEspera) cola.espera = *respuesta.tiempoEspera;
            // Lines name records by invoice and kind; the same pair twice in one message is answered in order.
            std::multimap<IdRegistro, std::size_t> porId;
            for (std::size_t i = 0; i < ids.size(); ++i)
                porId.emplace(ids[i], i);
            std::vector<Anotacion> anotaciones;
            std::string rechazo;
            for (const LineaRespuesta& l : respuesta.lineas) {
                const auto it = porId.find(l.id);
                if (it == porId.end()) continue;
                const std::size_t i = it->second;
                porId.erase(it);
                // Only the first rejecting line's text is kept; its record is not annotated and
                // stays pending.
                if (RechazaElMensaje(l.codigo)) {
                    if (rechazo.empty()) rechazo = Codigo(l);
                    continue;
                }
                anotaciones.push_back(Anotar(l, lote[i].id, respuesta.csv));
                LineaEnvio& linea = res.lineas[primera + i];
                linea.estado = anotaciones.back().estado;
                linea.codigo = anotaciones.back().codigo;
                linea.descripcion = anotaciones.back().descripcion;
            }
            // With no record settled, an "Incorrecto" send stops the queue; any other answer
            // counts as an incident and the records are retried.
            if (anotaciones.empty() && rechazo.empty()) {
                if (respuesta.estadoEnvio == "Incorrecto") {
                    rechazo = "ningún registro admitido";
                } else {
                    cola.incidencia = true;
                    almacen.Guardar({}, cola);
                    res.fin = Fin::SinRespuesta;
                    res.mensaje = "La respuesta de la Agencia Tributaria no se refiere a ningún registro enviado. Los "
                                  "registros se enviarán de nuevo más tarde.";
                    break;
                }
            }
            if (!rechazo.empty()) cola.detenida = std::string(kRechazo) + rechazo;
            // The flag is cleared only when this was the last batch and every record in it was
            // settled.
            if (todos && anotaciones.size() == lote.size()) cola.incidencia = false;
            // Annotations are saved before a stop takes effect, so records settled in a partly
            // rejected message stay settled.
            almacen.Guardar(anotaciones, cola);
            if (!cola.detenida.empty()) {
                res.fin = Fin::Detenida;
                res.mensaje = cola.detenida;
                break;
            }
            // A partial answer ends the round; the records left out remain pending for a later
            // call.
            if (anotaciones.size() < lote.size()) {
                res.fin = Fin::SinRespuesta;
                res.mensaje = "La respuesta de la Agencia Tributaria no trae el resultado de todos los registros; los "
                              "que faltan se enviarán de nuevo más tarde.";
                break;
            }
        }
        res.pendientes = almacen.ContarPendientes();
    } catch (const std::exception& e) {
        res.fin = Fin::ErrorLocal;
        res.mensaje = e.what();
    }
    return res;
}

void ReanudarCola(AlmacenEnvios& almacen)
{
    EstadoCola cola = almacen.LeerCola();
    // Without a stop reason nothing is saved; otherwise only the reason is cleared and the rest of
    // the state is kept.
    if (cola.detenida.empty()) return;
    cola.detenida.clear();
    almacen.Guardar({}, cola);
}

} // namespace agencia
