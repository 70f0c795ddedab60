#pragma once
// Checks a Facturae 3.2.1 document, ours or another program's, signed or not: the schema, and the sums that
// the public portal checks after it. The document is read once, as a stream, so its size does not matter.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc; // libxml2's document

namespace facturae {

// The schema files, installed beside the executables.
inline constexpr std::string_view kEsquemaFacturae = "Facturaev3_2_1.xsd";
inline constexpr std::string_view kEsquemaFirma = "xmldsig-core-schema.xsd";

struct ProblemaDocumento
{
    long linea = 0; // 0 when it concerns the whole file (it cannot be read, the schemas are missing)
    std::string mensaje;

    bool operator==(const ProblemaDocumento&) const = default;
};

// The tree of a document the check read to its end, for a caller that works on the document afterwards (the
// signer): one reading serves both.
struct LiberarArbol
{
    void operator()(_xmlDoc* documento) const;
};
using ArbolDocumento = std::unique_ptr<_xmlDoc, LiberarArbol>;

class Comprobador
{
public:
    // Loads the schemas from `carpetaEsquemas`. A missing or broken schema is not an exception: every
    // document then gets that problem, so nothing passes as checked.
    explicit Comprobador(const std::filesystem::path& carpetaEsquemas);
    ~Comprobador();
    Comprobador(const Comprobador&) = delete;
    Comprobador& operator=(const Comprobador&) = delete;

    // Hands every problem of `documento` to `informar` as it is found: schema errors in libxml2's words as the
    // reading reaches them, a line's sum at the line's end, the invoice's sums at the invoice's end. True
    // when there was none. `firmado`, when given, tells whether the root carries a ds:Signature, whose own check
    // is the signer's (it needs the whole document in memory).
    // `arbol`, when given, receives the whole tree, blanks included, of a Facturae 3.2.1 document read to its end
    // without a fault of form (problems of the schema or the sums do not matter), and null otherwise.
    bool Comprobar(const std::filesystem::path& documento,
        const std::function<void(const ProblemaDocumento&)>& informar, bool* firmado = nullptr,
        ArbolDocumento* arbol = nullptr) const;

private:
    struct Esquema;
    std::unique_ptr<Esquema> m_esquema;
};

struct ComprobacionDocumento
{
    std::vector<ProblemaDocumento> problemas; // the first ones found, at most the number asked for
    std::size_t total = 0; // all of them
};

// Checks one document with the schemas of `carpetaEsquemas`, keeping at most `maximo` problems.
ComprobacionDocumento ComprobarDocumento(
    const std::filesystem::path& documento, const std::filesystem::path& carpetaEsquemas, std::size_t maximo);

} // namespace facturae
