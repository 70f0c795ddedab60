#pragma once
// A small HTTPS server on 127.0.0.1 for tests of the sending: it demands a client certificate issued by a given
// authority, reads each request whole and answers as its handler says: with a body, by dropping the connection
// after reading the request, or by keeping silent until the client gives up. Connections are served one at a
// time on a thread of its own.

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace prueba {

class ServidorAgencia
{
public:
    struct Peticion
    {
        std::string cabeceras; // the request line and headers, as received
        std::string cuerpo;
        std::string cliente; // the subject of the client's certificate
    };
    struct Contestar
    {
        enum class Accion {
            Responder,
            Cortar, // close the connection without a word
            Callar, // wait, silent, until the client hangs up
        };
        Accion accion = Accion::Responder;
        int estadoHttp = 200;
        std::string cuerpo;
    };
    using Manejador = std::function<Contestar(const Peticion&)>;

    // `certificado` and `clave`: the server's own (PEM); `ca`: the authority the client's certificate must come from.
    ServidorAgencia(const std::filesystem::path& certificado, const std::filesystem::path& clave,
        const std::filesystem::path& ca, Manejador manejador);
    ~ServidorAgencia();
    ServidorAgencia(const ServidorAgencia&) = delete;
    ServidorAgencia& operator=(const ServidorAgencia&) = delete;

    std::string Direccion() const; // https://127.0.0.1:PORT/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP
    std::vector<Peticion> Recibidas() const;
    int Conexiones() const; // connections accepted, a refused handshake included

private:
    void Servir();
    void Atender(int conexion);

    Manejador m_manejador;
    void* m_contexto = nullptr; // SSL_CTX
    int m_escucha = -1;
    int m_puerto = 0;
    int m_parar[2] = {-1, -1};
    std::atomic<int> m_conexiones {0};
    mutable std::mutex m_mutex;
    std::vector<Peticion> m_recibidas;
    std::thread m_hilo;
};

} // namespace prueba
