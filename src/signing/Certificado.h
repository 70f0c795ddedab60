#pragma once
// The user's certificate file (PKCS#12, .p12 or .pfx) opened with its password into the private key and the
// certificate that signs. The password only ever lives in a Secreto, which wipes its bytes when it goes.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace signing {

using Instante = std::chrono::system_clock::time_point;

// Overwrites memory in a way the compiler cannot leave out.
void BorrarMemoria(void* datos, std::size_t tamano);

// Text that must not outlive its use: it is never copied, and its bytes are wiped when it changes size,
// is emptied or goes.
class Secreto
{
public:
    Secreto() = default;
    explicit Secreto(std::string_view texto);
    ~Secreto();
    Secreto(Secreto&& otro) noexcept;
    Secreto& operator=(Secreto&& otro) noexcept;
    Secreto(const Secreto&) = delete;
    Secreto& operator=(const Secreto&) = delete;

    void Anadir(char c);
    void QuitarUltimo();
    void Vaciar();
    // Always ends in a NUL, also when empty.
    const char* Texto() const;
    std::size_t Tamano() const;

private:
    void Reservar(std::size_t capacidad);

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_tamano = 0;
    std::size_t m_capacidad = 0;
};

// What the certificate says about its holder, for the windows and the reports.
struct DatosCertificado
{
    std::string titular; // the subject's common name, or the whole subject when it has none
    std::string nif; // the holder's tax number when the certificate carries one
    std::string emisor; // the issuer's common name, or the whole issuer
    Instante desde {};
    Instante hasta {};
};

// Reads the holder's name and tax number from a DER certificate; nullopt when it is no certificate.
std::optional<DatosCertificado> LeerDatosCertificado(std::string_view der);

// The private key and its certificate, ready to sign.
class Credencial
{
public:
    struct Claves;
    explicit Credencial(std::unique_ptr<Claves> claves);
    ~Credencial();
    Credencial(Credencial&&) noexcept;
    Credencial& operator=(Credencial&&) noexcept;

    const DatosCertificado& Datos() const;
    const Claves& Internas() const;

private:
    std::unique_ptr<Claves> d;
};

struct AperturaCertificado
{
    std::optional<Credencial> credencial;
    std::string error; // Spanish, for the user, when there is no credential
};

// Opens `fichero` with `clave`. Old files encrypted with RC2 or 3DES open too. Refused with a message: a file
// that cannot be read or is no PKCS#12 file, a wrong password, no private key, a key that is not RSA, and a
// certificate not valid at `ahora`.
AperturaCertificado AbrirCertificado(const std::filesystem::path& fichero, const Secreto& clave, Instante ahora);

// Local date and time as the messages show them: "15/03/2024 10:20:30".
std::string FechaHora(Instante momento);

} // namespace signing
