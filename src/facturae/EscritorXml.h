#pragma once
// A small streaming XML writer with the indented layout of the saved documents: two blanks per level, a
// text element on one line, an element without content as <X />, single line feeds.

#include "facturae/Facturae.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace facturae {

// Appends `texto` to `destino` as XML character data: &, < and > (and " when `atributo`) escaped, and left
// out whatever XML 1.0 cannot hold (control characters other than tab, LF and CR, broken UTF-8, U+FFFE, U+FFFF).
void AnadirTextoXml(std::string& destino, std::string_view texto, bool atributo);
// Characters of `texto` as a reader of the document counts them: what AnadirTextoXml leaves out does not count,
// and a CR LF reads as one line feed.
std::size_t CaracteresEscritos(std::string_view texto);
// What AnadirTextoXml leaves out of `texto`: control characters, and bytes that are no character (a broken UTF-8
// sequence counts once a byte).
std::size_t CaracteresOmitidos(std::string_view texto);

// An output that gathers the whole text in a string.
class SalidaTexto : public Salida
{
public:
    explicit SalidaTexto(std::string& texto)
        : m_texto(texto)
    { }
    void Escribir(std::string_view texto) override
    {
        m_texto += texto;
    }

private:
    std::string& m_texto;
};

class EscritorXml
{
public:
    using Atributo = std::pair<std::string_view, std::string_view>;

    explicit EscritorXml(Salida& salida);

    void Declaracion();
    // Element names must outlive the element: they are meant to be literals.
    void Abrir(std::string_view nombre, std::initializer_list<Atributo> atributos = {});
    void Cerrar();
    void Texto(std::string_view nombre, std::string_view valor);
    // Closes what is still open and hands the rest of the text to the output.
    void Terminar();

private:
    void TerminarEtiquetaPendiente();
    void Sangrar();
    void Vaciar();

    Salida& m_salida;
    std::string m_bufer;
    std::vector<std::string_view> m_abiertos;
    bool m_etiquetaPendiente = false;
};

} // namespace facturae
