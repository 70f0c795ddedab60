// The tree the check keeps for the signer: the document exactly as the signer reads it by itself, so that
// signing on it writes what signing the file writes; no tree for a document the signer would refuse to read.

#include "core/Pki.h"
#include "core/TempDir.h"
#include "facturae/ComprobacionDocumento.h"
#include "signing/Xades.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path Datos(const char* nombre)
{
    const char* carpeta = std::getenv("BRASVEL_TEST_DATA");
    return fs::path(carpeta ? carpeta : "tests/data") / nombre;
}

fs::path Esquemas()
{
    const char* xsd = std::getenv("BRASVEL_XSD");
    return xsd ? fs::path(xsd).parent_path() : fs::path("schemas");
}

std::string Leer(const fs::path& ruta)
{
    std::ifstream in(ruta, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Sustituir(std::string texto, const std::string& de, const std::string& a)
{
    const std::size_t p = texto.find(de);
    if (p == std::string::npos) throw std::runtime_error("no está: " + de);
    return texto.replace(p, de.size(), a);
}

std::string Volcar(xmlDoc* doc)
{
    xmlChar* texto = nullptr;
    int n = 0;
    xmlDocDumpMemoryEnc(doc, &texto, &n, "UTF-8");
    std::string r(reinterpret_cast<const char*>(texto), static_cast<std::size_t>(n));
    xmlFree(texto);
    return r;
}

// The document as the signer reads it by itself.
std::string ComoLoLeeElFirmador(const fs::path& ruta)
{
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadFile(ruta.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_BIG_LINES | XML_PARSE_COMPACT), &xmlFreeDoc);
    if (!doc) throw std::runtime_error("no se lee " + ruta.string());
    return Volcar(doc.get());
}

class ArbolComprobado : public testing::Test
{
protected:
    fs::path Escribir(const std::string& nombre, const std::string& texto) const
    {
        return m_dir.Escribir(nombre, texto);
    }

    facturae::ArbolDocumento Comprobar(const fs::path& ruta, bool* limpio = nullptr) const
    {
        facturae::ArbolDocumento arbol;
        const bool sinProblemas = m_comprobador.Comprobar(
            ruta, [](const facturae::ProblemaDocumento&) {}, nullptr, &arbol);
        if (limpio) *limpio = sinProblemas;
        return arbol;
    }

    TempDir m_dir;
    facturae::Comprobador m_comprobador {Esquemas()};
};

TEST_F(ArbolComprobado, EsElDocumentoTalComoLoLeeElFirmador)
{
    const std::string completa = Leer(Datos("facturae/completa.xml"));
    // Thousands of lines, so that the reader goes through many pieces of the file and many nodes it would free.
    const std::size_t desde = completa.find("<InvoiceLine>");
    const std::size_t hasta = completa.find("</InvoiceLine>") + std::string("</InvoiceLine>").size();
    std::string lineas;
    for (int i = 0; i < 4000; ++i)
        lineas += completa.substr(desde, hasta - desde) + "\n        ";
    const std::string larga = completa.substr(0, desde) + lineas + completa.substr(hasta);
    // Everything outside the elements that a reading may lose or change: comments and instructions around the
    // root, blank lines, a CDATA section, character references, an empty element written with its end tag.
    std::string adornada = Sustituir(completa, "<fe:Facturae", "<!-- antes -->\n<?destino datos?>\n<fe:Facturae");
    adornada = Sustituir(adornada, "</fe:Facturae>", "</fe:Facturae>\n<!-- después -->\n<?fin?>\n");
    adornada = Sustituir(adornada, "<FileHeader>", "<FileHeader>\n\n   \t<!-- dentro -->");
    adornada = Sustituir(adornada, "<Town>Lugo</Town>", "<Town><![CDATA[Lu<g>o]]> &amp; &#xE1;&#10;</Town>");
    adornada = Sustituir(adornada, "<Modality>I</Modality>", "<Modality>I</Modality><Extra></Extra>");

    for (const auto& [nombre, texto] :
        {std::pair {"completa", completa}, std::pair {"larga", larga}, std::pair {"adornada", adornada}}) {
        SCOPED_TRACE(nombre);
        const fs::path ruta = Escribir(std::string(nombre) + ".xml", texto);
        const facturae::ArbolDocumento arbol = Comprobar(ruta);
        ASSERT_TRUE(arbol);
        EXPECT_EQ(Volcar(arbol.get()), ComoLoLeeElFirmador(ruta));
    }
}

TEST_F(ArbolComprobado, SoloDeUnaFacturaLeidaHastaElFinal)
{
    const std::string completa = Leer(Datos("facturae/completa.xml"));
    struct Caso
    {
        const char* nombre;
        std::string texto;
        bool arbol;
    };
    const Caso casos[] = {
        // Problems of the schema or the sums do not stop the signing with --force: the tree is there.
        {"importe mal sumado", Sustituir(completa, "<InvoiceTotal>28.62", "<InvoiceTotal>28.63"), true},
        {"elemento de más", Sustituir(completa, "<Modality>I</Modality>", "<Modality>I</Modality><X/>"), true},
        {"cortada", completa.substr(0, completa.size() / 2), false},
        {"mal formada", Sustituir(completa, "</Modality>", "</Modalidad>"), false},
        {"otra raíz", "<?xml version=\"1.0\"?>\n<Factura><Total>1.00</Total></Factura>\n", false},
        {"otra versión", Sustituir(completa, "2014/v3.2.1/Facturae\"", "2009/v3.2/Facturae\""), false},
        {"con DOCTYPE", Sustituir(completa, "<fe:Facturae", "<!DOCTYPE fe:Facturae [<!ENTITY e \"x\">]>\n<fe:Facturae"),
            false},
        {"vacía", "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        bool limpio = true;
        const facturae::ArbolDocumento arbol = Comprobar(Escribir("caso.xml", c.texto), &limpio);
        EXPECT_FALSE(limpio);
        EXPECT_EQ(static_cast<bool>(arbol), c.arbol);
    }
    EXPECT_FALSE(Comprobar(m_dir / "no-existe.xml"));
}

// The signer works on the tree it is given: the file is not read again.
TEST_F(ArbolComprobado, ElFirmadorFirmaElArbolSinVolverALeer)
{
    prueba::Pki pki(m_dir.Ruta() / "pki");
    pki.Certificado("firmante", "/CN=GARCÍA LÓPEZ ANA - 12345678Z/serialNumber=IDCES-12345678Z/C=ES", 2);
    const fs::path p12 = pki.Pkcs12("firmante", "clave", prueba::Pki::Cifrado::Actual, "firmante.p12");
    const auto ahora = std::chrono::system_clock::now();
    signing::AperturaCertificado apertura = signing::AbrirCertificado(p12, signing::Secreto("clave"), ahora);
    ASSERT_TRUE(apertura.credencial) << apertura.error;

    const fs::path entrada = Escribir("factura.xml", Leer(Datos("facturae/completa.xml")));
    bool limpio = false;
    facturae::ArbolDocumento arbol = Comprobar(entrada, &limpio);
    ASSERT_TRUE(limpio);
    ASSERT_TRUE(arbol);
    std::ofstream(entrada, std::ios::binary) << "ya no es XML";

    std::string error;
    const fs::path salida = m_dir / "factura.XSIG";
    ASSERT_TRUE(signing::FirmarFacturae(entrada, std::move(arbol), salida, *apertura.credencial, ahora, error))
        << error;
    const signing::Verificacion v = signing::VerificarFirma(salida, {pki.Ca()});
    EXPECT_TRUE(v.Correcta());
    EXPECT_NE(Leer(salida).find("<InvoiceTotal>28.62</InvoiceTotal>"), std::string::npos);
}

} // namespace
