/*
 * Every method runs openssl through Openssl, which throws with the command's output when the exit
 * code is not zero. The constructor makes the authority's key and self-signed certificate, which
 * Certificado needs to issue others. Pkcs12 packs NAME.key and NAME.pem, so it must follow a
 * Certificado or Autofirmado call with the same name.
 */
#include "core/Pki.h"

#include "core/Proceso.h"

#include <stdexcept>
#include <vector>

namespace prueba {

namespace {

void Openssl(std::vector<std::string> argumentos)
{
    // With the program name inserted first, argumentos.at(1) is the openssl subcommand named in
    // the error.
    argumentos.insert(argumentos.begin(), "openssl");
    const SalidaProceso r = Ejecutar(argumentos);
    if (r.codigo != 0) throw std::runtime_error("openssl " + argumentos.at(1) + " falló:\n" + r.salida);
}

} // namespace

Pki::Pki(std::filesystem::path carpeta, const std::string& sujetoCa)
    : m_carpeta(std::move(carpeta))
{
    std::filesystem::create_directories(m_carpeta);
    // With -nodes the key is left unencrypted, so later signing needs no password. With
    // -multivalue-rdn a "+" in the subject joins attributes into one name component.
    Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", (m_carpeta / "ca.key").string(), "-out",
        Ca().string(), "-days", "30", "-set_serial", "1", "-utf8", "-multivalue-rdn", "-subj", sujetoCa});
}

std::filesystem::path Pki::Autofirmado(const std::string& nombre, const std::string& sujeto)
{
    const std::string base = (m_carpeta / nombre).string();
    // The serial is fixed at 2, and the certificate is not signed by the authority.
    Openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out", base + ".pem", "-days",
        "30", "-set_serial", "2", "-utf8", "-subj", sujeto});
    return base + ".pem";
}

const std::filesystem::path& Pki::Carpeta() const
{
    return m_carpeta;
}

std::filesystem::path Pki::Ca() const
{
    return m_carpeta / "ca.pem";
}

std::filesystem::path Pki::Certificado(const std::string& nombre, const std::string& sujeto, int serie, int dias)
{
    const std::string base = (m_carpeta / nombre).string();
    // A request is made first and then signed with the authority's key. The .csr file stays in the
    // folder.
    Openssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", base + ".key", "-out", base + ".csr", "-utf8",
        "-subj", sujeto});
    Openssl({"x509", "-req", "-in", base + ".csr", "-CA", Ca().string(), "-CAkey", (m_carpeta / "ca.key").string(),
        "-set_serial", std::to_string(serie), "-days", std::to_string(dias), "-out", base + ".pem"});
    return base + ".pem";
}

std::filesystem::path Pki::Pkcs12(
    const std::string& nombre, const std::string& clave, Cifrado cifrado, const std::string& fichero, bool conAutoridad)
{
    const std::string base = (m_carpeta / nombre).string();
    const std::filesystem::path destino = m_carpeta / fichero;
    std::vector<std::string> args {"pkcs12", "-export", "-inkey", base + ".key", "-in", base + ".pem", "-name", nombre,
        "-out", destino.string(), "-passout", "pass:" + clave};
    // With -certfile the authority's certificate goes into the bundle beside the holder's.
    if (conAutoridad) args.insert(args.end(), {"-certfile", Ca().string()});
    // The -legacy option goes right after "pkcs12 -export", at index 2.
    if (cifrado == Cifrado::Legado) args.insert(args.begin() + 2, "-legacy");
    Openssl(args);
    return destino;
}

} // namespace prueba
