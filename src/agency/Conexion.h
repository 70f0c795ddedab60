#pragma once
// The exchange with the agency's web service: one SOAP message posted over HTTPS with the user's certificate as
// TLS client certificate, and the answer's body, or why there is none. The key stays in memory: it is handed to
// OpenSSL as the object the certificate file was opened into, never written anywhere.

#include "signing/Certificado.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace agencia {

enum class EntornoAgencia {
    Produccion,
    Pruebas,
};

// The agency's address for records in that environment; the ports for seal certificates when `sello`.
std::string DireccionServicio(EntornoAgencia entorno, bool sello);

// A company's seal certificate (a qualified certificate whose QC statement says it is an electronic seal): the
// agency takes those on ports of their own.
bool EsCertificadoDeSello(const signing::Credencial& credencial);

struct Intercambio
{
    // The server answered with a body (any HTTP status: a SOAP Fault comes with 500).
    bool respondido = false;
    long estadoHttp = 0;
    std::string cuerpo;
    std::string error; // Spanish, when there is no answer
    bool cancelado = false; // given up because `Conexion::cancelar` was set
};

// The seam the sending queue talks through; tests put a fake behind it.
class Transporte
{
public:
    virtual ~Transporte() = default;
    virtual Intercambio Enviar(const std::string& sobre) = 0;
};

struct Conexion
{
    std::string direccion; // https only
    // An authority trusted besides the system's (a PEM file, one or more certificates).
    std::filesystem::path ca;
    std::chrono::milliseconds plazoConexion {std::chrono::seconds(30)};
    // The whole exchange; a message of 1000 records takes the agency a while to check.
    std::chrono::milliseconds plazoTotal {std::chrono::minutes(3)};
    // Set from another thread to give up at once (the program is closing).
    const std::atomic<bool>* cancelar = nullptr;
};

class TransporteHttps final : public Transporte
{
public:
    // `credencial` must outlive the transport.
    TransporteHttps(const signing::Credencial& credencial, Conexion conexion);
    Intercambio Enviar(const std::string& sobre) override;

private:
    const signing::Credencial& m_credencial;
    Conexion m_conexion;
};

} // namespace agencia
