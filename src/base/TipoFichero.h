#pragma once
// What a file that should be an XML document is instead, from its first bytes, so that the user reads "es un
// PDF" rather than a parser's complaint about the first character.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// Why a document with a DOCTYPE is not read.
extern const char* const kConDoctype;

// Watches the bytes before the root element for a DOCTYPE declaration, so that a document carrying one is
// refused before a parser reads its entities. Fed in pieces, in order.
class Prologo
{
public:
    enum class Estado { Leyendo, Doctype, Raiz };
    // The state once `bytes` are seen; Doctype and Raiz are final.
    Estado Anadir(std::string_view bytes);
    Estado Actual() const
    {
        return m_estado;
    }
    // The line (from 1) reached: where the DOCTYPE is once found.
    long Linea() const
    {
        return m_linea;
    }

private:
    enum class Dentro { Nada, Menor, Admiracion, Comentario, Instruccion };
    Estado m_estado = Estado::Leyendo;
    Dentro m_dentro = Dentro::Nada;
    std::string m_visto; // the last few characters of the markup being read
    long m_linea = 1;
};

// The Spanish description of what `inicio` (the first bytes of a file, a few hundred at most) is when it cannot
// be an XML document: "está vacío", "es un documento PDF, no un XML", ...; nothing when it may be XML.
std::optional<std::string> NoEsXml(std::string_view inicio);

// The same for a file, read here; a file that cannot be opened gives MotivoError's reason ("no existe"), and one
// with a DOCTYPE before its root says so.
std::optional<std::string> NoEsXml(const std::filesystem::path& ruta);

} // namespace base
