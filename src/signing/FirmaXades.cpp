// The enveloped XAdES-EPES signature: the template is built here with every value the policy asks for, xmlsec
// computes the three digests and the RSA-SHA256 value, and the document is written out in one atomic step.

#include "signing/Xades.h"

#include "base/ArchivoAtomico.h"
#include "signing/Interno.h"

#include <libxml/xmlsave.h>
#include <openssl/rand.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <cstring>
#include <ctime>

namespace signing {

namespace {

constexpr const char* kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kRsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
constexpr const char* kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
constexpr const char* kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

std::string Nombre(const std::filesystem::path& fichero)
{
    return fichero.filename().string();
}

// Ids that do not repeat between signatures, so that signed documents can be put together.
std::string Aleatorio()
{
    unsigned char bytes[8];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        const auto t = std::chrono::steady_clock::now().time_since_epoch().count();
        std::memcpy(bytes, &t, sizeof bytes);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string texto;
    for (const unsigned char b : bytes) {
        texto += kHex[b >> 4];
        texto += kHex[b & 0xF];
    }
    return texto;
}

// xsd:dateTime in local time with its offset: "2024-03-15T10:20:30+01:00".
std::string HoraXsd(Instante momento)
{
    const std::tm local = HoraLocal(momento);
    char texto[40];
    std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S", &local);
    // Offsets are below a day, so two digits each.
    const int desfase = static_cast<int>(std::labs(local.tm_gmtoff / 60) % (24 * 60));
    char zona[16];
    std::snprintf(zona, sizeof zona, "%c%02d:%02d", local.tm_gmtoff < 0 ? '-' : '+', desfase / 60, desfase % 60);
    return std::string(texto) + zona;
}

xmlNode* Nuevo(xmlNode* padre, xmlNs* ns, const char* nombre, const std::string* texto = nullptr)
{
    return xmlNewTextChild(padre, ns, BAD_CAST nombre, texto ? BAD_CAST texto->c_str() : nullptr);
}

xmlNode* Nuevo(xmlNode* padre, xmlNs* ns, const char* nombre, const char* texto)
{
    return xmlNewTextChild(padre, ns, BAD_CAST nombre, BAD_CAST texto);
}

void Poner(xmlNode* n, const char* atributo, const std::string& valor)
{
    xmlNewProp(n, BAD_CAST atributo, BAD_CAST valor.c_str());
}

xmlNode* Metodo(xmlNode* padre, xmlNs* ds, const char* nombre, const char* algoritmo)
{
    xmlNode* n = Nuevo(padre, ds, nombre);
    Poner(n, "Algorithm", algoritmo);
    return n;
}

xmlNode* Referencia(xmlNode* signedInfo, xmlNs* ds, const std::string& uri)
{
    xmlNode* r = Nuevo(signedInfo, ds, "Reference");
    Poner(r, "URI", uri);
    return r;
}

void Huella(xmlNode* referencia, xmlNs* ds)
{
    Metodo(referencia, ds, "DigestMethod", kSha256);
    Nuevo(referencia, ds, "DigestValue");
}

// Line breaks and two blanks a level between the elements of an element that holds only elements, as the
// invoice itself is laid out, so that a message can point to a line of the signature.
void Sangrar(xmlDoc* doc, xmlNode* n, int nivel)
{
    if (!n->children) return;
    for (xmlNode* h = n->children; h; h = h->next)
        if (h->type != XML_ELEMENT_NODE) return;
    const std::string dentro = "\n" + std::string(2 * static_cast<std::size_t>(nivel + 1), ' ');
    for (xmlNode* h = n->children; h;) {
        xmlNode* siguiente = h->next;
        xmlAddPrevSibling(h, xmlNewDocText(doc, BAD_CAST dentro.c_str()));
        Sangrar(doc, h, nivel + 1);
        h = siguiente;
    }
    xmlAddChild(n, xmlNewDocText(doc, BAD_CAST dentro.substr(0, dentro.size() - 2).c_str()));
}

// The ds:Signature with everything but the digests and the signature value, appended to the root as its
// last element.
xmlNode* Plantilla(xmlDoc* doc, const Credencial::Claves& claves, Instante momento)
{
    xmlNode* raiz = xmlDocGetRootElement(doc);
    xmlNode* firma = xmlNewDocNode(doc, nullptr, BAD_CAST "Signature", nullptr);
    // The Facturae root usually declares the prefix already; otherwise the signature declares its own.
    xmlNs* ds = xmlSearchNsByHref(doc, raiz, BAD_CAST kNsDsig);
    if (!ds) ds = xmlNewNs(firma, BAD_CAST kNsDsig, BAD_CAST "ds");
    xmlSetNs(firma, ds);
    xmlNs* etsi = xmlNewNs(firma, BAD_CAST kNsXades, BAD_CAST "etsi");
    // After the root's last line break: the signature starts a line of its own, indented one level.
    xmlAddChild(raiz, xmlNewDocText(doc, BAD_CAST "  "));
    xmlAddChild(raiz, firma);
    xmlAddChild(raiz, xmlNewDocText(doc, BAD_CAST "\n"));

    const std::string id = Aleatorio();
    const std::string idFirma = "Signature-" + id;
    const std::string idDocumento = "Reference-" + id;
    const std::string idPropiedades = idFirma + "-SignedProperties";
    const std::string idCertificado = "Certificate-" + id;
    Poner(firma, "Id", idFirma);

    xmlNode* signedInfo = Nuevo(firma, ds, "SignedInfo");
    Poner(signedInfo, "Id", idFirma + "-SignedInfo");
    Metodo(signedInfo, ds, "CanonicalizationMethod", kC14n);
    Metodo(signedInfo, ds, "SignatureMethod", kRsaSha256);

    xmlNode* documento = Referencia(signedInfo, ds, "");
    Poner(documento, "Id", idDocumento);
    Metodo(Nuevo(documento, ds, "Transforms"), ds, "Transform", kEnveloped);
    Huella(documento, ds);

    xmlNode* propiedades = Referencia(signedInfo, ds, "#" + idPropiedades);
    Poner(propiedades, "Type", kTipoSignedProperties);
    Huella(propiedades, ds);

    Huella(Referencia(signedInfo, ds, "#" + idCertificado), ds);

    Poner(Nuevo(firma, ds, "SignatureValue"), "Id", idFirma + "-SignatureValue");

    // The certificate is written here, before signing, because the signature covers it: xmlsec would fill
    // KeyInfo only after the digests.
    const std::string der = Der(claves.certificado.get());
    xmlNode* keyInfo = Nuevo(firma, ds, "KeyInfo");
    Poner(keyInfo, "Id", idCertificado);
    const std::string certificado = Base64(der);
    xmlNode* datosX509 = Nuevo(keyInfo, ds, "X509Data");
    Nuevo(datosX509, ds, "X509Certificate", &certificado);
    // The authorities the file carries, so that a validator without them can still build the path.
    for (const PunteroX509& autoridad : claves.autoridades) {
        const std::string suya = Base64(Der(autoridad.get()));
        Nuevo(datosX509, ds, "X509Certificate", &suya);
    }

    xmlNode* objeto = Nuevo(firma, ds, "Object");
    Poner(objeto, "Id", idFirma + "-Object");
    xmlNode* calificativas = Nuevo(objeto, etsi, "QualifyingProperties");
    Poner(calificativas, "Target", "#" + idFirma);
    xmlNode* firmadas = Nuevo(calificativas, etsi, "SignedProperties");
    Poner(firmadas, "Id", idPropiedades);
    xmlNode* deLaFirma = Nuevo(firmadas, etsi, "SignedSignatureProperties");
    const std::string hora = HoraXsd(momento);
    Nuevo(deLaFirma, etsi, "SigningTime", &hora);

    xmlNode* cert = Nuevo(Nuevo(deLaFirma, etsi, "SigningCertificate"), etsi, "Cert");
    xmlNode* huellaCert = Nuevo(cert, etsi, "CertDigest");
    Metodo(huellaCert, ds, "DigestMethod", kSha256);
    const std::string digesto = DigestoBase64(EVP_sha256(), der);
    Nuevo(huellaCert, ds, "DigestValue", &digesto);
    xmlNode* emisorSerie = Nuevo(cert, etsi, "IssuerSerial");
    const std::string emisor = NombreX500(X509_get_issuer_name(claves.certificado.get()));
    const std::string serie = SerieDecimal(claves.certificado.get());
    Nuevo(emisorSerie, ds, "X509IssuerName", &emisor);
    Nuevo(emisorSerie, ds, "X509SerialNumber", &serie);

    xmlNode* politica = Nuevo(Nuevo(deLaFirma, etsi, "SignaturePolicyIdentifier"), etsi, "SignaturePolicyId");
    xmlNode* idPolitica = Nuevo(politica, etsi, "SigPolicyId");
    Nuevo(idPolitica, etsi, "Identifier", kPoliticaUrl);
    Nuevo(idPolitica, etsi, "Description", kPoliticaDescripcion);
    xmlNode* huellaPolitica = Nuevo(politica, etsi, "SigPolicyHash");
    Metodo(huellaPolitica, ds, "DigestMethod", kSha1);
    Nuevo(huellaPolitica, ds, "DigestValue", kPoliticaHuellaSha1);

    Nuevo(Nuevo(Nuevo(deLaFirma, etsi, "SignerRole"), etsi, "ClaimedRoles"), etsi, "ClaimedRole", kRolEmisor);

    xmlNode* formato = Nuevo(Nuevo(firmadas, etsi, "SignedDataObjectProperties"), etsi, "DataObjectFormat");
    Poner(formato, "ObjectReference", "#" + idDocumento);
    Nuevo(formato, etsi, "Description", "Factura electrónica");
    Nuevo(formato, etsi, "MimeType", "text/xml");
    Sangrar(doc, firma, 1);
    return firma;
}

// Every digest in order (the document, the signed properties, the certificate), then the signature value.
bool Firmar(xmlDoc* doc, xmlNode* firma, const Credencial::Claves& claves)
{
    // The Id attributes of the signature become XML ids, so that its "#id" references find them.
    const xmlChar* ids[] = {BAD_CAST "Id", nullptr};
    xmlSecAddIDs(doc, firma, ids);
    xmlNode* signedInfo = Hijo(firma, kNsDsig, "SignedInfo");
    for (xmlNode* r = signedInfo->children; r; r = r->next) {
        if (!Es(r, kNsDsig, "Reference")) continue;
        const Resultado hecho = EsReferenciaAlDocumento(r) ? HuellaDocumento(doc, firma, r, Operacion::Firmar)
                                                           : HuellaReferencia(doc, firma, r, Operacion::Firmar);
        if (hecho != Resultado::Correcto) return false;
    }
    return ValorFirma(doc, signedInfo, Hijo(firma, kNsDsig, "SignatureValue"), claves.clave.get(), Operacion::Firmar)
        == Resultado::Correcto;
}

int EscribirEn(void* archivo, const char* bytes, int n)
{
    static_cast<base::ArchivoAtomico*>(archivo)->Escribir(std::string_view(bytes, static_cast<std::size_t>(n)));
    return n;
}

int CerrarNada(void*)
{
    return 0;
}

} // namespace

bool FirmarFacturae(const std::filesystem::path& entrada, const std::filesystem::path& salida,
    const Credencial& credencial, Instante momento, std::string& error, const AntesDeEscribir& seguir)
{
    return FirmarFacturae(entrada, nullptr, salida, credencial, momento, error, seguir);
}

bool FirmarFacturae(const std::filesystem::path& entrada, facturae::ArbolDocumento leido,
    const std::filesystem::path& salida, const Credencial& credencial, Instante momento, std::string& error,
    const AntesDeEscribir& seguir)
{
    if (!IniciarXmlSec(error)) {
        error = "No se puede preparar la firma: " + error;
        return false;
    }
    ErrorXml e;
    PunteroDoc doc = leido ? PunteroDoc(leido.release()) : LeerDocumentoXml(entrada, e);
    if (!doc) {
        error = "No se puede leer la factura «" + Nombre(entrada)
            + "»: " + (e.linea > 0 ? "línea " + std::to_string(e.linea) + ": " : std::string()) + e.mensaje;
        return false;
    }
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    if (!EsFacturae(raiz)) {
        error = "«" + Nombre(entrada) + "» no es una factura electrónica (Facturae).";
        return false;
    }
    if (Hijo(raiz, kNsDsig, "Signature")) {
        error = "La factura «" + Nombre(entrada) + "» ya está firmada.";
        return false;
    }

    xmlNode* firma = Plantilla(doc.get(), credencial.Internas(), momento);
    const bool firmado = Firmar(doc.get(), firma, credencial.Internas());
    const std::string diagnostico = UltimosErroresXmlSec();
    if (!firmado) {
        error = "No se pudo calcular la firma de «" + Nombre(entrada) + "».";
        if (!diagnostico.empty()) error += "\n" + diagnostico;
        return false;
    }

    if (seguir && !seguir()) {
        error.clear();
        return false;
    }
    // Its messages name the file already.
    base::ArchivoAtomico archivo(salida);
    if (!archivo.Abrir(error)) return false;
    // Written as it stands in memory, without new indentation: what was signed is what is read back.
    xmlSaveCtxtPtr guardar = xmlSaveToIO(EscribirEn, CerrarNada, &archivo, "UTF-8", 0);
    const bool escrito = guardar && xmlSaveDoc(guardar, doc.get()) >= 0;
    if (guardar) xmlSaveClose(guardar);
    if (!escrito) {
        error = "No se puede escribir «" + salida.string() + "».";
        return false;
    }
    return archivo.Confirmar(error);
}

bool FirmarConCertificado(const std::filesystem::path& entrada, const std::filesystem::path& salida,
    const std::filesystem::path& certificado, const Secreto& clave, Instante ahora, std::string& error)
{
    AperturaCertificado a = AbrirCertificado(certificado, clave, ahora);
    if (!a.credencial) {
        error = a.error;
        return false;
    }
    return FirmarFacturae(entrada, salida, *a.credencial, ahora, error);
}

} // namespace signing
