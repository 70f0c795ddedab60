/*
 * Posts one SOAP envelope per call through a fresh libcurl handle over HTTPS, presenting the
 * credential's certificate and key as the TLS client identity and, optionally, trusting extra
 * authorities read from a PEM file. Enviar checks the address, reads the authorities, sets up curl
 * once per process and then performs a single blocking POST. The answer body is collected with a
 * size cap. The TLS callback installs the identity and authorities into the SSL context that curl
 * creates. A cancellation flag is polled through curl's progress callback. Each failure is turned
 * into one Spanish sentence in Intercambio::error.
 */
#include "agency/Conexion.h"

#include "signing/CredencialTls.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <vector>

namespace agencia {

namespace {

constexpr std::string_view kRuta = "/wlpl/TIKE-CONT/ws/SistemaFacturacion/VerifactuSOAP";

// An answer is a few hundred bytes per record; far more than 1000 records' worth is no answer of the agency.
constexpr std::size_t kMaximoRespuesta = 16 * 1024 * 1024;

// Deleters so each curl and OpenSSL object is released on every early return of Enviar.
struct LiberarCurl
{
    void operator()(CURL* c) const
    {
        curl_easy_cleanup(c);
    }
};
struct LiberarLista
{
    void operator()(curl_slist* l) const
    {
        curl_slist_free_all(l);
    }
};
struct LiberarX509
{
    void operator()(X509* x) const
    {
        X509_free(x);
    }
};
struct LiberarBio
{
    void operator()(BIO* b) const
    {
        BIO_free(b);
    }
};
using PunteroX509 = std::unique_ptr<X509, LiberarX509>;

// curl_global_init runs once per process, whatever thread calls first; later calls return the same
// outcome, so a failed initialisation is never retried.
bool IniciarCurl()
{
    static std::once_flag una;
    static bool bien = false;
    std::call_once(una, [] { bien = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return bien;
}

// The write callback's target: the body read so far, and whether the cap cut it off.
struct Recepcion
{
    std::string cuerpo;
    bool demasiado = false;
};

// Returning 0 (less than `n`) makes curl abort the transfer with a write error. Enviar checks
// `demasiado` before looking at that code, so the user sees the size message rather than a generic
// connection error.
std::size_t Recibir(char* datos, std::size_t, std::size_t n, void* destino)
{
    auto* r = static_cast<Recepcion*>(destino);
    if (r->cuerpo.size() + n > kMaximoRespuesta) {
        r->demasiado = true;
        return 0;
    }
    r->cuerpo.append(datos, n);
    return n;
}

// A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK. With no flag given (null), the
// transfer never cancels.
int Progreso(void* cancelar, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* c = static_cast<const std::atomic<bool>*>(cancelar);
    return c && c->load() ? 1 : 0;
}

// What the TLS context gets besides curl's own set-up (which has loaded the system's authorities by then).
struct Tls
{
    EVP_PKEY* clave = nullptr;
    X509* certificado = nullptr;
    std::vector<PunteroX509> autoridades;
};

// Called by curl with the SSL_CTX of this handle before the handshake. `datos` points to the Tls
// value on Enviar's stack, which lives until curl_easy_perform returns.
CURLcode PrepararTls(CURL*, void* contexto, void* datos)
{
    auto* ctx = static_cast<SSL_CTX*>(contexto);
    const auto* tls = static_cast<const Tls*>(datos);
    if (SSL_CTX_use_certificate(ctx, tls->certificado) != 1 || SSL_CTX_use_PrivateKey(ctx, tls->clave) != 1
        || SSL_CTX_check_private_key(ctx) != 1) {
        ERR_clear_error();
        return CURLE_SSL_CERTPROBLEM;
    }
    // Extra authorities go into the same store curl filled with the system's, so both are trusted
    // together.
    X509_STORE* almacen = SSL_CTX_get_cert_store(ctx);
    for (const PunteroX509& a : tls->autoridades)
        if (X509_STORE_add_cert(almacen, a.get()) != 1) {
            // The same authority twice (already among the system's) is no fault.
            const unsigned long e = ERR_peek_last_error();
            if (ERR_GET_REASON(e) != X509_R_CERT_ALREADY_IN_HASH_TABLE) {
                ERR_clear_error();
                return CURLE_SSL_CACERT_BADFILE;
            }
        }
    // The OpenSSL error queue is thread-local and shared with curl; leaving entries behind could
    // be misread by later calls.
    ERR_clear_error();
    return CURLE_OK;
}

// The certificates of a PEM file; empty text when all went well, otherwise why not.
std::string LeerAutoridades(const std::filesystem::path& fichero, std::vector<PunteroX509>& autoridades)
{
    std::ifstream f(fichero, std::ios::binary);
    std::string pem((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Reading to the end sets both failbit and eofbit; failbit without eof means the file could
    // not be opened or read.
    if (!f && !f.eof()) return "No se puede leer el fichero de autoridades «" + fichero.string() + "».";
    std::unique_ptr<BIO, LiberarBio> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    // PEM_read_bio_X509 returns null at the end of the text or at the first block it cannot parse,
    // so the loop keeps only the certificates before that point; a null BIO ends it at once.
    while (bio) {
        PunteroX509 x(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        if (!x) break;
        autoridades.push_back(std::move(x));
    }
    ERR_clear_error();
    // A file with text but no readable certificate is refused instead of silently trusting nothing
    // extra.
    if (autoridades.empty())
        return "El fichero «" + fichero.string() + "» no contiene ningún certificado de autoridad (PEM).";
    return {};
}

bool EsHttps(std::string_view direccion)
{
    if (direccion.size() < 8) return false;
    std::string inicio(direccion.substr(0, 8));
    std::transform(inicio.begin(), inicio.end(), inicio.begin(), [](unsigned char c) { return std::tolower(c); });
    return inicio == "https://";
}

std::string ErrorDeRed(CURLcode codigo, const char* detalle)
{
    std::string texto;
    switch (codigo) {
    case CURLE_COULDNT_RESOLVE_HOST:
        texto = "No se encuentra el servidor de la Agencia Tributaria; compruebe la conexión a Internet.";
        break;
    case CURLE_COULDNT_CONNECT:
        texto = "No se puede conectar con el servidor de la Agencia Tributaria.";
        break;
    case CURLE_OPERATION_TIMEDOUT:
        texto = "La Agencia Tributaria no ha respondido a tiempo.";
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        texto = "El servidor no ha presentado un certificado de confianza; no se le ha enviado nada.";
        break;
    case CURLE_SSL_CERTPROBLEM:
        texto = "No se puede usar el certificado para la conexión segura.";
        break;
    case CURLE_SSL_CONNECT_ERROR:
        texto = "No se ha podido establecer la conexión segura con el servidor.";
        break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        texto = "La conexión se cortó antes de recibir la respuesta.";
        break;
    default:
        texto = std::string("Error de conexión: ") + curl_easy_strerror(codigo) + ".";
        break;
    }
    // curl's error buffer detail, when it holds any text, is appended in brackets, e.g. "…a
    // tiempo. (Operation timed out after 180000 milliseconds)".
    if (detalle && *detalle) texto += std::string(" (") + detalle + ")";
    return texto;
}

} // namespace

// Four hosts: production or test, each with a separate host for seal certificates; the path is the
// same for all.
std::string DireccionServicio(EntornoAgencia entorno, bool sello)
{
    std::string anfitrion;
    if (entorno == EntornoAgencia::Produccion)
        anfitrion = sello ? "www10.agenciatributaria.gob.es" : "www1.agenciatributaria.gob.es";
    else
        anfitrion = sello ? "prewww10.aeat.es" : "prewww1.aeat.es";
    return "https://" + anfitrion + std::string(kRuta);
}

// Looks for the QC statements extension and then for the encoded statement type anywhere in its
// raw DER bytes; a credential with no certificate or without that extension counts as not a seal.
bool EsCertificadoDeSello(const signing::Credencial& credencial)
{
    X509* c = signing::CertificadoX509(credencial);
    const int i = c ? X509_get_ext_by_NID(c, NID_qcStatements, -1) : -1;
    if (i < 0) return false;
    const ASN1_OCTET_STRING* valor = X509_EXTENSION_get_data(X509_get_ext(c, i));
    const std::string_view der(reinterpret_cast<const char*>(ASN1_STRING_get0_data(valor)),
        static_cast<std::size_t>(ASN1_STRING_length(valor)));
    // The statement's type id-etsi-qct-eseal (0.4.0.1862.1.6.2), as DER writes the identifier.
    constexpr std::string_view kSello("\x06\x07\x04\x00\x8E\x46\x01\x06\x02", 9);
    return der.find(kSello) != std::string_view::npos;
}

TransporteHttps::TransporteHttps(const signing::Credencial& credencial, Conexion conexion)
    : m_credencial(credencial)
    , m_conexion(std::move(conexion))
{ }

// Each call builds its own handle, header list and TLS data, so no connection or state carries
// over between messages. `respondido` is true only when curl completed and an HTTP status was
// read.
Intercambio TransporteHttps::Enviar(const std::string& sobre)
{
    Intercambio r;
    if (!EsHttps(m_conexion.direccion)) {
        r.error = "La dirección del servicio «" + m_conexion.direccion + "» no es https://.";
        return r;
    }
    // The key and certificate pointers are borrowed from the credential, which the constructor's
    // caller keeps alive.
    Tls tls;
    tls.clave = signing::ClavePrivada(m_credencial);
    tls.certificado = signing::CertificadoX509(m_credencial);
    // An unreadable authority file stops the exchange before any connection is attempted.
    if (!m_conexion.ca.empty()) {
        r.error = LeerAutoridades(m_conexion.ca, tls.autoridades);
        if (!r.error.empty()) return r;
    }
    if (!IniciarCurl()) {
        r.error = "No se puede preparar la conexión (libcurl).";
        return r;
    }
    std::unique_ptr<CURL, LiberarCurl> curl(curl_easy_init());
    curl_slist* lista = nullptr;
    for (const char* cabecera : {"Content-Type: text/xml; charset=utf-8", "SOAPAction: \"\"", "Expect:"})
        lista = curl_slist_append(lista, cabecera);
    // An empty "Expect:" removes curl's 100-continue header, so the body goes out at once with the
    // request.
    const std::unique_ptr<curl_slist, LiberarLista> cabeceras(lista);
    if (!curl || !cabeceras) {
        r.error = "No se puede preparar la conexión (libcurl).";
        return r;
    }
    Recepcion recepcion;
    // curl writes the failure's detail here; zero-filled so an empty detail reads as "".
    char detalle[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, m_conexion.direccion.c_str());
    // Only https is allowed, also for any redirect curl might follow.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // The agency's service is described for SOAP 1.1 over HTTP/1.1; nothing is gained by negotiating more.
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    // Without signals, curl's timeouts do not rely on SIGALRM, which matters when sending runs on
    // a background thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detalle);
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // curl reads the envelope from the caller's buffer without copying, which is valid because
    // `sobre` outlives curl_easy_perform.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, sobre.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(sobre.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cabeceras.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Recibir);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &recepcion);
    // Both limits are in milliseconds; by default 30 s to connect and 3 min for the whole
    // exchange, and going past either gives CURLE_OPERATION_TIMEDOUT.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_conexion.plazoConexion.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(m_conexion.plazoTotal.count()));
    curl_easy_setopt(c, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // A store cached from an earlier exchange would not carry this exchange's added authority.
    curl_easy_setopt(c, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_FUNCTION, PrepararTls);
    curl_easy_setopt(c, CURLOPT_SSL_CTX_DATA, &tls);
    // Progress callbacks are off by default in curl; they must be on for the cancellation flag to
    // be polled.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progreso);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, m_conexion.cancelar);

    const CURLcode codigo = curl_easy_perform(c);
    // Cancellation is checked first and flagged apart, so the queue can tell a closing program
    // from a network failure.
    if (codigo == CURLE_ABORTED_BY_CALLBACK) {
        r.error = "Envío cancelado.";
        r.cancelado = true;
        return r;
    }
    if (recepcion.demasiado) {
        r.error = "La respuesta del servidor es demasiado grande para ser de la Agencia Tributaria.";
        return r;
    }
    if (codigo != CURLE_OK) {
        // A server certificate refused during the handshake may come back as a plain handshake failure.
        long verificacion = X509_V_OK;
        curl_easy_getinfo(c, CURLINFO_SSL_VERIFYRESULT, &verificacion);
        // curl may report a refused server certificate only as a connection error; the
        // verification result then gives the specific reason.
        if (codigo == CURLE_SSL_CONNECT_ERROR && verificacion != X509_V_OK)
            r.error = ErrorDeRed(CURLE_PEER_FAILED_VERIFICATION, X509_verify_cert_error_string(verificacion));
        else
            r.error = ErrorDeRed(codigo, detalle);
        return r;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.estadoHttp);
    // Any HTTP status counts as an answer here; telling a 500 SOAP Fault from a reply with records
    // is left to the caller.
    r.respondido = true;
    r.cuerpo = std::move(recepcion.cuerpo);
    return r;
}

} // namespace agencia
