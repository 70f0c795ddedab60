// The check of a signed Facturae document. Each part is checked on its own, so that every fault is named:
// xmlsec computes each reference digest and the signature value; the XAdES properties are read here.

#include "base/Texto.h"
#include "signing/Interno.h"
#include "signing/Xades.h"

#include <libxml/tree.h>
#include <libxml/valid.h>
#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <cctype>
#include <ctime>
#include <optional>

namespace signing {

namespace {

// Line of the node in the parsed document, or 0 for a null node; 0 is the value that
// LineasDeProblemas and Informe print without any line number.
long Linea(const xmlNode* n)
{
    return n ? xmlGetLineNo(n) : 0;
}

// Base64 and digest values may be wrapped or indented in the XML, so every whitespace character is
// dropped before they are decoded or compared as text.
std::string SinBlancos(std::string_view t)
{
    std::string r;
    for (const char c : t)
        if (!std::isspace(static_cast<unsigned char>(c))) r += c;
    return r;
}

// XML's blanks around an element's text.
std::string Recortado(std::string_view t)
{
    return std::string(base::Recortar(t, " \t\r\n"));
}

// Decodes base64 after dropping blanks; empty text, or a length that is not a multiple of 4, is
// refused. EVP_DecodeBlock writes a zero byte for each '=' of padding, so one byte per trailing
// '=' is cut: "TWE=" decodes to 3 bytes, one '=' is found, and 2 bytes remain.
std::optional<std::string> DeBase64(std::string_view texto)
{
    const std::string limpio = SinBlancos(texto);
    if (limpio.empty() || limpio.size() % 4 != 0) return std::nullopt;
    std::string bytes(limpio.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
        reinterpret_cast<const unsigned char*>(limpio.data()), static_cast<int>(limpio.size()));
    // The length is a non-zero multiple of 4 here, so both of the last two characters exist.
    std::size_t relleno = 0;
    if (limpio.back() == '=') ++relleno;
    if (limpio[limpio.size() - 2] == '=') ++relleno;
    if (n < 0 || static_cast<std::size_t>(n) < relleno) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(n) - relleno);
    return bytes;
}

// Digest algorithms accepted for a CertDigest. Any other URI, MD5 among them, gives nullptr, and
// CertificadoFirmante then passes over that Cert.
const EVP_MD* Algoritmo(const std::string& uri)
{
    if (uri == "http://www.w3.org/2000/09/xmldsig#sha1") return EVP_sha1();
    if (uri == "http://www.w3.org/2001/04/xmldsig-more#sha224") return EVP_sha224();
    if (uri == "http://www.w3.org/2001/04/xmlenc#sha256") return EVP_sha256();
    if (uri == "http://www.w3.org/2001/04/xmldsig-more#sha384") return EVP_sha384();
    if (uri == "http://www.w3.org/2001/04/xmlenc#sha512") return EVP_sha512();
    return nullptr;
}

// xsd:dateTime: "2024-03-15T10:20:30", optional fraction, then "Z", an offset or nothing (local time).
std::optional<Instante> LeerHoraXsd(const std::string& texto)
{
    int a = 0, mes = 0, d = 0, h = 0, mi = 0, s = 0, consumido = 0;
    // %n records how many characters the six fields took, so the fraction and the zone are read
    // from that point on. Fewer than six fields is a refusal.
    if (std::sscanf(texto.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &a, &mes, &d, &h, &mi, &s, &consumido) != 6)
        return std::nullopt;
    std::string_view resto = std::string_view(texto).substr(static_cast<std::size_t>(consumido));
    // The fraction's digits are skipped: the instant is kept to whole seconds.
    if (!resto.empty() && resto.front() == '.') {
        resto.remove_prefix(1);
        while (!resto.empty() && std::isdigit(static_cast<unsigned char>(resto.front())))
            resto.remove_prefix(1);
    }
    // Only coarse ranges are checked: day 31 passes in any month, hour 24 and second 60 pass, and
    // the year is not checked.
    if (mes < 1 || mes > 12 || d < 1 || d > 31 || h > 24 || mi > 59 || s > 60) return std::nullopt;
    std::tm tm {};
    tm.tm_year = a - 1900;
    tm.tm_mon = mes - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // With no zone the time is read as this machine's local time, and tm_isdst = -1 leaves
    // daylight saving for mktime to decide.
    if (resto.empty()) {
        tm.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&tm));
    }
    long desfase = 0;
    if (resto == "Z") {
        desfase = 0;
    } else if (resto.size() == 6 && (resto[0] == '+' || resto[0] == '-') && resto[3] == ':') {
        int hh = 0, mm = 0;
        if (std::sscanf(std::string(resto.substr(1)).c_str(), "%2d:%2d", &hh, &mm) != 2) return std::nullopt;
        // Offset in seconds, negative west of UTC: "+01:00" gives 3600, so 10:20:30+01:00 becomes
        // 09:20:30 UTC once it is subtracted below.
        desfase = (hh * 60L + mm) * 60L * (resto[0] == '-' ? -1 : 1);
    } else {
        // Any other suffix, such as "+0100" without the colon, is refused.
        return std::nullopt;
    }
    return std::chrono::system_clock::from_time_t(timegm(&tm) - desfase);
}

// A certificate from KeyInfo, parsed, together with the DER bytes it came from. SigningCertificate
// digests are computed over these bytes, and LeerDatosCertificado reads them.
struct Certificado
{
    PunteroX509 x509;
    std::string der;
};

// Collects, in document order, each X509Certificate directly under an X509Data child of KeyInfo.
// Entries that fail base64 or DER decoding are skipped without a problem, and a null KeyInfo gives
// an empty list. The order matters because VerificarFirma falls back to the first entry.
std::vector<Certificado> CertificadosDe(const xmlNode* keyInfo)
{
    std::vector<Certificado> r;
    if (!keyInfo) return r;
    for (const xmlNode* datos = keyInfo->children; datos; datos = datos->next) {
        if (!Es(datos, kNsDsig, "X509Data")) continue;
        for (const xmlNode* c = datos->children; c; c = c->next) {
            if (!Es(c, kNsDsig, "X509Certificate")) continue;
            std::optional<std::string> der = DeBase64(Texto(c));
            if (!der) continue;
            const auto* p = reinterpret_cast<const unsigned char*>(der->data());
            PunteroX509 x(d2i_X509(nullptr, &p, static_cast<long>(der->size())));
            if (x) r.push_back({std::move(x), std::move(*der)});
        }
    }
    // Failed d2i_X509 calls leave errors on OpenSSL's queue; clearing them here keeps them from
    // being left for later calls.
    ERR_clear_error();
    return r;
}

// The Id attributes inside the signature become XML ids, as xmlsec does, so that "#id" references find them.
// An id given twice could make a reference point at another element than the one read here: it is a fault.
void RegistrarIds(xmlDoc* doc, xmlNode* n, std::vector<Problema>& problemas)
{
    // The loop takes n and every later sibling of n, and it recurses into each element's children.
    // A call on the Signature therefore also reaches whatever follows it at the same level.
    for (xmlNode* e = n; e; e = e->next) {
        if (e->type != XML_ELEMENT_NODE) continue;
        if (xmlAttr* id = xmlHasNsProp(e, BAD_CAST "Id", nullptr)) {
            xmlChar* valor = xmlNodeListGetString(doc, id->children, 1);
            if (valor) {
                // The first element to claim an id keeps it. An id that is already in the
                // document's id table under another attribute is reported. The same attribute met
                // again is no fault, because pointers are compared.
                xmlAttr* ya = xmlGetID(doc, valor);
                if (!ya)
                    xmlAddID(nullptr, doc, valor, id);
                else if (ya != id)
                    problemas.push_back({Linea(e),
                        "El identificador «" + std::string(reinterpret_cast<char*>(valor))
                            + "» está repetido: la firma no se puede interpretar con seguridad."});
                // xmlNodeListGetString returns a copy that the caller must free.
                xmlFree(valor);
            }
        }
        RegistrarIds(doc, e->children, problemas);
    }
}

xmlNode* Destino(xmlDoc* doc, const std::string& uri)
{
    // Only same-document fragments resolve; "" (the whole document), "#" alone and external URIs
    // give nullptr. "#xades-1" looks up xades-1 among the ids registered for the document and
    // returns the element that carries that attribute.
    if (uri.size() < 2 || uri[0] != '#') return nullptr;
    xmlAttr* id = xmlGetID(doc, BAD_CAST uri.c_str() + 1);
    return id ? id->parent : nullptr;
}

constexpr const char* kEnvolvente = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

bool EsCanonicalizacion(const std::string& algoritmo)
{
    // The six canonicalisation URIs: C14N 1.0, C14N 1.1 and exclusive C14N, each with and without
    // comments.
    static constexpr const char* kCanonicalizaciones[] = {"http://www.w3.org/TR/2001/REC-xml-c14n-20010315",
        "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments", "http://www.w3.org/2006/12/xml-c14n11",
        "http://www.w3.org/2006/12/xml-c14n11#WithComments", "http://www.w3.org/2001/10/xml-exc-c14n#",
        "http://www.w3.org/2001/10/xml-exc-c14n#WithComments"};
    for (const char* c : kCanonicalizaciones)
        if (algoritmo == c) return true;
    return false;
}

std::vector<std::pair<const xmlNode*, std::string>> TransformesDe(const xmlNode* referencia)
{
    // Each element child of Transforms, paired with its Algorithm. Document order is kept because
    // CubreElDocumento requires the enveloped transform to come first.
    std::vector<std::pair<const xmlNode*, std::string>> r;
    const xmlNode* transforms = Hijo(referencia, kNsDsig, "Transforms");
    for (const xmlNode* t = transforms ? transforms->children : nullptr; t; t = t->next)
        if (t->type == XML_ELEMENT_NODE) r.emplace_back(t, Atributo(t, "Algorithm"));
    return r;
}

// The reference covers the whole document but the signature itself: URI="" and the enveloped transform, alone
// or followed by one canonicalisation. Any other transform (an XPath filter, XSLT) may leave part of the invoice
// out, whatever it says.
bool CubreElDocumento(const xmlNode* referencia)
{
    // xmlHasProp tells a missing URI apart from URI="", and only the latter names the whole
    // document. [enveloped] and [enveloped, exc-c14n] pass. [exc-c14n, enveloped], [enveloped,
    // XPath] and no transform at all fail.
    if (!xmlHasProp(referencia, BAD_CAST "URI") || !Atributo(referencia, "URI").empty()) return false;
    const auto t = TransformesDe(referencia);
    return (t.size() == 1 && t[0].second == kEnvolvente)
        || (t.size() == 2 && t[0].second == kEnvolvente && EsCanonicalizacion(t[1].second));
}

// A transform by the name people know it by.
std::string NombreTransforme(const std::string& algoritmo)
{
    if (algoritmo == "http://www.w3.org/TR/1999/REC-xpath-19991116") return "XPath";
    if (algoritmo == "http://www.w3.org/2002/06/xmldsig-filter2") return "XPath Filter 2.0";
    if (algoritmo == "http://www.w3.org/TR/1999/REC-xslt-19991116") return "XSLT";
    if (algoritmo == "http://www.w3.org/2001/04/xmldsig-more/xptr") return "XPointer";
    if (algoritmo == kEnvolvente) return "enveloped-signature";
    // An unknown algorithm is shown by its URI.
    return algoritmo;
}

// Algorithms broken enough that a signature made with them proves nothing: their name for the message.
std::optional<std::string> HuellaDebil(const std::string& algoritmo)
{
    // An algorithm not named here is still digested in ComprobarReferencias, and any failure there
    // is reported as Resultado::Error.
    if (algoritmo == "http://www.w3.org/2001/04/xmldsig-more#md5") return "MD5";
    return std::nullopt;
}

std::optional<std::string> FirmaDebil(const std::string& algoritmo)
{
    if (algoritmo == "http://www.w3.org/2001/04/xmldsig-more#rsa-md5") return "RSA con MD5 (rsa-md5)";
    if (algoritmo == "http://www.w3.org/2000/09/xmldsig#rsa-sha1") return "RSA con SHA-1 (rsa-sha1)";
    if (algoritmo == "http://www.w3.org/2000/09/xmldsig#dsa-sha1") return "DSA con SHA-1 (dsa-sha1)";
    if (algoritmo == "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha1") return "ECDSA con SHA-1 (ecdsa-sha1)";
    return std::nullopt;
}

// Parts of the first Signature that the checks share. VerificarFirma fills signedInfo, valor and
// keyInfo, and keyInfo may be null. ComprobarReferencias fills propiedades and cubiertos, which
// ComprobarObjetos and the XAdES checks read afterwards, so it must run before them.
struct Partes
{
    xmlNode* signedInfo = nullptr;
    xmlNode* valor = nullptr;
    xmlNode* keyInfo = nullptr;
    xmlNode* propiedades = nullptr; // the SignedProperties a reference points at
    std::vector<const xmlNode*> cubiertos; // what each reference points at
};

void ComprobarReferencias(xmlDoc* doc, xmlNode* firma, Partes& p, std::vector<Problema>& problemas)
{
    bool documento = false;
    bool dichoYa = false; // a reference to the document was named already for what it lacks
    // References are taken in document order; other children of SignedInfo are ignored.
    for (xmlNode* r = p.signedInfo->children; r; r = r->next) {
        if (!Es(r, kNsDsig, "Reference")) continue;
        const std::string uri = Atributo(r, "URI");
        const xmlNode* destino = Destino(doc, uri);
        // Either the Type attribute or the target's name marks a reference to the properties, and
        // this flag only chooses the message. propiedades is set only from a target that really is
        // SignedProperties, and only from the first such reference.
        const bool aPropiedades
            = Atributo(r, "Type") == kTipoSignedProperties || Es(destino, kNsXades, "SignedProperties");
        if (aPropiedades && Es(destino, kNsXades, "SignedProperties") && !p.propiedades)
            p.propiedades = const_cast<xmlNode*>(destino);
        const std::string metodo = Atributo(Hijo(r, kNsDsig, "DigestMethod"), "Algorithm");
        // A reference with an MD5 digest is reported and dropped. It is not digested, it does not
        // count as covering the document and it adds nothing to cubiertos. When it is the document
        // reference, dichoYa keeps the closing "missing reference" message from being added on
        // top.
        if (const std::optional<std::string> debil = HuellaDebil(metodo)) {
            problemas.push_back({Linea(r),
                "La referencia «" + uri + "» usa la huella " + *debil
                    + ", un algoritmo inseguro que no se admite: no prueba nada de lo que cubre."});
            dichoYa = dichoYa || uri.empty();
            continue;
        }
        if (CubreElDocumento(r)) {
            documento = true;
        } else if (uri.empty()) {
            std::string otros;
            for (const auto& [nodo, algoritmo] : TransformesDe(r))
                if (algoritmo != kEnvolvente && !EsCanonicalizacion(algoritmo))
                    otros += (otros.empty() ? "" : ", ") + NombreTransforme(algoritmo);
            dichoYa = dichoYa || !otros.empty();
            if (!otros.empty())
                problemas.push_back({Linea(r),
                    "La referencia al documento aplica la transformación " + otros
                        + ", que puede dejar fuera parte de la factura: no cuenta como firma de la factura "
                          "entera."});
        }
        // A URI="" reference has no target, so the whole-document reference adds nothing here. The
        // enveloped transform removes the Signature, and the ds:Object elements inside it, from
        // what that reference digests.
        if (destino) p.cubiertos.push_back(destino);

        // The digest is computed even for a reference that does not cover the document, so a
        // changed target is reported either way. EsReferenciaAlDocumento chooses which of the two
        // routines computes it.
        const Resultado hecho = EsReferenciaAlDocumento(r) ? HuellaDocumento(doc, firma, r, Operacion::Comprobar)
                                                           : HuellaReferencia(doc, firma, r, Operacion::Comprobar);
        UltimosErroresXmlSec();
        // Error means the digest could not be computed at all. Distinto means it was computed and
        // does not match.
        if (hecho == Resultado::Error) {
            problemas.push_back({Linea(r), "No se puede comprobar la referencia «" + uri + "» de la firma."});
            continue;
        }
        if (hecho == Resultado::Correcto) continue;
        std::string mensaje;
        // The message follows what the reference targets, in this order: the whole document, the
        // signed properties, KeyInfo, anything else.
        if (uri.empty())
            mensaje = "La factura ha cambiado después de firmarla: la huella del documento no coincide.";
        else if (aPropiedades)
            mensaje = "Las propiedades firmadas han cambiado después de firmar: su huella no coincide.";
        else if (destino && destino == p.keyInfo)
            mensaje = "El certificado de KeyInfo ha cambiado después de firmar: su huella no coincide.";
        else
            mensaje = "El contenido de la referencia «" + uri + "» ha cambiado después de firmar.";
        problemas.push_back({Linea(r), mensaje});
    }
    // This is added only when no reference covers the document and no message above has already
    // spoken of the document reference.
    if (!documento && !dichoYa)
        problemas.push_back(
            {Linea(p.signedInfo), "La firma no cubre la factura entera: falta la referencia al documento."});
}

// What the signature's objects hold beyond the references: a whole invoice there would look signed and is not.
void ComprobarObjetos(const xmlNode* firma, const Partes& p, std::vector<Problema>& problemas)
{
    // The direct element children of each ds:Object are checked one by one against the nodes the
    // references point at; text and comments are passed over.
    for (const xmlNode* objeto = firma->children; objeto; objeto = objeto->next) {
        if (!Es(objeto, kNsDsig, "Object")) continue;
        for (const xmlNode* e = objeto->children; e; e = e->next) {
            if (e->type != XML_ELEMENT_NODE) continue;
            // Unreferenced signed properties have their own message already.
            if (!p.propiedades && xmlStrEqual(e->name, BAD_CAST "QualifyingProperties")) continue;
            bool cubierto = false;
            // Dentro is asked in both orders against each referenced node, and one match is
            // enough.
            for (const xmlNode* c : p.cubiertos)
                cubierto = cubierto || Dentro(c, e) || Dentro(e, c);
            if (cubierto) continue;
            // The prefix is shown as written in the document, so the message names the element the
            // way the user sees it.
            const std::string prefijo
                = e->ns && e->ns->prefix ? reinterpret_cast<const char*>(e->ns->prefix) + std::string(":") : "";
            problemas.push_back({Linea(e),
                "La firma lleva contenido que ninguna referencia cubre (el elemento «" + prefijo
                    + reinterpret_cast<const char*>(e->name)
                    + "» dentro de ds:Object): ese contenido no está firmado."});
        }
    }
}

void ComprobarPolitica(const xmlNode* firmadas, std::vector<Problema>& problemas)
{
    // The policy is looked for at
    // SignedSignatureProperties/SignaturePolicyIdentifier/SignaturePolicyId. Without it there is
    // nothing more to check.
    const xmlNode* id = Hijo(Hijo(firmadas, kNsXades, "SignaturePolicyIdentifier"), kNsXades, "SignaturePolicyId");
    if (!id) {
        problemas.push_back(
            {Linea(firmadas), "La firma no indica la política de firma de Facturae (no es XAdES-EPES)."});
        return;
    }
    const xmlNode* identificador = Hijo(Hijo(id, kNsXades, "SigPolicyId"), kNsXades, "Identifier");
    // Identifier is compared, after trimming XML blanks, with the exact URL of policy 3.1.
    const std::string url = Recortado(Texto(identificador));
    if (url != kPoliticaUrl)
        problemas.push_back({Linea(identificador ? identificador : id),
            "La política de firma «" + url + "» no es la de Facturae v3.1."});
    const xmlNode* huella = Hijo(id, kNsXades, "SigPolicyHash");
    const std::string metodo = Atributo(Hijo(huella, kNsDsig, "DigestMethod"), "Algorithm");
    const std::string valor = SinBlancos(Texto(Hijo(huella, kNsDsig, "DigestValue")));
    // The URL and the digest are checked separately, so a document may get both messages. Only a
    // SHA-1 method with exactly kPoliticaHuellaSha1 (blanks removed) passes. When an element is
    // missing, the line falls back to SignaturePolicyId.
    if (metodo != "http://www.w3.org/2000/09/xmldsig#sha1" || valor != kPoliticaHuellaSha1)
        problemas.push_back({Linea(huella ? huella : id),
            "La huella de la política de firma no es la de Facturae v3.1 (" + std::string(kPoliticaHuellaSha1)
                + " en SHA-1)."});
}

// The certificate the signed properties name, among those in KeyInfo; nullptr when none matches.
const Certificado* CertificadoFirmante(
    const xmlNode* firmadas, const std::vector<Certificado>& certificados, std::vector<Problema>& problemas)
{
    const xmlNode* firmante = Hijo(firmadas, kNsXades, "SigningCertificate");
    if (!firmante) {
        problemas.push_back({Linea(firmadas), "La firma no indica su certificado (SigningCertificate)."});
        return nullptr;
    }
    // Each xades:Cert is tried in order. Its DigestValue, with blanks removed, is compared as text
    // with DigestoBase64 of each KeyInfo certificate's DER, and the first match wins.
    for (const xmlNode* cert = firmante->children; cert; cert = cert->next) {
        if (!Es(cert, kNsXades, "Cert")) continue;
        const xmlNode* huella = Hijo(cert, kNsXades, "CertDigest");
        const EVP_MD* md = Algoritmo(Atributo(Hijo(huella, kNsDsig, "DigestMethod"), "Algorithm"));
        const std::string valor = SinBlancos(Texto(Hijo(huella, kNsDsig, "DigestValue")));
        if (!md) continue;
        for (const Certificado& c : certificados) {
            if (DigestoBase64(md, c.der) != valor) continue;
            const std::string serie
                = SinBlancos(Texto(Hijo(Hijo(cert, kNsXades, "IssuerSerial"), kNsDsig, "X509SerialNumber")));
            // A matching digest with a different serial is reported, but the certificate is still
            // returned, so the later checks run against it.
            if (serie != SerieDecimal(c.x509.get()))
                problemas.push_back(
                    {Linea(cert), "El número de serie de SigningCertificate no es el del certificado de KeyInfo."});
            return &c;
        }
    }
    // Reached when no Cert matches any KeyInfo certificate, including when SigningCertificate
    // holds no usable Cert.
    problemas.push_back(
        {Linea(firmante), "El certificado de KeyInfo no es el que la firma declara en SigningCertificate."});
    return nullptr;
}

void ComprobarVigencia(const xmlNode* firmadas, const DatosCertificado& datos, Verificacion& v)
{
    // Without SigningTime, v.momento stays empty, and VerificarFirma then judges the chain at
    // ahora.
    const xmlNode* hora = Hijo(firmadas, kNsXades, "SigningTime");
    if (!hora) {
        v.problemas.push_back({Linea(firmadas), "La firma no indica cuándo se hizo (SigningTime)."});
        return;
    }
    // The trimmed text is kept before it is parsed, so Informe can show it as written even when it
    // cannot be read.
    v.momento = Recortado(Texto(hora));
    const std::optional<Instante> momento = LeerHoraXsd(v.momento);
    if (!momento) {
        v.problemas.push_back({Linea(hora), "La fecha de la firma «" + v.momento + "» no se puede leer."});
        return;
    }
    // The signing instant must fall between desde and hasta. Expiry is tested first, so at most
    // one of the two messages appears.
    if (*momento > datos.hasta)
        v.problemas.push_back({Linea(hora),
            "El certificado había caducado al firmar: era válido hasta el " + FechaHora(datos.hasta)
                + " y la firma es del " + FechaHora(*momento) + "."});
    else if (*momento < datos.desde)
        v.problemas.push_back({Linea(hora),
            "El certificado aún no era válido al firmar: lo es desde el " + FechaHora(datos.desde)
                + " y la firma es del " + FechaHora(*momento) + "."});
}

// Deleters for unique_ptr, so that each OpenSSL object is freed on every return path of
// Desconfianza.
struct LiberarStore
{
    void operator()(X509_STORE* p) const
    {
        X509_STORE_free(p);
    }
};
struct LiberarStoreCtx
{
    void operator()(X509_STORE_CTX* p) const
    {
        X509_STORE_CTX_free(p);
    }
};
struct LiberarPila
{
    void operator()(STACK_OF(X509) * p) const
    {
        // sk_X509_free frees the stack only, not the certificates in it; those stay owned by the
        // Certificado entries.
        sk_X509_free(p);
    }
};

// Turns the store context's verification error into the reason shown after the "not a trusted
// authority" wording. Related codes share one wording, and any other code is shown by its number.
std::string MotivoDesconfianza(int codigo, const DatosCertificado& datos)
{
    switch (codigo) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        return "está firmado por sí mismo, no por una autoridad";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        return "su emisor, «" + datos.emisor + "», no está entre las autoridades de confianza";
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
        return "la firma de la autoridad en el certificado no es válida";
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
        return "un certificado de su cadena no era válido en la fecha de la firma";
    case X509_V_ERR_INVALID_CA:
    case X509_V_ERR_INVALID_PURPOSE:
    case X509_V_ERR_PATH_LENGTH_EXCEEDED:
        return "un certificado de su cadena no puede emitir certificados";
    default:
        return "su cadena no se puede comprobar (código " + std::to_string(codigo) + ")";
    }
}

// The chain from the signing certificate, through the others in KeyInfo, to an authority of this machine or of
// `autoridades`, at `momento`. Why not, when it cannot be built.
std::optional<std::string> Desconfianza(X509* firmante, const std::vector<Certificado>& certificados,
    const std::vector<std::filesystem::path>& autoridades, Instante momento, const DatosCertificado& datos,
    std::vector<Problema>& problemas)
{
    // ctx is declared last, so it is destroyed first, before the store and the stack it was
    // initialised with.
    std::unique_ptr<X509_STORE, LiberarStore> almacen(X509_STORE_new());
    std::unique_ptr<STACK_OF(X509), LiberarPila> intermedios(sk_X509_new_null());
    std::unique_ptr<X509_STORE_CTX, LiberarStoreCtx> ctx(X509_STORE_CTX_new());
    if (!almacen || !intermedios || !ctx) return "no hay memoria para comprobar su cadena";
    X509_STORE_set_default_paths(almacen.get());
    for (const std::filesystem::path& a : autoridades)
        if (X509_STORE_load_file(almacen.get(), a.c_str()) != 1)
            problemas.push_back({0,
                "No se puede leer el certificado de autoridad «" + a.string() + "» (PEM): no se ha tenido en cuenta."});
    // Every KeyInfo certificate except the signer is offered as an untrusted intermediate; the
    // stack only borrows the pointers.
    for (const Certificado& c : certificados)
        if (c.x509.get() != firmante) sk_X509_push(intermedios.get(), c.x509.get());
    if (X509_STORE_CTX_init(ctx.get(), almacen.get(), firmante, intermedios.get()) != 1)
        return "su cadena no se puede comprobar";
    // Validity along the chain is judged at momento, the declared signing time, not at the moment
    // of the check.
    X509_STORE_CTX_set_time(ctx.get(), 0, std::chrono::system_clock::to_time_t(momento));
    const int bien = X509_verify_cert(ctx.get());
    // The error code is read before ERR_clear_error. A return of nullopt means the chain reached a
    // trusted authority.
    const int codigo = X509_STORE_CTX_get_error(ctx.get());
    ERR_clear_error();
    if (bien == 1) return std::nullopt;
    return MotivoDesconfianza(codigo, datos);
}

} // namespace

Verificacion VerificarFirma(
    const std::filesystem::path& documento, const std::vector<std::filesystem::path>& autoridades, Instante ahora)
{
    Verificacion v;
    std::string error;
    // Each failure before a Signature is found ends the check with a single problem, and firmado
    // stays false.
    if (!IniciarXmlSec(error)) {
        v.problemas.push_back({0, "No se puede comprobar la firma: " + error});
        return v;
    }
    ErrorXml e;
    PunteroDoc doc = LeerDocumentoXml(documento, e);
    if (!doc) {
        v.problemas.push_back({e.linea, "No se puede leer el documento: " + e.mensaje});
        return v;
    }
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    // Only a Signature that is a direct child of the root element is looked for.
    xmlNode* firma = Hijo(raiz, kNsDsig, "Signature");
    if (!firma) {
        v.problemas.push_back({0, "El documento no está firmado."});
        return v;
    }
    // From here on the document counts as signed, so every later problem is listed under "La firma
    // no es válida" in Informe.
    v.firmado = true;
    if (!EsFacturae(raiz))
        v.problemas.push_back({Linea(raiz), "El documento no es una factura electrónica (Facturae)."});
    // Only signatures after the first, at the same level, are counted; each one gets its own
    // problem.
    for (const xmlNode* otra = firma->next; otra; otra = otra->next)
        if (Es(otra, kNsDsig, "Signature"))
            v.problemas.push_back({Linea(otra), "El documento lleva más de una firma; solo se comprueba la primera."});
    // Ids must be registered before ComprobarReferencias resolves "#id" URIs.
    RegistrarIds(doc.get(), firma, v.problemas);

    Partes p;
    p.signedInfo = Hijo(firma, kNsDsig, "SignedInfo");
    p.valor = Hijo(firma, kNsDsig, "SignatureValue");
    p.keyInfo = Hijo(firma, kNsDsig, "KeyInfo");
    // Without SignedInfo or SignatureValue no reference or value can be checked, so the check
    // stops here with firmado already true.
    if (!p.signedInfo || !p.valor) {
        v.problemas.push_back({Linea(firma), "La firma está incompleta: le falta SignedInfo o SignatureValue."});
        return v;
    }

    const std::vector<Certificado> certificados = CertificadosDe(p.keyInfo);
    ComprobarReferencias(doc.get(), firma, p, v.problemas);
    ComprobarObjetos(firma, p, v.problemas);

    // firmadas stays null when no SignedProperties was referenced. The policy, signing-certificate
    // and SigningTime checks are then all skipped.
    const xmlNode* firmadas = Hijo(p.propiedades, kNsXades, "SignedSignatureProperties");
    if (!p.propiedades) {
        v.problemas.push_back({Linea(p.signedInfo),
            "Las propiedades firmadas (SignedProperties de XAdES) no están referenciadas en la firma."});
    } else if (!firmadas) {
        v.problemas.push_back({Linea(p.propiedades), "Las propiedades firmadas no tienen SignedSignatureProperties."});
    } else {
        ComprobarPolitica(firmadas, v.problemas);
    }

    // Without a certificate nothing below can run: no signature value, no chain and no validity
    // dates.
    if (certificados.empty()) {
        v.problemas.push_back({Linea(p.keyInfo ? p.keyInfo : firma),
            "La firma no incluye el certificado del firmante (KeyInfo/X509Certificate)."});
        return v;
    }
    const Certificado* firmante = firmadas ? CertificadoFirmante(firmadas, certificados, v.problemas) : nullptr;
    // When SigningCertificate is missing or names none of them, the first KeyInfo certificate is
    // used for the rest of the checks.
    const Certificado& usado = firmante ? *firmante : certificados.front();
    // If the certificate cannot be read, v.certificado keeps its default values.
    if (std::optional<DatosCertificado> d = LeerDatosCertificado(usado.der)) v.certificado = *d;
    if (firmadas) ComprobarVigencia(firmadas, v.certificado, v);

    const xmlNode* metodo = Hijo(p.signedInfo, kNsDsig, "SignatureMethod");
    // A weak signature algorithm is reported in place of computing the value, so no "altered"
    // message is added on top of it.
    if (const std::optional<std::string> debil = FirmaDebil(Atributo(metodo, "Algorithm"))) {
        v.problemas.push_back({Linea(metodo),
            "La firma usa " + *debil + ", un algoritmo inseguro que no se admite: no prueba quién firmó."});
    } else {
        const Resultado valor
            = ValorFirma(doc.get(), p.signedInfo, p.valor, X509_get0_pubkey(usado.x509.get()), Operacion::Comprobar);
        UltimosErroresXmlSec();
        if (valor == Resultado::Error)
            v.problemas.push_back(
                {Linea(p.valor), "No se puede comprobar el valor de la firma: su algoritmo no se admite."});
        else if (valor == Resultado::Distinto)
            v.problemas.push_back({Linea(p.valor),
                "El valor de la firma no corresponde al certificado de KeyInfo: la firma o lo firmado se ha "
                "alterado."});
    }

    // Whether the signature is sound says nothing of who made the certificate: anyone can make one with any
    // name and tax number. It counts only when a trusted authority issued it.
    const std::optional<Instante> declarado = LeerHoraXsd(v.momento);
    // integra is taken before Desconfianza runs, so the PEM-loading problems that Desconfianza
    // adds are not counted in it.
    const bool integra = v.problemas.empty();
    // When SigningTime is missing or unreadable, the chain is judged at ahora.
    if (const std::optional<std::string> motivo = Desconfianza(
            usado.x509.get(), certificados, autoridades, declarado.value_or(ahora), v.certificado, v.problemas))
        v.problemas.push_back({Linea(p.keyInfo),
            (integra ? "La firma es íntegra, pero el certificado no es de una autoridad de confianza: "
                     : "El certificado no es de una autoridad de confianza: ")
                + *motivo + "."});
    // This is checked apart from the chain, so a certificate valid at the declared signing time
    // but expired by ahora is still a problem. The declared date is added only when it could be
    // read.
    if (ahora > v.certificado.hasta)
        v.problemas.push_back({Linea(p.keyInfo),
            "El certificado caducó el " + FechaHora(v.certificado.hasta)
                + (declarado ? "; la firma dice ser del " + FechaHora(*declarado) + ", fecha que pone quien firma"
                             : std::string())
                + "."});
    return v;
}

std::string Firmante(const Verificacion& v)
{
    // Empty unless the verification is correct and the holder's name was read, so a name is never
    // given for a failed signature.
    if (!v.Correcta() || v.certificado.titular.empty()) return {};
    std::string texto = "firmado por " + v.certificado.titular;
    if (!v.certificado.nif.empty()) texto += " (NIF " + v.certificado.nif + ")";
    const std::optional<Instante> m = LeerHoraXsd(v.momento);
    if (m) texto += " el " + FechaHora(*m);
    return texto;
}

std::vector<std::string> LineasDeProblemas(const std::string& fichero, const Verificacion& v)
{
    std::vector<std::string> lineas;
    for (const Problema& p : v.problemas)
        lineas.push_back(fichero + (p.linea > 0 ? ":" + std::to_string(p.linea) : std::string()) + ": " + p.mensaje);
    return lineas;
}

std::string Informe(const Verificacion& v)
{
    // Who and when are what the signature claims: only after the problems, when there are any, so that a forged
    // name or date is never read as the verdict.
    std::string quien;
    if (v.firmado && !v.certificado.titular.empty()) {
        quien += "Firmado por: " + v.certificado.titular;
        if (!v.certificado.nif.empty()) quien += " (NIF " + v.certificado.nif + ")";
        quien += "\nCertificado emitido por: " + v.certificado.emisor + "\n";
    }
    if (!v.momento.empty()) {
        const std::optional<Instante> m = LeerHoraXsd(v.momento);
        // An unreadable SigningTime is shown as written.
        quien += "Fecha de la firma: " + (m ? FechaHora(*m) : v.momento) + "\n";
    }
    if (v.Correcta()) return quien + "La firma es correcta.\n";
    // For an unsigned document there is neither heading nor dash, only the problem text, e.g. "El
    // documento no está firmado.".
    std::string texto = v.firmado ? "La firma no es válida:\n" : "";
    for (const Problema& p : v.problemas)
        texto += (v.firmado ? "- " : "") + (p.linea > 0 ? "línea " + std::to_string(p.linea) + ": " : "") + p.mensaje
            + "\n";
    if (!quien.empty()) texto += "Lo que la firma dice de sí misma:\n" + quien;
    return texto;
}

} // namespace signing
