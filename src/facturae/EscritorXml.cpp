#include "facturae/EscritorXml.h"

#include "base/Texto.h"

#include <array>

namespace facturae {
namespace {

constexpr size_t kTamanoBufer = 1 << 16;

// Bytes copied as they are: printable ASCII other than the markup characters. One look-up a byte, as
// every character of a long document passes here.
constexpr std::array<bool, 256> TablaTalCual(bool atributo)
{
    std::array<bool, 256> t {};
    for (int c = 0x20; c < 0x80; ++c)
        t[static_cast<size_t>(c)] = c != '&' && c != '<' && c != '>' && !(atributo && c == '"');
    return t;
}
constexpr std::array<bool, 256> kTalCualTexto = TablaTalCual(false);
constexpr std::array<bool, 256> kTalCualAtributo = TablaTalCual(true);

// Length of the well-formed UTF-8 sequence of a character beyond ASCII that XML can hold, starting at `i`, or 0.
size_t LongitudValida(std::string_view texto, size_t i)
{
    size_t fin = i;
    char32_t cp = 0;
    if (!base::LeerCaracterUtf8(texto, fin, cp) || cp == 0xFFFE || cp == 0xFFFF) return 0;
    return fin - i;
}

} // namespace

namespace {

// Walks the text as the writer does: what it writes (a CRLF as one line break) and what it leaves out.
struct Recuento
{
    std::size_t escritos = 0;
    std::size_t omitidos = 0;
};

Recuento Contar(std::string_view texto)
{
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    const size_t n = texto.size();
    Recuento r;
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c >= 0x80) {
            const size_t largo = LongitudValida(texto, i);
            ++(largo > 0 ? r.escritos : r.omitidos);
            i += largo > 0 ? largo : 1;
            continue;
        }
        if (c >= 0x20 || c == '\t' || c == '\n' || (c == '\r' && !(i + 1 < n && p[i + 1] == '\n')))
            ++r.escritos;
        else if (c != '\r')
            ++r.omitidos;
        ++i;
    }
    return r;
}

} // namespace

std::size_t CaracteresEscritos(std::string_view texto)
{
    return Contar(texto).escritos;
}

std::size_t CaracteresOmitidos(std::string_view texto)
{
    return Contar(texto).omitidos;
}

void AnadirTextoXml(std::string& destino, std::string_view texto, bool atributo)
{
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    const size_t n = texto.size();
    size_t i = 0;
    while (i < n) {
        // Plain ASCII runs go in one piece.
        size_t j = i;
        const bool* tal = atributo ? kTalCualAtributo.data() : kTalCualTexto.data();
        while (j < n && tal[p[j]])
            ++j;
        destino.append(texto.data() + i, j - i);
        if (j == n) break;
        i = j;
        const unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
            case '&':
                destino += "&amp;";
                break;
            case '<':
                destino += "&lt;";
                break;
            case '>':
                destino += "&gt;";
                break;
            case '"':
                destino += "&quot;";
                break;
            case '\t':
            case '\n':
            case '\r':
                destino.push_back(static_cast<char>(c));
                break;
            default:
                break; // other control characters cannot appear in XML 1.0
            }
            ++i;
            continue;
        }
        const size_t largo = LongitudValida(texto, i);
        if (largo == 0) {
            ++i; // a broken byte is dropped; the bytes after it are judged on their own
            continue;
        }
        destino.append(texto.data() + i, largo);
        i += largo;
    }
}

EscritorXml::EscritorXml(Salida& salida)
    : m_salida(salida)
{
    m_bufer.reserve(kTamanoBufer + 4096);
}

void EscritorXml::Declaracion()
{
    m_bufer += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}

void EscritorXml::Abrir(std::string_view nombre, std::initializer_list<Atributo> atributos)
{
    TerminarEtiquetaPendiente();
    Sangrar();
    m_bufer.push_back('<');
    m_bufer += nombre;
    for (const auto& [clave, valor] : atributos) {
        m_bufer.push_back(' ');
        m_bufer += clave;
        m_bufer += "=\"";
        AnadirTextoXml(m_bufer, valor, true);
        m_bufer.push_back('"');
    }
    m_abiertos.push_back(nombre);
    m_etiquetaPendiente = true;
}

void EscritorXml::Cerrar()
{
    if (m_abiertos.empty()) return;
    const std::string_view nombre = m_abiertos.back();
    if (m_etiquetaPendiente) {
        m_bufer += " />\n";
        m_etiquetaPendiente = false;
        m_abiertos.pop_back();
    } else {
        m_abiertos.pop_back();
        Sangrar();
        m_bufer += "</";
        m_bufer += nombre;
        m_bufer += ">\n";
    }
    if (m_bufer.size() >= kTamanoBufer) Vaciar();
}

void EscritorXml::Texto(std::string_view nombre, std::string_view valor)
{
    TerminarEtiquetaPendiente();
    Sangrar();
    m_bufer.push_back('<');
    m_bufer += nombre;
    const size_t antes = m_bufer.size();
    m_bufer.push_back('>');
    AnadirTextoXml(m_bufer, valor, false);
    if (m_bufer.size() == antes + 1) {
        // nothing that XML can hold: an empty element
        m_bufer.resize(antes);
        m_bufer += " />\n";
    } else {
        m_bufer += "</";
        m_bufer += nombre;
        m_bufer += ">\n";
    }
}

void EscritorXml::Terminar()
{
    while (!m_abiertos.empty())
        Cerrar();
    Vaciar();
}

void EscritorXml::TerminarEtiquetaPendiente()
{
    if (!m_etiquetaPendiente) return;
    m_bufer += ">\n";
    m_etiquetaPendiente = false;
}

void EscritorXml::Sangrar()
{
    m_bufer.append(2 * m_abiertos.size(), ' ');
}

void EscritorXml::Vaciar()
{
    if (m_bufer.empty()) return;
    m_salida.Escribir(m_bufer);
    m_bufer.clear();
}

} // namespace facturae
