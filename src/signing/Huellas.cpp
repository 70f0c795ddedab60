// The three kinds of computation of a signature, shared by the signer and the verifier: the digest of the whole
// document, the digest of any other reference, and the signature value over SignedInfo. Each runs on its own so
// that the verifier can name every fault, not only the first.

#include "signing/Interno.h"
#include "signing/Xades.h"

#include <libxml/c14n.h>
#include <libxml/valid.h>
#include <xmlsec/base64.h>
#include <xmlsec/buffer.h>
#include <xmlsec/crypto.h>
#include <xmlsec/nodeset.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/transforms.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>

#include <optional>

namespace signing {

namespace {

constexpr const char* kEnvolvente = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kC14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

struct LiberarDSigCtx
{
    void operator()(xmlSecDSigCtx* p) const
    {
        xmlSecDSigCtxDestroy(p);
    }
};
struct LiberarRefCtx
{
    void operator()(xmlSecDSigReferenceCtx* p) const
    {
        xmlSecDSigReferenceCtxDestroy(p);
    }
};
struct LiberarClave
{
    void operator()(xmlSecKey* p) const
    {
        xmlSecKeyDestroy(p);
    }
};
struct LiberarNodos
{
    void operator()(xmlSecNodeSet* p) const
    {
        xmlSecNodeSetDestroy(p);
    }
};

// A transform context that is always finalised.
struct ContextoTransformes
{
    xmlSecTransformCtx ctx;
    bool listo = false;
    ContextoTransformes()
    {
        listo = xmlSecTransformCtxInitialize(&ctx) >= 0;
    }
    ~ContextoTransformes()
    {
        if (listo) xmlSecTransformCtxFinalize(&ctx);
    }
    ContextoTransformes(const ContextoTransformes&) = delete;
    ContextoTransformes& operator=(const ContextoTransformes&) = delete;
};

xmlSecTransformOperation Operacion_(Operacion o)
{
    return o == Operacion::Firmar ? xmlSecTransformOperationSign : xmlSecTransformOperationVerify;
}

// The Transform algorithms of a reference, in order.
std::vector<std::string> Transformes(const xmlNode* referencia)
{
    std::vector<std::string> r;
    const xmlNode* lista = Hijo(referencia, kNsDsig, "Transforms");
    for (const xmlNode* t = lista ? lista->children : nullptr; t; t = t->next)
        if (t->type == XML_ELEMENT_NODE) r.push_back(Atributo(t, "Algorithm"));
    return r;
}

xmlSecKeyPtr Clave(EVP_PKEY* evp)
{
    if (!evp || EVP_PKEY_up_ref(evp) != 1) return nullptr;
    xmlSecKeyDataPtr datos = xmlSecOpenSSLEvpKeyAdopt(evp);
    if (!datos) {
        EVP_PKEY_free(evp);
        return nullptr;
    }
    xmlSecKeyPtr clave = xmlSecKeyCreate();
    if (!clave || xmlSecKeySetValue(clave, datos) < 0) {
        xmlSecKeyDataDestroy(datos);
        if (clave) xmlSecKeyDestroy(clave);
        return nullptr;
    }
    return clave;
}

Resultado Final(Operacion operacion, xmlSecTransformPtr transforme, xmlNode* valor, xmlSecTransformCtx& ctx)
{
    if (operacion == Operacion::Firmar) {
        if (!ctx.result || xmlSecBufferBase64NodeContentWrite(ctx.result, valor, xmlSecBase64GetDefaultLineSize()) < 0)
            return Resultado::Error;
        return Resultado::Correcto;
    }
    if (xmlSecTransformVerifyNodeContent(transforme, valor, &ctx) < 0) return Resultado::Error;
    return transforme->status == xmlSecTransformStatusOk ? Resultado::Correcto : Resultado::Distinto;
}

// While it lives the root holds only the signature and what follows it. Canonicalising a node set walks the
// whole tree and asks every node whether it belongs to the set; for a set inside the signature the invoice
// beside it only costs time, and the set and all its ancestors stay where they are, so the octets are the same.
class SoloLaFirma
{
public:
    explicit SoloLaFirma(xmlNode* firma)
        : m_firma(firma)
        , m_raiz(firma->parent)
        , m_primero(m_raiz ? m_raiz->children : nullptr)
        , m_anterior(firma->prev)
    {
        if (!m_raiz || !m_anterior) return;
        m_anterior->next = nullptr;
        m_firma->prev = nullptr;
        m_raiz->children = m_firma;
    }
    ~SoloLaFirma()
    {
        if (!m_raiz || !m_anterior) return;
        m_anterior->next = m_firma;
        m_firma->prev = m_anterior;
        m_raiz->children = m_primero;
    }
    SoloLaFirma(const SoloLaFirma&) = delete;
    SoloLaFirma& operator=(const SoloLaFirma&) = delete;

private:
    xmlNode* m_firma;
    xmlNode* m_raiz;
    xmlNode* m_primero;
    xmlNode* m_anterior;
};

} // namespace

bool Dentro(const xmlNode* n, const xmlNode* contenedor)
{
    for (; n; n = n->parent)
        if (n == contenedor) return true;
    return false;
}

bool EsReferenciaAlDocumento(const xmlNode* referencia)
{
    if (!xmlHasProp(referencia, BAD_CAST "URI") || !Atributo(referencia, "URI").empty()) return false;
    const std::vector<std::string> t = Transformes(referencia);
    return (t.size() == 1 && t[0] == kEnvolvente) || (t.size() == 2 && t[0] == kEnvolvente && t[1] == kC14n);
}

Resultado HuellaDocumento(xmlDoc* doc, xmlNode* firma, xmlNode* referencia, Operacion operacion)
{
    xmlNode* metodo = Hijo(referencia, kNsDsig, "DigestMethod");
    xmlNode* valor = Hijo(referencia, kNsDsig, "DigestValue");
    ContextoTransformes t;
    if (!t.listo || !metodo || !valor) return Resultado::Error;
    xmlSecTransformPtr huella = xmlSecTransformCtxNodeRead(&t.ctx, metodo, xmlSecTransformUsageDigestMethod);
    if (!huella) return Resultado::Error;
    huella->operation = Operacion_(operacion);
    if (xmlSecTransformCtxPrepare(&t.ctx, xmlSecTransformDataTypeBin) < 0) return Resultado::Error;
    xmlOutputBufferPtr salida = xmlSecTransformCreateOutputBuffer(t.ctx.first, &t.ctx);
    if (!salida) return Resultado::Error;

    // The enveloped transform takes exactly the signature element out; canonicalising the whole document without
    // it gives the same octets as asking, node by node, whether each lies inside the signature, at a fraction
    // of the time for a large invoice.
    xmlNode* anterior = firma->prev;
    xmlNode* padre = firma->parent;
    xmlUnlinkNode(firma);
    const int escritos = xmlC14NDocSaveTo(doc, nullptr, XML_C14N_1_0, nullptr, 0, salida);
    if (anterior)
        xmlAddNextSibling(anterior, firma);
    else if (padre->children)
        xmlAddPrevSibling(padre->children, firma);
    else
        xmlAddChild(padre, firma);
    const int cerrado = xmlOutputBufferClose(salida);
    if (escritos < 0 || cerrado < 0) return Resultado::Error;
    return Final(operacion, huella, valor, t.ctx);
}

Resultado HuellaReferencia(xmlDoc* doc, xmlNode* firma, xmlNode* referencia, Operacion operacion)
{
    // A "#id" inside the signature (its signed properties, its KeyInfo) is computed without the invoice beside it.
    const std::string uri = Atributo(referencia, "URI");
    const xmlAttr* id = uri.size() > 1 && uri[0] == '#' ? xmlGetID(doc, BAD_CAST uri.c_str() + 1) : nullptr;
    std::optional<SoloLaFirma> recorte;
    if (id && Dentro(id->parent, firma)) recorte.emplace(firma);

    std::unique_ptr<xmlSecDSigCtx, LiberarDSigCtx> ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx) return Resultado::Error;
    ctx->operation = Operacion_(operacion);
    // Only this document: a reference to a file or an address is never followed.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeEmpty | xmlSecTransformUriTypeSameDocument;
    // The transforms signed invoices use; XSLT and the like are refused.
    for (const xmlSecTransformId t : {xmlSecTransformEnvelopedId, xmlSecTransformInclC14NId,
             xmlSecTransformInclC14NWithCommentsId, xmlSecTransformInclC14N11Id,
             xmlSecTransformInclC14N11WithCommentsId, xmlSecTransformExclC14NId, xmlSecTransformExclC14NWithCommentsId,
             xmlSecTransformXPathId, xmlSecTransformXPath2Id, xmlSecTransformXPointerId, xmlSecTransformSha1Id,
             xmlSecTransformSha224Id, xmlSecTransformSha256Id, xmlSecTransformSha384Id, xmlSecTransformSha512Id})
        if (xmlSecDSigCtxEnableReferenceTransform(ctx.get(), t) < 0) return Resultado::Error;
    std::unique_ptr<xmlSecDSigReferenceCtx, LiberarRefCtx> ref(
        xmlSecDSigReferenceCtxCreate(ctx.get(), xmlSecDSigReferenceOriginSignedInfo));
    if (!ref || xmlSecDSigReferenceCtxProcessNode(ref.get(), referencia) < 0) return Resultado::Error;
    return ref->status == xmlSecDSigStatusSucceeded ? Resultado::Correcto : Resultado::Distinto;
}

Resultado ValorFirma(xmlDoc* doc, xmlNode* signedInfo, xmlNode* valor, EVP_PKEY* evp, Operacion operacion)
{
    const SoloLaFirma recorte(signedInfo->parent);
    std::unique_ptr<xmlSecKey, LiberarClave> clave(Clave(evp));
    ContextoTransformes t;
    xmlNode* c14n = Hijo(signedInfo, kNsDsig, "CanonicalizationMethod");
    xmlNode* metodo = Hijo(signedInfo, kNsDsig, "SignatureMethod");
    if (!clave || !t.listo || !c14n || !metodo) return Resultado::Error;
    if (!xmlSecTransformCtxNodeRead(&t.ctx, c14n, xmlSecTransformUsageC14NMethod)) return Resultado::Error;
    xmlSecTransformPtr firma = xmlSecTransformCtxNodeRead(&t.ctx, metodo, xmlSecTransformUsageSignatureMethod);
    if (!firma) return Resultado::Error;
    firma->operation = Operacion_(operacion);
    if (xmlSecTransformSetKey(firma, clave.get()) < 0) return Resultado::Error;
    std::unique_ptr<xmlSecNodeSet, LiberarNodos> nodos(xmlSecNodeSetGetChildren(doc, signedInfo, 1, 0));
    if (!nodos || xmlSecTransformCtxXmlExecute(&t.ctx, nodos.get()) < 0) return Resultado::Error;
    return Final(operacion, firma, valor, t.ctx);
}

} // namespace signing
