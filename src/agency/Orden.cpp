/*
 * Provides the command line's one-off send and the window's background sending thread.
 * EjecutarEnviar resumes a stopped queue, builds an HTTPS transport for the chosen address and
 * sends what is pending. Any exception becomes an ErrorLocal result, so the lines, summary and
 * exit code are produced either way. EnvioEnSegundoPlano's thread sleeps on a condition variable
 * until Avisar or the destructor sets a flag, runs one round, and then decides whether to retry on
 * a timer.
 */
#include "agency/Orden.h"

#include "agency/Informe.h"

namespace agencia {

std::string DireccionDeEnvio(
    const std::string& direccion, EntornoAgencia entorno, const signing::Credencial& credencial)
{
    if (!direccion.empty()) return direccion;
    return DireccionServicio(entorno, EsCertificadoDeSello(credencial));
}

SalidaEnviar EjecutarEnviar(AlmacenEnvios& almacen, const Obligado& obligado, const signing::Credencial& credencial,
    const OrdenEnviar& orden, Reloj& reloj, const Avance& avance)
{
    SalidaEnviar salida;
    ResultadoEnvio r;
    try {
        ReanudarCola(almacen);
        Conexion conexion;
        conexion.direccion = DireccionDeEnvio(orden.direccion, orden.entorno, credencial);
        conexion.ca = orden.ca;
        TransporteHttps transporte(credencial, conexion);
        r = EnviarPendientes(almacen, transporte, reloj, obligado, avance);
    } catch (const std::exception& e) {
        r.fin = ResultadoEnvio::Fin::ErrorLocal;
        r.mensaje = e.what();
    }
    salida.lineas = LineasDeEnvio(r);
    salida.resumen = ResumenDeEnvio(r);
    salida.codigo = CodigoDeSalida(r);
    return salida;
}

// m_hilo is the last member declared, so it is built last and the thread starts only once the
// round, callback, clock and flags exist.
EnvioEnSegundoPlano::EnvioEnSegundoPlano(Ronda ronda, AlTerminar alTerminar, std::chrono::milliseconds reintento)
    : m_ronda(std::move(ronda))
    , m_alTerminar(std::move(alTerminar))
    , m_reintento(reintento)
    , m_hilo([this] { Trabajar(); })
{ }

EnvioEnSegundoPlano::~EnvioEnSegundoPlano()
{
    {
        std::lock_guard bloqueo(m_mutex);
        m_parar = true;
    }
    // m_parar is set under the mutex, so the worker cannot miss it between checking the predicate
    // and starting to wait. The cancel flag and the clock's Cancelar end a round already running,
    // so join does not wait for that round to finish.
    m_cancelar = true;
    m_reloj.Cancelar();
    m_aviso.notify_all();
    m_hilo.join();
}

void EnvioEnSegundoPlano::Avisar()
{
    {
        std::lock_guard bloqueo(m_mutex);
        m_avisado = true;
    }
    m_aviso.notify_all();
}

void EnvioEnSegundoPlano::Trabajar()
{
    bool reintentar = false;
    for (;;) {
        {
            std::unique_lock bloqueo(m_mutex);
            const auto listo = [this] { return m_avisado || m_parar; };
            if (reintentar)
                m_aviso.wait_for(bloqueo, m_reintento, listo);
            else
                m_aviso.wait(bloqueo, listo);
            if (m_parar) return;
            m_avisado = false;
        }
        const ResultadoEnvio r = m_ronda(m_reloj, m_cancelar);
        // A round ended by the destructor returns without calling m_alTerminar.
        if (r.fin == ResultadoEnvio::Fin::Cancelado && m_cancelar) return;
        // Records left waiting go again later; a stopped queue waits for the user.
        reintentar
            = r.fin != ResultadoEnvio::Fin::Detenida && (r.fin != ResultadoEnvio::Fin::Hecho || r.pendientes > 0);
        if (m_alTerminar) m_alTerminar(r);
    }
}

} // namespace agencia
