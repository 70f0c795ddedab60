/*
 * Runs a small TLS server on the loopback interface for tests. The constructor builds an OpenSSL
 * context that requires a client certificate issued by `ca`, binds to a port the kernel picks,
 * opens a stop pipe and starts the serving thread. Servir accepts one connection at a time and
 * hands it to Atender, which performs the handshake, reads one request up to its Content-Length,
 * stores it under the mutex and then answers, drops or stays silent as the handler says. The
 * destructor writes to the pipe to end the loop, joins the thread and then releases the
 * descriptors and the context.
 */
#include "core/ServidorAgencia.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <stdexcept>

namespace prueba {

namespace {

// The header keeps the context as an untyped pointer, so every use goes through this cast.
SSL_CTX* Contexto(void* c)
{
    return static_cast<SSL_CTX*>(c);
}

// No read of a test may hang the test program: a silent peer is given up after this long.
constexpr int kPlazoSegundos = 30;

// Lower-cases byte by byte so headers can be matched without regard to case. The cast to unsigned
// char keeps bytes above 127, such as UTF-8 text, out of the negative range that tolower does not
// accept.
std::string Minusculas(std::string t)
{
    for (char& c : t)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

} // namespace

ServidorAgencia::ServidorAgencia(const std::filesystem::path& certificado, const std::filesystem::path& clave,
    const std::filesystem::path& ca, Manejador manejador)
    : m_manejador(std::move(manejador))
{
    // A client that refuses the server's certificate or gives up hangs up while OpenSSL still writes to it; the
    // write must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    m_contexto = ctx;
    if (!ctx || SSL_CTX_use_certificate_file(ctx, certificado.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_use_PrivateKey_file(ctx, clave.c_str(), SSL_FILETYPE_PEM) != 1
        || SSL_CTX_load_verify_locations(ctx, ca.c_str(), nullptr) != 1)
        throw std::runtime_error("el servidor de pruebas no puede cargar sus certificados");
    // With both flags the handshake fails unless the client presents a certificate that chains to
    // `ca`. Such a connection is still counted in m_conexiones but leaves no Peticion.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);

    m_escucha = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Because `dir` is zeroed, the port is 0 and the kernel chooses a free one; getsockname then
    // writes the chosen port back into `dir`.
    sockaddr_in dir {};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof dir;
    if (m_escucha < 0 || ::bind(m_escucha, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0
        || ::listen(m_escucha, 8) != 0 || ::getsockname(m_escucha, reinterpret_cast<sockaddr*>(&dir), &largo) != 0
        || ::pipe2(m_parar, O_CLOEXEC) != 0)
        throw std::runtime_error("el servidor de pruebas no puede escuchar en 127.0.0.1");
    m_puerto = ntohs(dir.sin_port);
    // The thread starts last, once the context, the socket and the pipe it relies on are all
    // ready.
    m_hilo = std::thread([this] { Servir(); });
}

ServidorAgencia::~ServidorAgencia()
{
    // Only a byte in the pipe wakes Servir's poll with no timeout. The join then waits for any
    // connection still being served, which for Callar can last until the client hangs up or the
    // read times out.
    if (m_parar[1] >= 0 && m_hilo.joinable()) {
        const char c = 0;
        (void)::write(m_parar[1], &c, 1);
        m_hilo.join();
    }
    for (const int fd : {m_escucha, m_parar[0], m_parar[1]})
        if (fd >= 0) ::close(fd);
    SSL_CTX_free(Contexto(m_contexto));
}

std::string ServidorAgencia::Direccion() const
{
    return "https://127.0.0.1:" + std::to_string(m_puerto) + "/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP";
}

std::vector<ServidorAgencia::Peticion> ServidorAgencia::Recibidas() const
{
    const std::lock_guard bloqueo(m_mutex);
    return m_recibidas;
}

int ServidorAgencia::Conexiones() const
{
    return m_conexiones.load();
}

void ServidorAgencia::Servir()
{
    for (;;) {
        pollfd fds[2] = {{m_escucha, POLLIN, 0}, {m_parar[0], POLLIN, 0}};
        // A failed poll, for example one interrupted by a signal, is simply retried.
        if (::poll(fds, 2, -1) < 0) continue;
        // The stop request is checked before accepting, so a connection waiting in the backlog is
        // not served once the pipe has been written.
        if (fds[1].revents) return;
        const int conexion = ::accept4(m_escucha, nullptr, nullptr, SOCK_CLOEXEC);
        if (conexion < 0) continue;
        ++m_conexiones;
        // These timeouts make SSL_accept, SSL_read and SSL_write fail after 30 s of silence, so
        // one stalled client cannot block the loop or the destructor for good.
        const timeval plazo {kPlazoSegundos, 0};
        ::setsockopt(conexion, SOL_SOCKET, SO_RCVTIMEO, &plazo, sizeof plazo);
        ::setsockopt(conexion, SOL_SOCKET, SO_SNDTIMEO, &plazo, sizeof plazo);
        Atender(conexion);
        ::close(conexion);
        // Clears this thread's OpenSSL error queue, so errors from a failed connection do not
        // carry over to the next one.
        ERR_clear_error();
    }
}

void ServidorAgencia::Atender(int conexion)
{
    SSL* ssl = SSL_new(Contexto(m_contexto));
    SSL_set_fd(ssl, conexion);
    // A refused or broken handshake records nothing; the socket is closed by Servir.
    if (SSL_accept(ssl) != 1) {
        SSL_free(ssl);
        return;
    }
    Peticion p;
    // The get1 form returns a reference the caller owns, hence the X509_free.
    if (X509* c = SSL_get1_peer_certificate(ssl)) {
        char nombre[256] = {};
        // The subject is written in one-line form and cut to fit the 256-byte buffer.
        X509_NAME_oneline(X509_get_subject_name(c), nombre, sizeof nombre);
        p.cliente = nombre;
        X509_free(c);
    }
    std::string datos;
    char bloque[16384];
    std::size_t finCabeceras = std::string::npos;
    std::size_t largo = 0;
    // Reads until the headers' blank line has been seen and the full body has arrived. For
    // example, if "\r\n\r\n" starts at offset 40 and Content-Length is 10, the loop stops once 40
    // + 4 + 10 = 54 bytes are held.
    for (;;) {
        if (finCabeceras == std::string::npos) {
            finCabeceras = datos.find("\r\n\r\n");
            if (finCabeceras != std::string::npos) {
                p.cabeceras = datos.substr(0, finCabeceras);
                const std::string minus = Minusculas(p.cabeceras);
                // The leading "\n" keeps the match off the request line and on the start of a
                // header line; 16 is the length of this pattern. stoul skips the spaces after the
                // colon and stops at "\r". With no such header the body length is 0.
                const std::size_t cl = minus.find("\ncontent-length:");
                largo = cl == std::string::npos ? 0 : std::stoul(minus.substr(cl + 16));
            }
        }
        if (finCabeceras != std::string::npos && datos.size() >= finCabeceras + 4 + largo) break;
        const int n = SSL_read(ssl, bloque, sizeof bloque);
        // If the client closes or times out before sending the whole request, nothing is recorded.
        if (n <= 0) {
            SSL_free(ssl);
            return;
        }
        datos.append(bloque, static_cast<std::size_t>(n));
    }
    // Any bytes received after the declared length are discarded.
    p.cuerpo = datos.substr(finCabeceras + 4, largo);
    {
        // The request is stored before the handler runs, so it appears in Recibidas whatever
        // answer follows.
        const std::lock_guard bloqueo(m_mutex);
        m_recibidas.push_back(p);
    }
    const Contestar c = m_manejador(p);
    if (c.accion == Contestar::Accion::Responder) {
        // The reason phrase is "OK" only for status 200 and "Error" for any other code; the body
        // is sent with its exact length and "Connection: close".
        const std::string respuesta = "HTTP/1.1 " + std::to_string(c.estadoHttp)
            + (c.estadoHttp == 200 ? " OK" : " Error") + "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
            + std::to_string(c.cuerpo.size()) + "\r\nConnection: close\r\n\r\n" + c.cuerpo;
        SSL_write(ssl, respuesta.data(), static_cast<int>(respuesta.size()));
        SSL_shutdown(ssl);
    } else if (c.accion == Contestar::Accion::Callar) {
        // Callar keeps reading until the client closes or the 30 s timeout expires. Cortar skips
        // this and the shutdown alert, so the socket is simply closed by Servir.
        while (SSL_read(ssl, bloque, sizeof bloque) > 0) { }
    }
    SSL_free(ssl);
}

} // namespace prueba
