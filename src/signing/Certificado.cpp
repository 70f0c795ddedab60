/*
 * Opens PKCS#12 certificate files with OpenSSL and turns them into a Credencial holding the
 * private key, the certificate and the other certificates in the file. AbrirCertificado runs in a
 * fixed order: it reads the whole file, parses it, checks the MAC, parses again with the password,
 * checks that the key matches the certificate and is RSA, and finally checks the validity dates
 * against the instant it is given. Each failure gets its own message, so a wrong password, a cut
 * or damaged file, an unsupported algorithm and a missing key can be told apart. Secreto is a
 * growable password buffer that wipes every buffer it lets go of. The remaining helpers render
 * certificate data as Base64, digests, DER, names, decimal serials and times.
 */
#include "signing/Certificado.h"

#include "signing/Interno.h"

#include "base/Errores.h"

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

// Deleters so that unique_ptr frees these OpenSSL objects with their own free functions.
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
    // Start -1 finds the first entry with this NID; later duplicates are ignored.
    const int i = X509_NAME_get_index_by_NID(nombre, nid, -1);
    if (i < 0) return {};
    const ASN1_STRING* valor = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(nombre, i));
    unsigned char* utf8 = nullptr;
    // Whatever the string type is, it is converted to a newly allocated UTF-8 buffer, which is
    // freed once it has been copied.
    const int n = ASN1_STRING_to_UTF8(&utf8, valor);
    if (n < 0) return {};
    std::string texto(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    return texto;
}

bool PareceNif(std::string_view t)
{
    // Example: "12345678Z" and "B12345678" pass; "ABC123456" has only six digits and fails;
    // "12345678z" fails on the lowercase letter.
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
    // Example: "IDCES-12345678Z" gives "12345678Z". "12345-678" is returned unchanged because its
    // first five characters are not all capitals.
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
    // serialNumber is tried before organizationIdentifier, and the first value that looks like a
    // tax number wins.
    for (const int nid : {NID_serialNumber, NID_organizationIdentifier}) {
        const std::string v = Campo(sujeto, nid);
        const std::string_view nif = SinTipoDeIdentificador(v);
        if (PareceNif(nif)) return std::string(nif);
    }
    const std::string cn = Campo(sujeto, NID_commonName);
    // Markers are tried in this order. After a marker, spaces are skipped and the next nine
    // characters are tested: "ANA RUIZ - 12345678Z" gives "12345678Z".
    for (const std::string_view marca : {" - ", "NIF ", "NIF:"}) {
        const std::size_t p = cn.find(marca);
        if (p == std::string::npos) continue;
        std::size_t i = p + marca.size();
        while (i < cn.size() && cn[i] == ' ')
            ++i;
        // Near the end of the name, substr returns fewer than nine characters, which PareceNif
        // rejects.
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
    // Without a common name, the whole subject is used as text instead.
    if (d.titular.empty()) d.titular = NombreRfc4514(sujeto);
    d.nif = NifDe(sujeto);
    const X509_NAME* emisor = X509_get_issuer_name(c);
    d.emisor = Campo(emisor, NID_commonName);
    if (d.emisor.empty()) d.emisor = NombreRfc4514(emisor);
    d.desde = InstanteAsn1(X509_get0_notBefore(c));
    d.hasta = InstanteAsn1(X509_get0_notAfter(c));
    return d;
}

// The whole error queue is drained; the result is true if any queued reason is one of these four.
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

// A DER structure whose length says more bytes than the file has: a file cut short.
bool Cortado(const std::vector<char>& bytes)
{
    // Only a DER SEQUENCE, tag 0x30, is examined; anything else is not judged cut.
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0x30) return false;
    const auto b = [&bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    std::size_t largo = b(1);
    std::size_t cabecera = 2;
    // Long form: for the bytes 30 82 0A 1B, two length bytes give 2587 with a 4-byte header, so a
    // 2000-byte file counts as cut. In short form, 30 05 gives a length of 5 with a 2-byte header.
    if (largo & 0x80) {
        const std::size_t cifras = largo & 0x7F;
        // An indefinite length, more than four length bytes, or too few bytes to hold them are not
        // treated as a cut.
        if (cifras == 0 || cifras > 4 || bytes.size() < 2 + cifras) return false;
        largo = 0;
        for (std::size_t i = 0; i < cifras; ++i)
            largo = largo << 8 | b(2 + i);
        cabecera += cifras;
    }
    return cabecera + largo > bytes.size();
}

// Whether the file's contents open with `clave`: its encrypted certificates or its shrouded key decrypt. When
// they do and the seal over them fails, the file is damaged, not the password wrong.
bool SeDescifra(PKCS12* p12, const char* clave)
{
    STACK_OF(PKCS7)* partes = PKCS12_unpack_authsafes(p12);
    if (!partes) return false;
    bool descifrado = false;
    // The loop stops at the first part that decrypts.
    for (int i = 0; i < sk_PKCS7_num(partes) && !descifrado; ++i) {
        PKCS7* parte = sk_PKCS7_value(partes, i);
        const int tipo = OBJ_obj2nid(parte->type);
        STACK_OF(PKCS12_SAFEBAG)* bolsas = nullptr;
        if (tipo == NID_pkcs7_encrypted) {
            // A length of -1 makes OpenSSL take the password up to its terminating NUL.
            bolsas = PKCS12_unpack_p7encdata(parte, clave, -1);
            descifrado = bolsas != nullptr;
        } else if (tipo == NID_pkcs7_data) {
            bolsas = PKCS12_unpack_p7data(parte);
            for (int j = 0; bolsas && j < sk_PKCS12_SAFEBAG_num(bolsas) && !descifrado; ++j) {
                const PKCS12_SAFEBAG* bolsa = sk_PKCS12_SAFEBAG_value(bolsas, j);
                // Only shrouded key bags are encrypted inside a plain data part, so every other
                // kind of bag is skipped.
                if (PKCS12_SAFEBAG_get_nid(bolsa) != NID_pkcs8ShroudedKeyBag) continue;
                PKCS8_PRIV_KEY_INFO* clavePrivada = PKCS12_decrypt_skey(bolsa, clave, -1);
                descifrado = clavePrivada != nullptr;
                PKCS8_PRIV_KEY_INFO_free(clavePrivada);
            }
        }
        sk_PKCS12_SAFEBAG_pop_free(bolsas, PKCS12_SAFEBAG_free);
    }
    sk_PKCS7_pop_free(partes, PKCS7_free);
    return descifrado;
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
    // Null pointers and zero sizes are skipped.
    if (datos && tamano) OPENSSL_cleanse(datos, tamano);
}

// ------------------------------------------------------------------ Secreto

Secreto::Secreto(std::string_view texto)
{
    // One extra byte for the terminating NUL, which Texto relies on.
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
    // The source is left empty, so its own Vaciar later finds nothing to wipe.
    otro.m_tamano = otro.m_capacidad = 0;
}

Secreto& Secreto::operator=(Secreto&& otro) noexcept
{
    if (this != &otro) {
        // The current bytes are wiped before the other's buffer is taken over.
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
        // Copies the content with its NUL, then wipes the whole old buffer before it is freed, so
        // no unwiped copy of the secret is left behind.
        std::memcpy(nuevos.get(), m_bytes.get(), m_tamano + 1);
        BorrarMemoria(m_bytes.get(), m_capacidad);
    }
    m_bytes = std::move(nuevos);
    m_capacidad = capacidad;
}

void Secreto::Anadir(char c)
{
    // Room is needed for the new character plus the NUL. Example: with capacity 64, size 62 still
    // fits, but size 63 grows the buffer to 128; an empty Secreto starts at 64.
    if (m_tamano + 2 > m_capacidad) Reservar(std::max<std::size_t>(64, m_capacidad * 2));
    m_bytes[m_tamano++] = c;
    m_bytes[m_tamano] = '\0';
}

void Secreto::QuitarUltimo()
{
    if (m_tamano == 0) return;
    // The NUL overwrites the removed character, so it does not linger past the end.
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
    // Never null: an empty Secreto yields "".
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
    // OpenSSL's error queue is cleared whether or not the bytes parse.
    PunteroX509 c(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
    ERR_clear_error();
    if (!c) return std::nullopt;
    return DatosDe(c.get());
}

AperturaCertificado AbrirCertificado(const std::filesystem::path& fichero, const Secreto& clave, Instante ahora)
{
    std::string error;
    // The signing library has to be ready before anything else is checked.
    if (!IniciarXmlSec(error)) return {std::nullopt, "No se puede preparar la firma: " + error};
    if (fichero.empty()) return {std::nullopt, "No se ha elegido el fichero del certificado (.p12 o .pfx)."};
    // From here on, every return leaves OpenSSL's error queue empty.
    const LimpiarErrores limpiar;
    const std::string noEs = "El fichero «" + Nombre(fichero) + "» no es un certificado (PKCS#12, .p12 o .pfx).";

    std::error_code ec;
    const bool carpeta = std::filesystem::is_directory(fichero, ec);
    // A folder is checked first because its size cannot be read.
    const std::uintmax_t tamano = carpeta ? 0 : std::filesystem::file_size(fichero, ec);
    std::ifstream entrada;
    if (!carpeta && !ec) entrada.open(fichero, std::ios::binary);
    // The reason is EISDIR for a folder, the filesystem's code when the size lookup failed, and
    // otherwise errno from the failed open.
    if (carpeta || ec || !entrada)
        return {std::nullopt,
            "No se puede leer el fichero de certificado «" + fichero.string() + "»: "
                + base::MotivoError(carpeta ? EISDIR
                        : ec                ? ec.value()
                                            : errno)
                + "."};
    // Files over 1 MiB are refused before any memory is set aside for them.
    if (tamano > kMaximoFichero) return {std::nullopt, noEs};
    std::vector<char> bytes(static_cast<std::size_t>(tamano));
    if (!entrada.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return {std::nullopt, "No se puede leer el fichero de certificado «" + fichero.string() + "»."};

    std::unique_ptr<BIO, LiberarBio> bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    const std::string danado = "El fichero de certificado «" + Nombre(fichero)
        + "» está dañado o incompleto: vuelva a copiarlo o a exportarlo.";
    std::unique_ptr<PKCS12, LiberarPkcs12> p12(bio ? d2i_PKCS12_bio(bio.get(), nullptr) : nullptr);
    // A file that does not parse counts as damaged when its DER length says it was cut, and
    // otherwise as not a certificate.
    if (!p12) return {std::nullopt, Cortado(bytes) ? danado : noEs};

    const std::string malaClave = "La contraseña del certificado «" + Nombre(fichero) + "» no es correcta.";
    // An empty password may have been stored as no password at all; OpenSSL tries both only when parsing.
    if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), clave.Texto(), -1)
        && !(clave.Tamano() == 0 && PKCS12_verify_mac(p12.get(), nullptr, 0))) {
        // The MAC rejects the typed password but accepts an empty or absent one, so the user is
        // told to leave the password empty.
        if (clave.Tamano() > 0 && (PKCS12_verify_mac(p12.get(), "", 0) || PKCS12_verify_mac(p12.get(), nullptr, 0)))
            return {std::nullopt,
                "El certificado «" + Nombre(fichero) + "» no tiene contraseña: déjela vacía para abrirlo."};
        // If the contents still decrypt with the typed password, then the password is right and
        // the MAC itself is damaged.
        return {std::nullopt, SeDescifra(p12.get(), clave.Texto()) ? danado : malaClave};
    }

    EVP_PKEY* clavePrivada = nullptr;
    X509* certificado = nullptr;
    STACK_OF(X509)* otros = nullptr;
    const int abierto = PKCS12_parse(p12.get(), clave.Texto(), &clavePrivada, &certificado, &otros);
    // The outputs are wrapped at once so that every later return frees them. The other
    // certificates are moved out of the stack, and the emptied stack is then freed.
    PunteroEvpPkey k(clavePrivada);
    PunteroX509 c(certificado);
    std::vector<PunteroX509> autoridades;
    while (otros && sk_X509_num(otros) > 0)
        autoridades.emplace_back(sk_X509_shift(otros));
    sk_X509_free(otros);
    // A parse that fails after the MAC has accepted the password means damage. Without a MAC, a
    // wrong password cannot be told apart from damage.
    if (!abierto) {
        if (AlgoritmoNoAdmitido())
            return {std::nullopt,
                "El certificado «" + Nombre(fichero) + "» está cifrado con un algoritmo que no se puede abrir."};
        return {std::nullopt, PKCS12_mac_present(p12.get()) ? danado : malaClave};
    }
    if (!k || !c)
        return {std::nullopt, "El fichero «" + Nombre(fichero) + "» no contiene una clave privada con su certificado."};
    // Rejects a file whose private key and certificate do not belong together.
    if (X509_check_private_key(c.get(), k.get()) != 1)
        return {std::nullopt, "La clave privada de «" + Nombre(fichero) + "» no corresponde a su certificado."};
    if (EVP_PKEY_get_base_id(k.get()) != EVP_PKEY_RSA)
        return {std::nullopt,
            "El certificado «" + Nombre(fichero)
                + "» no tiene una clave RSA, que es la que admite la firma de facturas."};

    auto claves = std::make_unique<Credencial::Claves>();
    claves->datos = DatosDe(c.get());
    const DatosCertificado& d = claves->datos;
    // The dates are compared with the caller's instant, not the clock. Example: an instant one
    // second after d.hasta gives the expired message.
    if (ahora > d.hasta)
        return {std::nullopt, "El certificado de " + d.titular + " caducó el " + FechaHora(d.hasta) + "."};
    if (ahora < d.desde)
        return {std::nullopt, "El certificado de " + d.titular + " no es válido hasta el " + FechaHora(d.desde) + "."};
    // The key and certificates are moved into the Credencial only after every check has passed.
    claves->clave = std::move(k);
    claves->certificado = std::move(c);
    claves->autoridades = std::move(autoridades);
    return {Credencial(std::move(claves)), {}};
}

std::tm HoraLocal(Instante momento)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(momento);
    std::tm local {};
    // localtime_r fills a local tm and shares no buffer with other threads.
    localtime_r(&t, &local);
    return local;
}

std::string FechaHora(Instante momento)
{
    const std::tm local = HoraLocal(momento);
    char texto[32];
    // Day/month/year hour:minute:second, which is 19 characters and fits in 32.
    std::strftime(texto, sizeof texto, "%d/%m/%Y %H:%M:%S", &local);
    return texto;
}

// ------------------------------------------------------------------ text forms

std::string Base64(std::string_view bytes)
{
    // Four characters for every three bytes, rounded up, plus the NUL that EVP_EncodeBlock writes.
    // Example: 5 bytes give 8 characters in a buffer of 9.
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
    // Returns an empty string if hashing fails.
    if (!EVP_Digest(bytes.data(), bytes.size(), huella, &n, algoritmo, nullptr)) return {};
    return Base64(std::string_view(reinterpret_cast<const char*>(huella), n));
}

std::string Der(X509* certificado)
{
    unsigned char* der = nullptr;
    const int n = i2d_X509(certificado, &der);
    // Returns an empty string if encoding fails.
    if (n <= 0) return {};
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n));
    OPENSSL_free(der);
    return bytes;
}

std::string NombreRfc4514(const X509_NAME* nombre)
{
    std::unique_ptr<BIO, LiberarBio> bio(BIO_new(BIO_s_mem()));
    // RFC 2253 form without escaping bytes above 0x7F, so UTF-8 names stay readable.
    if (!bio || X509_NAME_print_ex(bio.get(), nombre, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0) return {};
    char* datos = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &datos);
    // The memory BIO is not NUL-terminated, so its length n is used.
    return std::string(datos, static_cast<std::size_t>(n));
}

namespace {

// The keywords that RFC 2253 names and Java's parser reads, beside the e-mail address it also knows.
const char* PalabraX500(int nid)
{
    // Attributes without a keyword return nullptr, and NombreX500 then writes them as a dotted OID
    // with a hex value.
    switch (nid) {
    case NID_commonName:
        return "CN";
    case NID_countryName:
        return "C";
    case NID_localityName:
        return "L";
    case NID_stateOrProvinceName:
        return "ST";
    case NID_organizationName:
        return "O";
    case NID_organizationalUnitName:
        return "OU";
    case NID_streetAddress:
        return "STREET";
    case NID_domainComponent:
        return "DC";
    case NID_userId:
        return "UID";
    case NID_pkcs9_emailAddress:
        return "EMAILADDRESS";
    default:
        return nullptr;
    }
}

std::string ValorX500(const ASN1_STRING* valor)
{
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, valor);
    if (n < 0) return {};
    const std::string_view t(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(n));
    std::string r;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        const bool especial = std::string_view(",+\"<>;\\").find(c) != std::string_view::npos
            || (i == 0 && (c == '#' || c == ' ')) || (i + 1 == t.size() && c == ' ');
        if (especial) {
            r += '\\';
            r += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "\\%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            r += hex;
        } else {
            r += c;
        }
    }
    OPENSSL_free(utf8);
    return r;
}

// "#" and the DER of the value (its tag, length and bytes) in hex.
std::string ValorHex(const ASN1_STRING* valor)
{
    // Wrapping the value in an ASN1_TYPE makes the encoding include its tag and length, not just
    // its bytes.
    ASN1_TYPE* tipo = ASN1_TYPE_new();
    if (!tipo) return "#";
    unsigned char* der = nullptr;
    int n = -1;
    if (ASN1_TYPE_set1(tipo, ASN1_STRING_type(valor), valor) == 1) n = i2d_ASN1_TYPE(tipo, &der);
    ASN1_TYPE_free(tipo);
    std::string r = "#";
    static constexpr char kHex[] = "0123456789abcdef";
    // When encoding fails, n stays -1 and the result is just "#".
    for (int i = 0; i < n; ++i) {
        r += kHex[der[i] >> 4];
        r += kHex[der[i] & 0xF];
    }
    OPENSSL_free(der);
    return r;
}

} // namespace

std::string NombreX500(const X509_NAME* nombre)
{
    // Written from the last RDN to the first; the attributes of one RDN joined by "+".
    std::string r;
    const int n = X509_NAME_entry_count(nombre);
    // Entries are walked backwards, and a multi-valued RDN is recognised by the set number its
    // entries share.
    for (int i = n - 1; i >= 0; --i) {
        const X509_NAME_ENTRY* e = X509_NAME_get_entry(nombre, i);
        int primero = i;
        // Example: with set numbers 0,1,1,2, the pass at i=3 emits entry 3 alone; the next pass
        // starts at i=2, goes back to primero=1 and emits entries 1 and 2 joined by "+".
        while (primero > 0 && X509_NAME_ENTRY_set(X509_NAME_get_entry(nombre, primero - 1)) == X509_NAME_ENTRY_set(e))
            --primero;
        if (!r.empty()) r += ',';
        for (int j = primero; j <= i; ++j) {
            const X509_NAME_ENTRY* a = X509_NAME_get_entry(nombre, j);
            if (j > primero) r += '+';
            const ASN1_OBJECT* objeto = X509_NAME_ENTRY_get_object(a);
            const ASN1_STRING* valor = X509_NAME_ENTRY_get_data(a);
            if (const char* palabra = PalabraX500(OBJ_obj2nid(objeto))) {
                r += palabra;
                r += '=';
                r += ValorX500(valor);
            } else {
                char oid[128];
                // The value 1 forces the numeric dotted form instead of a name.
                OBJ_obj2txt(oid, sizeof oid, objeto, 1);
                r += oid;
                r += '=';
                r += ValorHex(valor);
            }
        }
        // Together with the loop's --i, the next pass starts just before this RDN.
        i = primero;
    }
    return r;
}

std::string SerieDecimal(const X509* certificado)
{
    // Going through a BIGNUM keeps serial numbers longer than 64 bits whole.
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
    // A null or unreadable time yields a default Instante.
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return {};
    // timegm reads the tm as UTC, the zone in which ASN.1 certificate times are given.
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

} // namespace signing
