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

// Where the parts of a document the window shows begin, by the line of the file: what a problem's line belongs to.
struct MapaDocumento
{
    enum class Zona : unsigned char { Otra, Emisor, Comprador, Linea, Totales };
    struct Marca
    {
        long linea; // the file's line where the zone begins
        Zona zona;
        std::size_t numero; // for Zona::Linea, the invoice line, from 0
    };
    std::vector<Marca> marcas; // in the order of the file

    // The zone of the file's line `linea`: the last one begun at or before it.
    Marca ZonaDe(long linea) const;
};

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
    // `mapa`, when given, gets where the parts the window shows begin.
    bool Comprobar(const std::filesystem::path& documento,
        const std::function<void(const ProblemaDocumento&)>& informar, bool* firmado = nullptr,
        ArbolDocumento* arbol = nullptr, MapaDocumento* mapa = nullptr) const;

private:
    struct Esquema;
    std::unique_ptr<Esquema> m_esquema;
};

struct ComprobacionDocumento
{
    std::vector<ProblemaDocumento> problemas; // the first ones found, at most the number asked for
    std::size_t total = 0; // all of them
    MapaDocumento mapa;
};

// Checks one document with the schemas of `carpetaEsquemas`, keeping at most `maximo` problems.
ComprobacionDocumento ComprobarDocumento(
    const std::filesystem::path& documento, const std::filesystem::path& carpetaEsquemas, std::size_t maximo);

// The problem as the window says it, in Spanish and naming the field as the user knows it ("Cliente — Provincia:
// como máximo 20 caracteres; tiene 25"): no XML name, no line of the file, none of libxml2's English. A field
// the window does not show is described in words.
std::string TextoUsuario(const ProblemaDocumento& problema, const MapaDocumento& mapa);
// Every problem kept by a check so named, those of one field gathered as the window gathers its own: findings
// about the whole file first.
std::vector<std::string> ListaUsuario(const ComprobacionDocumento& comprobacion);

} // namespace facturae
