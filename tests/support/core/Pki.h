#pragma once
// A throwaway certificate authority and the signing certificates it issues, made with the openssl command in a
// test's own folder: no key or certificate is kept in the repository.

#include <filesystem>
#include <string>

namespace prueba {

class Pki
{
public:
    static constexpr const char* kSujetoCa = "/CN=Autoridad de pruebas de Brasvel/O=Brasvel pruebas/C=ES";

    // Makes the authority: ca.key and ca.pem, serial 1, valid for 30 days from now, named `sujetoCa` as
    // openssl's -subj takes it ("/CN=A+serialNumber=B/2.5.4.97=VATES-Q0000000J"; UTF-8 kept).
    explicit Pki(std::filesystem::path carpeta, const std::string& sujetoCa = kSujetoCa);

    const std::filesystem::path& Carpeta() const;
    std::filesystem::path Ca() const;

    // NAME.key and NAME.pem: a 2048-bit RSA certificate for `sujeto` ("/CN=.../serialNumber=..."), issued by the
    // authority with a small serial (the signature schema's integer must fit libxml2), valid from now on.
    std::filesystem::path Certificado(const std::string& nombre, const std::string& sujeto, int serie, int dias = 30);

    // NAME.key and NAME.pem: a certificate that signs itself, as anyone can make with any name.
    std::filesystem::path Autofirmado(const std::string& nombre, const std::string& sujeto);

    enum class Cifrado {
        Actual, // AES-256 with PBKDF2, OpenSSL 3's default
        Legado, // RC2-40 for the certificates and 3DES for the key, as older tools write
    };
    // NAME.key, NAME.pem and, with `conAutoridad`, the authority in the PKCS#12 file `fichero` with password
    // `clave` (empty: a file without a password).
    std::filesystem::path Pkcs12(const std::string& nombre, const std::string& clave, Cifrado cifrado,
        const std::string& fichero, bool conAutoridad = true);

private:
    std::filesystem::path m_carpeta;
};

} // namespace prueba
