#include "signing/Certificado.h"

#include "signing/Interno.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>

#include <cctype>
#include <cstring>
#include <ctime>
#include <fstream>
#include <vector>

namespace signing {

namespace {

// A certificate file is a few kilobytes; anything far larger is not one and is not read into memory.
constexpr std::uintmax_t kMaximoFichero = 1024 * 1024;

struct LiberarPkcs12
{
    void operator()(PKCS12* p) const
    {
        PKCS12_free(p);
    }
};
struct LiberarBio
{
    void operator()(BIO* p) const
    {
        BIO_free(p);
    }
};

std::string Nombre(const std::filesystem::path& fichero)
{
    return fichero.filename().string();
}

std::string Campo(const X509_NAME* nombre, int nid)
{
    const int i = X509_NAME_get_index_by_NID(nombre, nid, -1);
    if (i < 0) return {};
    const ASN1_STRING* valor = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nombre, i));
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, valor);
    if (n < 0) return {};
    std::string texto(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return texto;
}

bool PareceNif(std::string_view t)
{
    if (t.size() != 9) return false;
    int digitos = 0;
    for (const char c : t) {
        if (std::isdigit(static_cast<unsigned char>(c)))
            ++digitos;
        else if (!std::isupper(static_cast<unsigned char>(c)))
            return false;
    }
    return digitos >= 7;
}

// "IDCES-12345678Z", "VATES-B12345678": a five-letter kind of identifier and its country, then the value.
std::string_view SinTipoDeIdentificador(std::string_view v)
{
    if (v.size() > 6 && v[5] == '-') {
        for (std::size_t i = 0; i < 5; ++i)
            if (!std::isupper(static_cast<unsigned char>(v[i]))) return v;
        return v.substr(6);
    }
    return v;
}

// The holder's tax number: the serial number of the subject, the organisation identifier of a company's seal,
// or, in older certificates, the number after " - " (or "NIF ") in the common name.
std::string NifDe(const X509_NAME* sujeto)
{
    for (const int nid : {NID_serialNumber, NID_organizationIdentifier}) {
        const std::string v = Campo(sujeto, nid);
        const std::string_view nif = SinTipoDeIdentificador(v);
        if (PareceNif(nif)) return std::string(nif);
    }
    const std::string cn = Campo(sujeto, NID_commonName);
    for (const std::string_view marca : {" - ", "NIF ", "NIF:"}) {
        const std::size_t p = cn.find(marca);
        if (p == std::string::npos) continue;
        std::size_t i = p + marca.size();
        while (i < cn.size() && cn[i] == ' ')
            ++i;
        const std::string_view resto = std::string_view(cn).substr(i, 9);
        if (PareceNif(resto)) return std::string(resto);
    }
    return {};
}

DatosCertificado DatosDe(X509* c)
{
    DatosCertificado d;
    const X509_NAME* sujeto = X509_get_subject_name(c);
    d.titular = Campo(sujeto, NID_commonName);
    if (d.titular.empty()) d.titular = NombreRfc4514(sujeto);
    d.nif = NifDe(sujeto);
    const X509_NAME* emisor = X509_get_issuer_name(c);
    d.emisor = Campo(emisor, NID_commonName);
    if (d.emisor.empty()) d.emisor = NombreRfc4514(emisor);
    d.desde = InstanteAsn1(X509_get0_notBefore(c));
    d.hasta = InstanteAsn1(X509_get0_notAfter(c));
    return d;
}

bool AlgoritmoNoAdmitido()
{
    bool si = false;
    for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
        const int razon = ERR_GET_REASON(e);
        si = si || razon == ERR_R_UNSUPPORTED || razon == EVP_R_UNSUPPORTED_ALGORITHM || razon == ERR_R_FETCH_FAILED
            || razon == EVP_R_UNSUPPORTED_CIPHER;
    }
    return si;
}

// Leaves OpenSSL's error queue empty whichever way the opening ends.
struct LimpiarErrores
{
    ~LimpiarErrores()
    {
        ERR_clear_error();
    }
};

} // namespace

void BorrarMemoria(void* datos, std::size_t tamano)
{
    if (datos && tamano) OPENSSL_cleanse(datos, tamano);
}

// ------------------------------------------------------------------ Secreto

Secreto::Secreto(std::string_view texto)
{
    Reservar(texto.size() + 1);
    std::memcpy(m_bytes.get(), texto.data(), texto.size());
    m_tamano = texto.size();
    m_bytes[m_tamano] = '\0';
}

Secreto::~Secreto()
{
    Vaciar();
}

Secreto::Secreto(Secreto&& otro) noexcept
    : m_bytes(std::move(otro.m_bytes))
    , m_tamano(otro.m_tamano)
    , m_capacidad(otro.m_capacidad)
{
    otro.m_tamano = otro.m_capacidad = 0;
}

Secreto& Secreto::operator=(Secreto&& otro) noexcept
{
    if (this != &otro) {
        Vaciar();
        m_bytes = std::move(otro.m_bytes);
        m_tamano = otro.m_tamano;
        m_capacidad = otro.m_capacidad;
        otro.m_tamano = otro.m_capacidad = 0;
    }
    return *this;
}

void Secreto::Reservar(std::size_t capacidad)
{
    if (capacidad <= m_capacidad) return;
    auto nuevos = std::make_unique<char[]>(capacidad);
    if (m_bytes) {
        std::memcpy(nuevos.get(), m_bytes.get(), m_tamano + 1);
        BorrarMemoria(m_bytes.get(), m_capacidad);
    }
    m_bytes = std::move(nuevos);
    m_capacidad = capacidad;
}

void Secreto::Anadir(char c)
{
    if (m_tamano + 2 > m_capacidad) Reservar(std::max<std::size_t>(64, m_capacidad * 2));
    m_bytes[m_tamano++] = c;
    m_bytes[m_tamano] = '\0';
}

void Secreto::QuitarUltimo()
{
    if (m_tamano == 0) return;
    m_bytes[--m_tamano] = '\0';
}

void Secreto::Vaciar()
{
    if (m_bytes) BorrarMemoria(m_bytes.get(), m_capacidad);
    m_bytes.reset();
    m_tamano = m_capacidad = 0;
}

const char* Secreto::Texto() const
{
    return m_bytes ? m_bytes.get() : "";
}

std::size_t Secreto::Tamano() const
{
    return m_tamano;
}

// ------------------------------------------------------------------ Credencial

Credencial::Credencial(std::unique_ptr<Claves> claves)
    : d(std::move(claves))
{ }

Credencial::~Credencial() = default;
Credencial::Credencial(Credencial&&) noexcept = default;
Credencial& Credencial::operator=(Credencial&&) noexcept = default;

const DatosCertificado& Credencial::Datos() const
{
    return d->datos;
}

const Credencial::Claves& Credencial::Internas() const
{
    return *d;
}

std::optional<DatosCertificado> LeerDatosCertificado(std::string_view der)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    PunteroX509 c(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    ERR_clear_error();
    if (!c) return std::nullopt;
    return DatosDe(c.get());
}

AperturaCertificado AbrirCertificado(const std::filesystem::path& fichero, const Secreto& clave, Instante ahora)
{
    std::string error;
    if (!IniciarXmlSec(error)) return {std::nullopt, "No se puede preparar la firma: " + error};
    if (fichero.empty()) return {std::nullopt, "No se ha elegido el fichero del certificado (.p12 o .pfx)."};
    const LimpiarErrores limpiar;
    const std::string noEs = "El fichero «" + Nombre(fichero) + "» no es un certificado (PKCS#12, .p12 o .pfx).";

    std::error_code ec;
    const std::uintmax_t tamano = std::filesystem::file_size(fichero, ec);
    std::ifstream entrada(fichero, std::ios::binary);
    if (ec || !entrada)
        return {std::nullopt,
            "No se puede leer el fichero de certificado «" + fichero.string()
                + "»: " + (ec ? ec.message() : std::string(std::strerror(errno)))};
    if (tamano > kMaximoFichero) return {std::nullopt, noEs};
    std::vector<char> bytes(static_cast<std::size_t>(tamano));
    if (!entrada.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return {std::nullopt, "No se puede leer el fichero de certificado «" + fichero.string() + "»."};

    std::unique_ptr<BIO, LiberarBio> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    std::unique_ptr<PKCS12, LiberarPkcs12> p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
    if (!p12) return {std::nullopt, noEs};

    const std::string malaClave = "La contraseña del certificado «" + Nombre(fichero) + "» no es correcta.";
    // An empty password may have been stored as no password at all; OpenSSL tries both only when parsing.
    if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), clave.Texto(), -1)
        && !(clave.Tamano() == 0 && PKCS12_verify_mac(p12.get(), nullptr, 0)))
        return {std::nullopt, malaClave};

    EVP_PKEY* clavePrivada = nullptr;
    X509* certificado = nullptr;
    STACK_OF(X509)* otros = nullptr;
    const int abierto = PKCS12_parse(p12.get(), clave.Texto(), &clavePrivada, &certificado, &otros);
    PunteroEvpPkey k(clavePrivada);
    PunteroX509 c(certificado);
    sk_X509_pop_free(otros, X509_free);
    if (!abierto) {
        if (AlgoritmoNoAdmitido())
            return {std::nullopt,
                "El certificado «" + Nombre(fichero) + "» está cifrado con un algoritmo que no se puede abrir."};
        return {std::nullopt, PKCS12_mac_present(p12.get()) ? noEs : malaClave};
    }
    if (!k || !c)
        return {std::nullopt, "El fichero «" + Nombre(fichero) + "» no contiene una clave privada con su certificado."};
    if (X509_check_private_key(c.get(), k.get()) != 1)
        return {std::nullopt, "La clave privada de «" + Nombre(fichero) + "» no corresponde a su certificado."};
    if (EVP_PKEY_get_base_id(k.get()) != EVP_PKEY_RSA)
        return {std::nullopt,
            "El certificado «" + Nombre(fichero)
                + "» no tiene una clave RSA, que es la que admite la firma de facturas."};

    auto claves = std::make_unique<Credencial::Claves>();
    claves->datos = DatosDe(c.get());
    const DatosCertificado& d = claves->datos;
    if (ahora > d.hasta)
        return {std::nullopt, "El certificado de " + d.titular + " caducó el " + FechaHora(d.hasta) + "."};
    if (ahora < d.desde)
        return {std::nullopt, "El certificado de " + d.titular + " no es válido hasta el " + FechaHora(d.desde) + "."};
    claves->clave = std::move(k);
    claves->certificado = std::move(c);
    return {Credencial(std::move(claves)), {}};
}

std::tm HoraLocal(Instante momento)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(momento);
    std::tm local {};
    localtime_r(&t, &local);
    return local;
}

std::string FechaHora(Instante momento)
{
    const std::tm local = HoraLocal(momento);
    char texto[32];
    std::strftime(texto, sizeof texto, "%d/%m/%Y %H:%M:%S", &local);
    return texto;
}

// ------------------------------------------------------------------ text forms

std::string Base64(std::string_view bytes)
{
    std::string texto(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(texto.data()),
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    texto.resize(static_cast<std::size_t>(n));
    return texto;
}

std::string DigestoBase64(const EVP_MD* algoritmo, std::string_view bytes)
{
    unsigned char huella[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (!EVP_Digest(bytes.data(), bytes.size(), huella, &n, algoritmo, nullptr)) return {};
    return Base64(std::string_view(reinterpret_cast<const char*>(huella), n));
}

std::string Der(X509* certificado)
{
    unsigned char* der = nullptr;
    const int n = i2d_X509(certificado, &der);
    if (n <= 0) return {};
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return bytes;
}

std::string NombreRfc4514(const X509_NAME* nombre)
{
    std::unique_ptr<BIO, LiberarBio> bio(BIO_new(BIO_s_mem()));
    if (!bio || X509_NAME_print_ex(bio.get(), nombre, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) return {};
    char* datos = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &datos);
    return std::string(datos, static_cast<std::size_t>(n));
}

std::string SerieDecimal(const X509* certificado)
{
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificado), nullptr);
    if (!bn) return {};
    char* dec = BN_bn2dec(bn);
    BN_free(bn);
    if (!dec) return {};
    std::string texto(dec);
    OPENSSL_free(dec);
    return texto;
}

Instante InstanteAsn1(const ASN1_TIME* t)
{
    std::tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

} // namespace signing
