/*
 * Tells from a file's first bytes whether it can be an XML invoice, and watches the part before
 * the root for a DOCTYPE. The path form of NoEsXml first checks the file type and reads a first
 * block for the text test. It then feeds that same block, and any further ones, to a Prologo until
 * the root or a DOCTYPE appears. Prologo is a small state machine over characters whose state
 * lasts between calls, so markup split across two blocks is still recognised.
 */
#include "base/TipoFichero.h"

#include "base/Errores.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace base {

const char* const kConDoctype = "lleva una declaración DOCTYPE, que una factura electrónica no tiene";

Prologo::Estado Prologo::Anadir(std::string_view bytes)
{
    for (const char c : bytes) {
        // Once a final state is reached the remaining bytes are ignored, so m_linea stays on the
        // line where the answer was found.
        if (m_estado != Estado::Leyendo) break;
        if (c == '\n') ++m_linea;
        switch (m_dentro) {
        case Dentro::Nada:
            if (c == '<') m_dentro = Dentro::Menor;
            break;
        case Dentro::Menor:
            if (c == '?')
                m_dentro = Dentro::Instruccion;
            else if (c == '!') {
                m_dentro = Dentro::Admiracion;
                m_visto.clear();
            } else
                m_estado = Estado::Raiz;
            break;
        case Dentro::Admiracion:
            // "<!--" opens a comment; "<!DOCTYPE" (or anything else) is a declaration.
            m_visto += c;
            // m_visto collects the characters after "<!". A single "-" waits for the next
            // character, "--" opens a comment, and anything else ends the reading as Doctype.
            if (m_visto == "--") {
                m_dentro = Dentro::Comentario;
                m_visto.clear();
            } else if (m_visto != "-") {
                m_estado = Estado::Doctype;
            }
            break;
        case Dentro::Comentario:
            m_visto += c;
            // Only the last three characters are kept, which is enough to match "-->" even when it
            // is split across two pieces.
            if (m_visto.size() > 3) m_visto.erase(0, m_visto.size() - 3);
            if (m_visto == "-->") {
                m_dentro = Dentro::Nada;
                m_visto.clear();
            }
            break;
        case Dentro::Instruccion:
            m_visto += c;
            // Two characters are enough for "?>"; the content of a processing instruction is
            // skipped unread.
            if (m_visto.size() > 2) m_visto.erase(0, m_visto.size() - 2);
            if (m_visto == "?>") {
                m_dentro = Dentro::Nada;
                m_visto.clear();
            }
            break;
        }
    }
    return m_estado;
}

std::optional<std::string> NoEsXml(std::string_view t)
{
    if (t.empty()) return "está vacío";
    if (t.starts_with("%PDF")) return "es un documento PDF, no una factura electrónica en XML";
    if (t.starts_with("PK\x03\x04")) return "es un fichero comprimido (ZIP), no una factura electrónica en XML";
    if (t.starts_with("\xd0\xcf\x11\xe0") || t.starts_with("{\\rtf"))
        return "es un documento de oficina, no una factura electrónica en XML";
    // A byte-order mark and blanks may come before the first "<".
    if (t.starts_with("\xef\xbb\xbf")) t.remove_prefix(3);
    const std::size_t primero = t.find_first_not_of(" \t\r\n");
    if (primero == std::string_view::npos) return "solo contiene espacios en blanco";
    // A text that does not start with "<" still passes when it opens with one of these two byte
    // pairs, and it is left to the parser.
    if (t[primero] != '<' && !t.starts_with("\xff\xfe") && !t.starts_with("\xfe\xff")) return "no es un documento XML";
    return std::nullopt;
}

std::optional<std::string> NoEsXml(const std::filesystem::path& ruta)
{
    std::error_code ec;
    const auto estado = std::filesystem::status(ruta, ec);
    // A failure of status, such as ENOENT, gives the reason for the system number held in ec.
    if (ec) return MotivoError(ec.value());
    if (std::filesystem::is_directory(estado)) return MotivoError(EISDIR);
    // Anything else that exists, such as a FIFO, a device or a socket, is refused before it is
    // opened.
    if (!std::filesystem::is_regular_file(estado)) return MotivoError(kNoEsFichero);
    const std::unique_ptr<std::FILE, decltype(&std::fclose)> f(std::fopen(ruta.c_str(), "rb"), &std::fclose);
    if (!f) return MotivoError(errno);
    char inicio[4096];
    const std::size_t n = std::fread(inicio, 1, sizeof inicio, f.get());
    // An empty file read without an error goes on to the text test, which answers "está vacío".
    if (n == 0 && std::ferror(f.get())) return MotivoError(EIO);
    if (std::optional<std::string> motivo = NoEsXml(std::string_view(inicio, n))) return motivo;
    // Comments may make the part before the root long; it is read on until the root or a DOCTYPE shows.
    Prologo prologo;
    // The first pass reuses the block already read, so no bytes are skipped. At end of file the
    // loop stops with the state still Leyendo, and the file is accepted.
    for (std::size_t leidos = n; prologo.Anadir(std::string_view(inicio, leidos)) == Prologo::Estado::Leyendo;) {
        leidos = std::fread(inicio, 1, sizeof inicio, f.get());
        if (leidos == 0) break;
    }
    if (prologo.Actual() == Prologo::Estado::Doctype) return kConDoctype;
    return std::nullopt;
}

} // namespace base
