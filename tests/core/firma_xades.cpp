// The own signer and verifier against a throwaway authority made with the openssl command: the signature that
// the program writes is accepted by the program, by xmlsec1 and by the schema; every bad certificate and every
// altered document is named by its own message.

#include "core/Pki.h"
#include "core/Proceso.h"
#include "core/TempDir.h"
#include "core/ValidarXsd.h"
#include "signing/Xades.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Password for every PKCS#12 file made in this suite. It holds a non-ASCII letter. The
// wrong-password case uses a password that differs from it only in the case of its first letter.
constexpr const char* kClave = "Clave-1ñ";

// Resolves a file of test data. It looks under BRASVEL_TEST_DATA when that variable is set.
// Otherwise it uses the relative path tests/data, so it then depends on the working directory the
// tests run from.
fs::path Datos(const char* nombre)
{
    const char* carpeta = std::getenv("BRASVEL_TEST_DATA");
    return fs::path(carpeta ? carpeta : "tests/data") / nombre;
}

// Replaces only the first occurrence of `de`. It throws when `de` is absent, so a case whose
// anchor text is missing fails loudly rather than quietly testing an unchanged document.
std::string Sustituir(std::string texto, const std::string& de, const std::string& a)
{
    const std::size_t p = texto.find(de);
    if (p == std::string::npos) throw std::runtime_error("no está: " + de);
    return texto.replace(p, de.size(), a);
}

// Returns the text between the first `antes` and the next `despues` after it, or an empty string
// when either is missing. For example, Entre("x<a>b</a>", "<a>", "</") gives "b".
std::string Entre(const std::string& texto, const std::string& antes, const std::string& despues)
{
    const std::size_t a = texto.find(antes);
    const std::size_t b = texto.find(despues, a == std::string::npos ? 0 : a + antes.size());
    if (a == std::string::npos || b == std::string::npos) return {};
    return texto.substr(a + antes.size(), b - a - antes.size());
}

// Joins every problem as "linea: mensaje" lines. It serves only as failure output for the
// assertions below.
std::string Mensajes(const signing::Verificacion& v)
{
    std::string texto;
    for (const signing::Problema& p : v.problemas)
        texto += std::to_string(p.linea) + ": " + p.mensaje + "\n";
    return texto;
}

// The messages alone, in order.
std::vector<std::string> SoloMensajes(const signing::Verificacion& v)
{
    std::vector<std::string> r;
    for (const signing::Problema& p : v.problemas)
        r.push_back(p.mensaje);
    return r;
}

// Matches by substring, so a case may give just the start or a fragment of a message whose rest
// varies, such as a date or an identifier.
bool Dice(const signing::Verificacion& v, const std::string& trozo)
{
    for (const signing::Problema& p : v.problemas)
        if (p.mensaje.find(trozo) != std::string::npos) return true;
    return false;
}

// The certificate authority and the three PKCS#12 files are built once for the whole suite and
// shared. Each test gets its own m_dir for the files it writes, so outputs never leak between
// tests.
class FirmaXades : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The suite directory must exist before the authority, whose folder lives inside it.
        s_dir = std::make_unique<TempDir>();
        s_pki = std::make_unique<prueba::Pki>(s_dir->Ruta() / "pki");
        // Valid for one day from now: two days on it has expired.
        s_pki->Certificado("firmante", "/CN=GARCÍA LÓPEZ ANA - 12345678Z/serialNumber=IDCES-12345678Z/C=ES", 2, 1);
        // A second signer, a company, issued by the same authority. Its certificate is later
        // swapped into another signature's KeyInfo.
        s_pki->Certificado("otro", "/CN=Talleres Díaz S.L./organizationIdentifier=VATES-B27000001/C=ES", 3);
        // The same key and certificate, exported twice: once with current encryption and once with
        // legacy encryption. The first test checks that the legacy file really needs OpenSSL's
        // legacy algorithms.
        s_actual = s_pki->Pkcs12("firmante", kClave, prueba::Pki::Cifrado::Actual, "firmante.p12");
        s_legado = s_pki->Pkcs12("firmante", kClave, prueba::Pki::Cifrado::Legado, "firmante-legado.pfx");
        s_otro = s_pki->Pkcs12("otro", kClave, prueba::Pki::Cifrado::Actual, "otro.p12");
    }
    static void TearDownTestSuite()
    {
        // Released in the reverse order of creation: the authority before the directory that holds
        // it.
        s_pki.reset();
        s_dir.reset();
    }

    // Opens a certificate as of `ahora`. On failure it throws the program's own error text, so a
    // setup problem shows its reason instead of a bare failed assertion.
    static signing::Credencial Abrir(const fs::path& p12, signing::Instante ahora = std::chrono::system_clock::now())
    {
        signing::AperturaCertificado a = signing::AbrirCertificado(p12, signing::Secreto(kClave), ahora);
        if (!a.credencial) throw std::runtime_error(a.error);
        return std::move(*a.credencial);
    }

    // The golden invoice signed with `p12` at `momento`; its path.
    fs::path Firmada(
        const fs::path& p12, const std::string& nombre, signing::Instante momento = std::chrono::system_clock::now())
    {
        // The output goes into the per-test directory. A later call with the same name overwrites
        // it.
        const fs::path salida = m_dir / nombre;
        std::string error;
        // Abrir opens the certificate at the current time, but `momento` is the signing time
        // written into the signature. Passing a future `momento` therefore yields a signature that
        // claims a time when the one-day certificate had already expired.
        if (!signing::FirmarFacturae(Datos("facturae/completa.xml"), salida, Abrir(p12), momento, error))
            throw std::runtime_error(error);
        return salida;
    }

    // The program's check, trusting the throwaway authority.
    static signing::Verificacion Verificar(
        const fs::path& documento, signing::Instante ahora = std::chrono::system_clock::now())
    {
        // Only the throwaway authority is trusted, checked as of `ahora`.
        return signing::VerificarFirma(documento, {s_pki->Ca()}, ahora);
    }

    prueba::SalidaProceso Xmlsec1(const fs::path& documento) const
    {
        // An independent check by the xmlsec1 command, trusting the same authority PEM.
        return prueba::Ejecutar({"xmlsec1", "--verify", "--trusted-pem", s_pki->Ca().string(), documento.string()});
    }

    // Per-test scratch directory.
    TempDir m_dir;
    static inline std::unique_ptr<TempDir> s_dir;
    static inline std::unique_ptr<prueba::Pki> s_pki;
    // Paths to the current, legacy and second-signer PKCS#12 files, set in SetUpTestSuite.
    static inline fs::path s_actual, s_legado, s_otro;
};

TEST_F(FirmaXades, FirmaQueAceptanElProgramaXmlsec1YElEsquema)
{
    // The old file really needs OpenSSL's legacy algorithms: the command refuses it without them.
    EXPECT_NE(prueba::Ejecutar(
                  {"openssl", "pkcs12", "-in", s_legado.string(), "-noout", "-passin", std::string("pass:") + kClave})
                  .codigo,
        0);

    // Both exports of the same certificate must give an identical, fully valid result.
    for (const fs::path& p12 : {s_actual, s_legado}) {
        SCOPED_TRACE(p12.filename().string());
        // The output is named after the file's stem, giving firmante.XSIG and
        // firmante-legado.XSIG.
        const fs::path firmada = Firmada(p12, p12.stem().string() + ".XSIG");

        const signing::Verificacion v = Verificar(firmada);
        EXPECT_TRUE(v.Correcta()) << Mensajes(v);
        // The holder is the subject's CN. The NIF is expected bare, although both the CN and
        // serialNumber carry it with extra text around it.
        EXPECT_EQ(v.certificado.titular, "GARCÍA LÓPEZ ANA - 12345678Z");
        EXPECT_EQ(v.certificado.nif, "12345678Z");
        EXPECT_EQ(v.certificado.emisor, "Autoridad de pruebas de Brasvel");
        EXPECT_FALSE(v.momento.empty());

        const prueba::SalidaProceso xmlsec = Xmlsec1(firmada);
        EXPECT_EQ(xmlsec.codigo, 0) << xmlsec.salida;

        const std::string texto = LeerFichero(firmada);
        // The schema check returns its messages; an empty list means the document is valid.
        const std::vector<std::string> esquema = prueba::ValidarXsd(texto);
        EXPECT_TRUE(esquema.empty()) << prueba::UnirMensajes(esquema);

        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(texto.c_str()));
        // pugixml compares element names as literal qualified strings. These XPath queries
        // therefore rely on the document using exactly the fe:, ds: and etsi: prefixes. With no
        // match they yield an empty string rather than failing.
        const auto uno = [&doc](const char* xpath) { return std::string(doc.select_node(xpath).node().text().get()); };
        const auto atributo
            = [&doc](const char* xpath) { return std::string(doc.select_node(xpath).attribute().value()); };
        // The invoice is untouched, and the signature is its root's last element.
        EXPECT_EQ(uno("/fe:Facturae/Invoices/Invoice/InvoiceTotals/InvoiceTotal"), "28.62");
        EXPECT_EQ(std::string(doc.document_element().last_child().name()), "ds:Signature");
        EXPECT_EQ(atributo("//ds:SignatureMethod/@Algorithm"), "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
        // Three references: the whole document (URI ""), the signed properties, and KeyInfo.
        EXPECT_EQ(doc.select_nodes("//ds:SignedInfo/ds:Reference").size(), 3u);
        EXPECT_EQ(atributo("//ds:Reference[@URI='']/ds:Transforms/ds:Transform/@Algorithm"),
            "http://www.w3.org/2000/09/xmldsig#enveloped-signature");
        // Each reference must point by Id at the element it covers, so the checks compare URIs
        // with the target's Id attribute.
        EXPECT_EQ(atributo("//ds:Reference[@Type='http://uri.etsi.org/01903#SignedProperties']/@URI"),
            "#" + atributo("//etsi:SignedProperties/@Id"));
        // [3] is the third Reference within SignedInfo, which must cover KeyInfo.
        EXPECT_EQ(atributo("//ds:Reference[3]/@URI"), "#" + atributo("//ds:KeyInfo/@Id"));
        EXPECT_EQ(uno("//etsi:SigPolicyId/etsi:Identifier"), signing::kPoliticaUrl);
        EXPECT_EQ(uno("//etsi:SigPolicyId/etsi:Description"), "Política de Firma FacturaE v3.1");
        // The policy digest is expected verbatim.
        EXPECT_EQ(uno("//etsi:SigPolicyHash/ds:DigestValue"), "Ohixl6upD6av8N7pEvDABhEL6hM=");
        EXPECT_EQ(uno("//etsi:ClaimedRole"), "emisor");
        // The signer certificate's serial, as written in IssuerSerial.
        EXPECT_EQ(uno("//etsi:IssuerSerial/ds:X509SerialNumber"), "2");
        EXPECT_EQ(uno("//etsi:DataObjectFormat/etsi:MimeType"), "text/xml");
        // DataObjectFormat must name the document reference through that reference's Id.
        EXPECT_EQ(atributo("//etsi:DataObjectFormat/@ObjectReference"), "#" + atributo("//ds:Reference[@URI='']/@Id"));
        // The signer's certificate, then the authority the file carries.
        const pugi::xpath_node_set certificados = doc.select_nodes("//ds:X509Data/ds:X509Certificate");
        // Exactly two certificates: the signer's first, then the authority's.
        ASSERT_EQ(certificados.size(), 2u);
        std::string ca;
        // The authority's PEM with its newlines dropped, cut to the body between the BEGIN line
        // and the END marker. Since the comparison is exact, the program must write that base64 in
        // a single unbroken run.
        for (const char c : LeerFichero(s_pki->Ca()))
            if (c != '\n') ca += c;
        ca = Entre(ca, "-----BEGIN CERTIFICATE-----", "-----END");
        EXPECT_EQ(std::string(certificados[1].node().text().get()), ca);
    }
}

// The issuer as X509IssuerName writes it, for authorities named as Spanish qualified ones are: Java's parser
// reads only the RFC 2253 keywords and the e-mail address, every other attribute goes as its OID and DER.
TEST_F(FirmaXades, NombreDelEmisorQueLeenLosValidadores)
{
    // An authority subject in openssl's slash form, and the X509IssuerName text expected for it.
    struct Caso
    {
        const char* sujeto;
        const char* escrito;
    };
    // The cases cover plain RFC 2253 keywords, an attribute outside that list written as OID=#DER
    // hex, multi-valued RDNs joined by '+', and escaped special characters. In every case the
    // order is the reverse of the slash form.
    const Caso casos[] = {
        {"/C=ES/O=FNMT-RCM/OU=Ceres/CN=AC Representación", "CN=AC Representación,OU=Ceres,O=FNMT-RCM,C=ES"},
        {"/C=ES/O=Agencia/2.5.4.97=VATES-Q2826004J/CN=AC Sede",
            "CN=AC Sede,2.5.4.97=#0c0f56415445532d513238323630303"
            "44a,O=Agencia,C=ES"},
        {"/C=ES/serialNumber=IDCES-12345678Z/GN=ANA/SN=GARCÍA/title=Jefa",
            "2.5.4.12=#0c044a656661,2.5.4.4=#0c0747415243c38d41,2.5.4.42=#0c03414e41,"
            "2.5.4.5=#130f49444345532d31323334353637385a,C=ES"},
        {"/C=ES/O=Firmas+OU=Pruebas/CN=AC Uno+UID=ac1", "CN=AC Uno+UID=ac1,O=Firmas+OU=Pruebas,C=ES"},
        {"/DC=es/L=Lugo/ST=Lugo/street=Rúa Nova, 1/postalCode=27001/emailAddress=ac@example.es/CN=#Pérez; \"A\" <B>",
            "CN=\\#Pérez\\; \\\"A\\\" \\<B\\>,EMAILADDRESS=ac@example.es,2.5.4.17=#0c053237303031,"
            "STREET=Rúa Nova\\, 1,ST=Lugo,L=Lugo,DC=es"},
    };
    // Each case needs its own authority, because the issuer name is the only thing that varies.
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const Caso& c = casos[i];
        SCOPED_TRACE(c.sujeto);
        // Each authority gets its own folder (emisor0, emisor1, ...) under the suite directory,
        // with the case's subject.
        prueba::Pki pki(s_dir->Ruta() / ("emisor" + std::to_string(i)), c.sujeto);
        pki.Certificado("firmante", "/CN=Ana", 2);
        const fs::path p12 = pki.Pkcs12("firmante", kClave, prueba::Pki::Cifrado::Actual, "firmante.p12");
        // The same output name is reused in every iteration and overwritten.
        const fs::path firmada = Firmada(p12, "emisor.XSIG");
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(firmada.c_str()));
        EXPECT_EQ(std::string(doc.select_node("//etsi:IssuerSerial/ds:X509IssuerName").node().text().get()), c.escrito);
        // Verified against this case's own authority, so the unusual issuer name must also survive
        // the program's own check.
        const signing::Verificacion v = signing::VerificarFirma(firmada, {pki.Ca()});
        EXPECT_TRUE(v.Correcta()) << Mensajes(v);
    }
}

// Our signature with its three digests and its value emptied: a template that xmlsec1 --sign fills in.
std::string Plantilla(std::string firmada)
{
    // The SignedInfo bounds are found once, before any erasing. The loop empties the text of each
    // DigestValue from SignedInfo onward. For example, "<ds:DigestValue>abc=</ds:DigestValue>"
    // becomes "<ds:DigestValue></ds:DigestValue>".
    const std::size_t info = firmada.find("<ds:SignedInfo");
    const std::size_t finInfo = firmada.find("</ds:SignedInfo>");
    for (std::size_t p = firmada.find("<ds:DigestValue>", info); p < finInfo; p = firmada.find("<ds:DigestValue>", p)) {
        p += std::strlen("<ds:DigestValue>");
        // Erases up to the next '<', the closing tag, so only the digest text goes.
        firmada.erase(p, firmada.find('<', p) - p);
    }
    // Starts just past the '>' of the opening tag, so any attributes on SignatureValue are kept
    // while its content is emptied.
    const std::size_t valor = firmada.find('>', firmada.find("<ds:SignatureValue")) + 1;
    firmada.erase(valor, firmada.find("</ds:SignatureValue>") - valor);
    return firmada;
}

// The verifier must accept signatures that xmlsec1 computes from our template, and must still
// reject a change to the invoice inside them.
TEST_F(FirmaXades, ElVerificadorAceptaLaFirmaDeXmlsec1)
{
    // The document reference as we write it, and with a transform after the enveloped one, which the verifier
    // leaves to xmlsec's general path.
    const std::string nuestra = LeerFichero(Firmada(s_actual, "nuestra.XSIG"));
    const std::string envolvente
        = "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>";
    // Adds an exclusive C14N transform right after the enveloped-signature one.
    const std::string conExclusiva = Sustituir(
        nuestra, envolvente, envolvente + "<ds:Transform Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\"/>");
    const std::pair<const char*, std::string> bases[]
        = {{"solo envolvente", nuestra}, {"con C14N exclusiva", conExclusiva}};
    for (const auto& [nombre, base] : bases) {
        SCOPED_TRACE(nombre);
        // Each base is rewritten as an empty template and signed again by xmlsec1.
        const fs::path plantilla = m_dir.Escribir("plantilla.xml", Plantilla(base));
        const fs::path salida = m_dir / "xmlsec1.XSIG";
        // The signer's key and certificate PEM files from the authority's folder, joined as
        // "key,cert" for --privkey-pem.
        const std::string clave = (s_pki->Carpeta() / "firmante.key").string();
        const std::string pem = (s_pki->Carpeta() / "firmante.pem").string();
        const prueba::SalidaProceso firma = prueba::Ejecutar({"xmlsec1", "--sign", "--privkey-pem", clave + "," + pem,
            "--trusted-pem", s_pki->Ca().string(), "--output", salida.string(), plantilla.string()});
        ASSERT_EQ(firma.codigo, 0) << firma.salida;

        const signing::Verificacion v = Verificar(salida);
        EXPECT_TRUE(v.Correcta()) << Mensajes(v);
        // One digit of the total changed. This tests the document digest in a signature the
        // program did not write.
        const std::string cambiada = Sustituir(LeerFichero(salida), "<InvoiceTotal>28.62<", "<InvoiceTotal>28.63<");
        const signing::Verificacion mala = Verificar(m_dir.Escribir("cambiada.XSIG", cambiada));
        EXPECT_TRUE(Dice(mala, "La factura ha cambiado después de firmarla")) << Mensajes(mala);
    }
}

TEST_F(FirmaXades, CertificadosQueNoSirvenDejanTodoComoEstaba)
{
    // A PEM certificate without its key, which must not pass as a PKCS#12 file.
    const fs::path pem = s_pki->Carpeta() / "firmante.pem";
    const fs::path vacio = m_dir.Escribir("vacio.p12", "");
    const auto ahora = std::chrono::system_clock::now();
    // One byte changed in the middle of the encrypted contents; the file cut in half.
    std::string bytes = LeerFichero(s_actual);
    // XOR with 0x20 flips one bit of the middle byte, so the file keeps its length but its
    // contents are damaged.
    bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
    const fs::path danado = m_dir.Escribir("danado.p12", bytes);
    // The first half of the original file.
    const fs::path cortado = m_dir.Escribir("cortado.p12", LeerFichero(s_actual).substr(0, bytes.size() / 2));
    // The same certificate exported with an empty password.
    const fs::path sinClave = s_pki->Pkcs12("firmante", "", prueba::Pki::Cifrado::Actual, "sin-clave.p12");
    struct Caso
    {
        const char* nombre;
        fs::path certificado;
        const char* clave;
        signing::Instante momento;
        std::string mensaje;
    };
    // Expected messages are prefixes. The expiry cases end before the date, which depends on when
    // the certificate was made. Only the missing-file message carries the full path; the others
    // carry just the file name.
    const Caso casos[] = {
        {"contraseña", s_actual, "clave-1ñ", ahora, "La contraseña del certificado «firmante.p12» no es correcta."},
        {"contraseña, fichero antiguo", s_legado, "", ahora,
            "La contraseña del certificado «firmante-legado.pfx» no es correcta."},
        {"una factura", Datos("facturae/completa.xml"), kClave, ahora,
            "El fichero «completa.xml» no es un certificado (PKCS#12, .p12 o .pfx)."},
        {"vacío", vacio, kClave, ahora, "El fichero «vacio.p12» no es un certificado (PKCS#12, .p12 o .pfx)."},
        {"certificado sin clave", pem, kClave, ahora,
            "El fichero «firmante.pem» no es un certificado (PKCS#12, .p12 o .pfx)."},
        {"no existe", m_dir / "no.p12", kClave, ahora,
            "No se puede leer el fichero de certificado «" + (m_dir / "no.p12").string() + "»: no existe."},
        {"caducado", s_actual, kClave, ahora + 48h, "El certificado de GARCÍA LÓPEZ ANA - 12345678Z caducó el "},
        {"dañado", danado, kClave, ahora,
            "El fichero de certificado «danado.p12» está dañado o incompleto: vuelva a copiarlo o a exportarlo."},
        {"cortado", cortado, kClave, ahora,
            "El fichero de certificado «cortado.p12» está dañado o incompleto: vuelva a copiarlo o a exportarlo."},
        {"sin contraseña", sinClave, kClave, ahora,
            "El certificado «sin-clave.p12» no tiene contraseña: déjela vacía para abrirlo."},
        {"aún no válido", s_legado, kClave, ahora - 48h,
            "El certificado de GARCÍA LÓPEZ ANA - 12345678Z no es válido hasta el "},
    };
    const std::string previo = "<previo/>";
    // An earlier output file that every failed attempt must leave exactly as it was.
    const fs::path salida = m_dir.Escribir("F001.XSIG", previo);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::string error;
        // Opens the certificate and signs in one call, so each failure comes from the opening
        // step.
        EXPECT_FALSE(signing::FirmarConCertificado(
            Datos("facturae/completa.xml"), salida, c.certificado, signing::Secreto(c.clave), c.momento, error));
        // rfind with position 0 tests that the error starts with the expected message.
        EXPECT_EQ(error.rfind(c.mensaje, 0), 0u) << error;
        EXPECT_EQ(m_dir.Leer("F001.XSIG"), previo);
    }
    // After all cases, m_dir may hold only the output and the three files this test wrote. Any
    // temporary or partial file left by a failed attempt makes this check fail.
    std::vector<std::string> ficheros;
    for (const auto& f : fs::directory_iterator(m_dir.Ruta()))
        ficheros.push_back(f.path().filename().string());
    std::sort(ficheros.begin(), ficheros.end());
    EXPECT_EQ(ficheros, (std::vector<std::string> {"F001.XSIG", "cortado.p12", "danado.p12", "vacio.p12"}));
}

TEST_F(FirmaXades, DocumentosQueNoSeFirman)
{
    // The golden invoice unsigned, used as the base for the malformed variants.
    const std::string original = LeerFichero(Datos("facturae/completa.xml"));
    const std::string firmada = LeerFichero(Firmada(s_actual, "firmada.XSIG"));
    struct Caso
    {
        const char* nombre;
        std::string contenido;
        const char* mensaje;
    };
    // Each case is a document the signer must refuse: an already signed invoice, XML that is not
    // Facturae, a document with a DOCTYPE (even one with a harmless internal entity), and a
    // document with a broken closing tag.
    const Caso casos[] = {
        {"ya firmada", firmada, "La factura «entrada.xml» ya está firmada."},
        {"otro XML", "<?xml version=\"1.0\"?>\n<Facturae><a/></Facturae>\n",
            "«entrada.xml» no es una factura electrónica (Facturae)."},
        {"DOCTYPE", Sustituir(original, "<fe:Facturae", "<!DOCTYPE fe:Facturae [<!ENTITY e \"x\">]>\n<fe:Facturae"),
            "No se puede leer la factura «entrada.xml»: lleva una declaración DOCTYPE"},
        {"mal formada", Sustituir(original, "</FileHeader>", "</FileHeader"),
            "No se puede leer la factura «entrada.xml»: línea 2"},
    };
    // One credential, opened once and reused for every case.
    const signing::Credencial credencial = Abrir(s_actual);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The same input name is reused in every case, so messages can name «entrada.xml».
        const fs::path entrada = m_dir.Escribir("entrada.xml", c.contenido);
        std::string error;
        EXPECT_FALSE(signing::FirmarFacturae(
            entrada, m_dir / "entrada.XSIG", credencial, std::chrono::system_clock::now(), error));
        EXPECT_EQ(error.rfind(c.mensaje, 0), 0u) << error;
        // A refused document must not create the output, and must not touch the input.
        EXPECT_FALSE(m_dir.Existe("entrada.XSIG"));
        EXPECT_EQ(m_dir.Leer("entrada.xml"), c.contenido);
    }
}

TEST_F(FirmaXades, ElVerificadorNombraCadaFallo)
{
    const std::string firmada = LeerFichero(Firmada(s_actual, "buena.XSIG"));
    const std::string deOtro = LeerFichero(Firmada(s_otro, "otro.XSIG"));
    // Opened while valid, signed two days on, when the one-day certificate has expired.
    const std::string caducada
        = LeerFichero(Firmada(s_actual, "caducada.XSIG", std::chrono::system_clock::now() + 48h));
    const std::string original = LeerFichero(Datos("facturae/completa.xml"));
    // The first X509Certificate's text, which is the signer's, since the signer's certificate is
    // written before the authority's.
    const auto certificado = [](const std::string& t) { return Entre(t, "<ds:X509Certificate>", "</"); };

    struct Caso
    {
        const char* nombre;
        std::string documento;
        const char* mensaje;
        // Whether the verifier should still see a signature in the document at all.
        bool firmado;
    };
    // The tampered parts are, in turn: the invoice, the signed properties, the KeyInfo certificate
    // (swapped with the other signer's), the policy digest, and the signing time. An unsigned
    // invoice closes the list.
    const Caso casos[] = {
        {"un byte de la factura", Sustituir(firmada, "<InvoiceTotal>28.62<", "<InvoiceTotal>28.63<"),
            "La factura ha cambiado después de firmarla", true},
        {"propiedades firmadas", Sustituir(firmada, ">emisor</etsi:ClaimedRole>", ">receptor</etsi:ClaimedRole>"),
            "Las propiedades firmadas han cambiado después de firmar", true},
        {"otro certificado en KeyInfo", Sustituir(firmada, certificado(firmada), certificado(deOtro)),
            "El certificado de KeyInfo no es el que la firma declara en SigningCertificate", true},
        {"huella de la política", Sustituir(firmada, signing::kPoliticaHuellaSha1, "V8lVVNGDCPen6VELRD1Ja8HARFk="),
            "La huella de la política de firma no es la de Facturae v3.1", true},
        {"caducado al firmar", caducada, "El certificado había caducado al firmar", true},
        {"sin firmar", original, "El documento no está firmado.", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const fs::path ruta = m_dir.Escribir("caso.XSIG", c.documento);
        const signing::Verificacion v = Verificar(ruta);
        EXPECT_FALSE(v.Correcta());
        // A failed check must still say whether a signature was found.
        EXPECT_EQ(v.firmado, c.firmado);
        EXPECT_TRUE(Dice(v, c.mensaje)) << Mensajes(v);
        // The user-facing report must carry the same message as the problem list.
        EXPECT_NE(signing::Informe(v).find(c.mensaje), std::string::npos) << signing::Informe(v);
    }
}

// What a signature does not prove is never passed as sound: each case is otherwise a correct signature, so its
// one message is the whole verdict.
TEST_F(FirmaXades, ElVerificadorNoDaPorBuenoLoQueNoComprueba)
{
    // One time point is used both for signing and for the date the expected message quotes.
    const auto ahora = std::chrono::system_clock::now();
    const std::string firmada = LeerFichero(Firmada(s_actual, "buena.XSIG", ahora));
    const std::string envolvente
        = "<ds:Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>";
    // Our template with one change, signed by xmlsec1, which computes whatever it is told to.
    const auto conXmlsec1 = [&](const std::string& de, const std::string& a) {
        const fs::path plantilla = m_dir.Escribir("plantilla.xml", Plantilla(Sustituir(firmada, de, a)));
        const fs::path salida = m_dir / "xmlsec1.XSIG";
        const std::string clave = (s_pki->Carpeta() / "firmante.key").string();
        const std::string pem = (s_pki->Carpeta() / "firmante.pem").string();
        const prueba::SalidaProceso r = prueba::Ejecutar(
            {"xmlsec1", "--sign", "--privkey-pem", clave + "," + pem, "--output", salida.string(), plantilla.string()});
        if (r.codigo != 0) throw std::runtime_error(r.salida);
        return LeerFichero(salida);
    };
    const std::string original = LeerFichero(Datos("facturae/completa.xml"));
    // The invoice from its root element on, without the XML declaration, so it can be embedded in
    // a ds:Object.
    const std::string factura = original.substr(original.find("<fe:Facturae"));

    // A self-signed certificate with the real signer's subject, so only its issuer gives it away.
    s_pki->Autofirmado("impostor", "/CN=GARCÍA LÓPEZ ANA - 12345678Z/serialNumber=IDCES-12345678Z/C=ES");
    const fs::path impostor = s_pki->Pkcs12("impostor", kClave, prueba::Pki::Cifrado::Actual, "impostor.p12", false);

    struct Caso
    {
        const char* nombre;
        std::string documento;
        std::vector<std::string> mensajes;
        // By default each case trusts the suite authority and is checked at the current time.
        std::vector<fs::path> autoridades = {s_pki->Ca()};
        signing::Instante cuando = std::chrono::system_clock::now();
    };
    // The cases are an XPath transform that drops part of the invoice, an MD5 digest, RSA with
    // SHA-1, an unsigned invoice in a ds:Object, a self-signed certificate, an empty list of
    // trusted authorities, and a check made after expiry. Each case expects exactly one message.
    const Caso casos[] = {
        {"XPath que deja fuera el pago",
            conXmlsec1(envolvente,
                envolvente
                    + "<ds:Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">"
                      "<ds:XPath>not(ancestor-or-self::PaymentDetails)</ds:XPath></ds:Transform>"),
            {"La referencia al documento aplica la transformación XPath, que puede dejar fuera parte de la factura: "
             "no cuenta como firma de la factura entera."}},
        {"MD5",
            conXmlsec1("<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>",
                "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#md5\"/>"),
            {"La referencia «» usa la huella MD5, un algoritmo inseguro que no se admite: no prueba nada de lo que "
             "cubre."}},
        {"RSA con SHA-1",
            Sustituir(firmada, "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256",
                "http://www.w3.org/2000/09/xmldsig#rsa-sha1"),
            {"La firma usa RSA con SHA-1 (rsa-sha1), un algoritmo inseguro que no se admite: no prueba quién firmó."}},
        {"otra factura en un ds:Object",
            Sustituir(firmada, "</ds:Signature>", "<ds:Object>" + factura + "</ds:Object></ds:Signature>"),
            {"La firma lleva contenido que ninguna referencia cubre (el elemento «fe:Facturae» dentro de ds:Object): "
             "ese contenido no está firmado."}},
        {"certificado hecho por uno mismo", LeerFichero(Firmada(impostor, "impostor.XSIG")),
            {"La firma es íntegra, pero el certificado no es de una autoridad de confianza: está firmado por sí "
             "mismo, no por una autoridad."}},
        {"autoridad que este equipo no conoce", firmada,
            {"La firma es íntegra, pero el certificado no es de una autoridad de confianza: su emisor, «Autoridad de "
             "pruebas de Brasvel», no está entre las autoridades de confianza."},
            {}},
        {"caducado ahora", firmada,
            {"El certificado caducó el "
                + signing::FechaHora(Verificar(m_dir.Escribir("v.XSIG", firmada)).certificado.hasta)
                + "; la firma dice ser del " + signing::FechaHora(ahora) + ", fecha que pone quien firma."},
            {s_pki->Ca()}, ahora + 48h},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const signing::Verificacion v
            = signing::VerificarFirma(m_dir.Escribir("caso.XSIG", c.documento), c.autoridades, c.cuando);
        // Exact equality: the listed message must be the only problem reported.
        EXPECT_EQ(SoloMensajes(v), c.mensajes);
        // Who signed and when come after the verdict, never before it.
        const std::string informe = signing::Informe(v);
        // The report must open with the failure heading and its first item.
        EXPECT_EQ(informe.rfind("La firma no es válida:\n- ", 0), 0u) << informe;
        // A failed verification must name no signer.
        EXPECT_EQ(signing::Firmante(v), "");
    }
}

// Outside input must not make the verifier fetch, run or read anything beyond the document.
TEST_F(FirmaXades, FirmasHostilesNoSalenDelDocumento)
{
    // Each hostile case starts from a valid signature and changes only the part it probes.
    const std::string firmada = LeerFichero(Firmada(s_actual, "buena.XSIG"));
    const std::string finInfo = "</ds:SignedInfo>";
    // Inserts an extra Reference just before the end of SignedInfo.
    const auto conReferencia
        = [&](const std::string& referencia) { return Sustituir(firmada, finInfo, referencia + finInfo); };
    // The rest of an added reference: a digest method, a placeholder digest and the closing tag.
    // The placeholder's value never matters, because the reference must be refused before anything
    // it points at is fetched.
    const std::string huella = "<ds:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
                               "<ds:DigestValue>AAAA</ds:DigestValue></ds:Reference>";
    struct Caso
    {
        const char* nombre;
        std::string documento;
        const char* mensaje;
    };
    // The cases are references to a network address and to a local file, an XSLT transform, an Id
    // reused by two elements, an HMAC signature method, and a DOCTYPE with an external entity.
    const Caso casos[] = {
        {"dirección de red", conReferencia("<ds:Reference URI=\"http://127.0.0.1:9/x\">" + huella),
            "No se puede comprobar la referencia «http://127.0.0.1:9/x» de la firma."},
        {"fichero local", conReferencia("<ds:Reference URI=\"file:///etc/hostname\">" + huella),
            "No se puede comprobar la referencia «file:///etc/hostname» de la firma."},
        {"XSLT",
            conReferencia("<ds:Reference URI=\"\"><ds:Transforms><ds:Transform "
                          "Algorithm=\"http://www.w3.org/TR/1999/REC-xslt-19991116\"/></ds:Transforms>"
                + huella),
            "No se puede comprobar la referencia «» de la firma."},
        {"identificador repetido",
            Sustituir(
                firmada, "<ds:X509Data>", "<ds:X509Data Id=\"" + Entre(firmada, "<ds:SignedInfo Id=\"", "\"") + "\">"),
            "está repetido: la firma no se puede interpretar con seguridad."},
        // An HMAC keyed with the public certificate would let anyone sign.
        {"HMAC", Sustituir(firmada, "xmldsig-more#rsa-sha256", "xmldsig-more#hmac-sha256"),
            "No se puede comprobar el valor de la firma: su algoritmo no se admite."},
        {"DOCTYPE con entidades",
            Sustituir(firmada, "<fe:Facturae",
                "<!DOCTYPE fe:Facturae [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>\n<fe:Facturae"),
            "No se puede leer el documento: lleva una declaración DOCTYPE"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const signing::Verificacion v = Verificar(m_dir.Escribir("hostil.XSIG", c.documento));
        EXPECT_FALSE(v.Correcta());
        // Matched by substring, because other problems may be reported alongside the one this case
        // targets.
        EXPECT_TRUE(Dice(v, c.mensaje)) << Mensajes(v);
    }
}

} // namespace
