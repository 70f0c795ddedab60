#pragma once
// Shared by the signer and the verifier only: owners of OpenSSL and libxml2 objects, the one start-up of the
// XML-signature library, and the text forms of certificate fields.

#include "signing/Certificado.h"

#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace signing {

struct LiberarEvpPkey
{
    void operator()(EVP_PKEY* p) const
    {
        EVP_PKEY_free(p);
    }
};
struct LiberarX509
{
    void operator()(X509* p) const
    {
        X509_free(p);
    }
};
struct LiberarDoc
{
    void operator()(xmlDoc* p) const
    {
        xmlFreeDoc(p);
    }
};
using PunteroEvpPkey = std::unique_ptr<EVP_PKEY, LiberarEvpPkey>;
using PunteroX509 = std::unique_ptr<X509, LiberarX509>;
using PunteroDoc = std::unique_ptr<xmlDoc, LiberarDoc>;

struct Credencial::Claves
{
    PunteroEvpPkey clave;
    PunteroX509 certificado;
    std::vector<PunteroX509> autoridades; // the other certificates the file carries, its chain
    DatosCertificado datos;
};

struct ErrorXml
{
    long linea = 0;
    std::string mensaje; // libxml2's own wording
};

// The document read whole, or nullptr with the first error. A DOCTYPE is refused: an invoice has none, and
// without one no entity can change what is signed or make the reading explode.
PunteroDoc LeerDocumentoXml(const std::filesystem::path& ruta, ErrorXml& error);
// The root is a Facturae document of any version.
bool EsFacturae(const xmlNode* raiz);
bool Es(const xmlNode* n, const char* espacio, const char* nombre);
// The first child element with that name.
xmlNode* Hijo(const xmlNode* padre, const char* espacio, const char* nombre);
std::string Texto(const xmlNode* n);
// `n` is `contenedor` or lies inside it.
bool Dentro(const xmlNode* n, const xmlNode* contenedor);
// An attribute without namespace; empty when missing.
std::string Atributo(const xmlNode* n, const char* nombre);

enum class Operacion {
    Firmar, // the digest or signature value is written into its element
    Comprobar, // it is compared with the one written there
};
enum class Resultado {
    Correcto,
    Distinto, // checked, and it does not match
    Error, // could not be computed: unknown algorithm, missing element, unreachable reference
};

// URI="" with the enveloped transform alone, or followed by inclusive C14N 1.0: the whole document, which
// HuellaDocumento computes.
bool EsReferenciaAlDocumento(const xmlNode* referencia);
// The digest of such a reference; `firma` is the signature that holds it.
Resultado HuellaDocumento(xmlDoc* doc, xmlNode* firma, xmlNode* referencia, Operacion operacion);
// Any reference, through xmlsec: only same-document URIs, and only canonicalisation, enveloped, XPath and
// SHA digests as transforms.
Resultado HuellaReferencia(xmlDoc* doc, xmlNode* firma, xmlNode* referencia, Operacion operacion);
// SignedInfo canonicalised and signed (private key) or checked (public key) against SignatureValue.
Resultado ValorFirma(xmlDoc* doc, xmlNode* signedInfo, xmlNode* valor, EVP_PKEY* clave, Operacion operacion);

// libxml2, OpenSSL (with the legacy provider for old PKCS#12 files) and xmlsec, started once per process.
// False when the library cannot start; `error` says why.
bool IniciarXmlSec(std::string& error);

// The messages the XML-signature library gave since the last call, for a diagnosis; they are not for the user.
std::string UltimosErroresXmlSec();

std::string Base64(std::string_view bytes);
std::string DigestoBase64(const EVP_MD* algoritmo, std::string_view bytes);
std::string Der(X509* certificado);
// Issuer in the RFC 4514 form, UTF-8 kept as it is.
std::string NombreRfc4514(const X509_NAME* nombre);
// A name as RFC 2253 writes it with only the keywords every X.500 parser knows (CN, C, L, ST, O, OU, STREET, DC,
// UID, EMAILADDRESS); any other attribute is its dotted OID with the value's DER in hex ("2.5.4.97=#0c0f…"), so
// that validators written in Java read it. UTF-8 is kept as it is.
std::string NombreX500(const X509_NAME* nombre);
// Serial number in decimal.
std::string SerieDecimal(const X509* certificado);
// An ASN.1 time as a point in time; the epoch when it cannot be read.
Instante InstanteAsn1(const ASN1_TIME* t);
// The point in time on this machine's clock and time zone.
std::tm HoraLocal(Instante momento);

} // namespace signing
