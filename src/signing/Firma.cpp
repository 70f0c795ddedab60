/*
 * Prepares and checks a run of the external AutoFirma signer: it builds the output path and the
 * command line, and chooses whether invoices are signed through AutoFirma or with the certificate
 * file. Afterwards it judges whether a new signed file appeared. Marcar is to be taken on the
 * output path before the run, and its result given to ComprobarFirma after the run, which compares
 * the two.
 */
#include "signing/Firma.h"

#include "base/Texto.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace signing {

namespace {

bool EsSeparador(char c)
{
    return c == '/' || c == static_cast<char>(std::filesystem::path::preferred_separator);
}

// COMANDO and FIRMA are split as a command line would split them: on blanks and tabs.
void AnadirPalabras(std::vector<std::string>& destino, const std::string& texto)
{
    // Quotes are not honoured, so a quoted value with a blank inside still splits in two. Runs of
    // blanks give no empty words.
    std::size_t i = 0;
    while (i < texto.size()) {
        while (i < texto.size() && (texto[i] == ' ' || texto[i] == '\t'))
            ++i;
        const std::size_t inicio = i;
        while (i < texto.size() && texto[i] != ' ' && texto[i] != '\t')
            ++i;
        if (i > inicio) destino.push_back(texto.substr(inicio, i - inicio));
    }
}

} // namespace

// Removes the last three characters, counted as UTF-8 code points by walking back over
// continuation bytes, and appends XSIG: "factura.xml" gives "factura.XSIG". The walk stops at a
// path separator, so "/d/ab" gives "/d/XSIG".
std::string RutaSalida(const std::string& entrada)
{
    std::size_t corte = entrada.size();
    for (int n = 0; n < 3 && corte > 0; ++n) {
        std::size_t i = corte - 1;
        while (i > 0 && base::EsContinuacionUtf8(entrada[i]))
            --i;
        // A short name loses only what it has: never the separator, so the output stays in the same folder.
        if (EsSeparador(entrada[i])) break;
        corte = i;
    }
    return entrada.substr(0, corte) + "XSIG";
}

// The arguments go in this order: the words of COMANDO, then -i with the input, then -o with the
// output, then the words of FIRMA. With rutaPrograma "/opt/af" and programa "af", the program is
// "/opt/af/af". An empty folder leaves just the program name.
Orden ComponerOrden(const settings::AutoFirmaSettings& ajustes, const std::string& entrada, const std::string& salida)
{
    Orden orden;
    orden.carpetaTrabajo = ajustes.rutaPrograma;
    // Joined as text: a PROGRAMA that looks absolute still names a file inside the folder.
    orden.programa = ajustes.rutaPrograma;
    if (!orden.programa.empty() && !EsSeparador(orden.programa.back()))
        orden.programa += static_cast<char>(std::filesystem::path::preferred_separator);
    orden.programa += ajustes.programa;

    AnadirPalabras(orden.argumentos, ajustes.comando);
    orden.argumentos.push_back("-i");
    orden.argumentos.push_back(entrada);
    orden.argumentos.push_back("-o");
    orden.argumentos.push_back(salida);
    AnadirPalabras(orden.argumentos, ajustes.firma);
    return orden;
}

Via ViaFirmarFactura(const settings::AutoFirmaSettings& ajustes)
{
    return ajustes.rutaPrograma.empty() ? Via::Certificado : Via::AutoFirma;
}

// Unlike ViaFirmarFactura, the path is first passed through base::RecortarControles, and only an
// empty result means signing with the certificate.
Via ViaTrasGenerar(const settings::AutoFirmaSettings& ajustes)
{
    return base::RecortarControles(ajustes.rutaPrograma).empty() ? Via::Certificado : Via::AutoFirma;
}

std::string DescribirVia(const settings::AutoFirmaSettings& ajustes, const std::string& certificado)
{
    if (ViaTrasGenerar(ajustes) == Via::AutoFirma) return "Las facturas se firman con AutoFirma.";
    const std::string nombre = std::filesystem::path(certificado).filename().string();
    if (nombre.empty()) return "Sin AutoFirma, las facturas se firman con su certificado (fichero .p12 o .pfx).";
    return "Sin AutoFirma, las facturas se firman con su certificado:\n" + nombre;
}

MarcaFichero Marcar(const std::filesystem::path& ruta)
{
    MarcaFichero m;
    std::error_code ec;
    // A missing path, or one that is not a regular file, gives existe false. Errors reading the
    // time or size are not reported.
    if (!std::filesystem::is_regular_file(ruta, ec)) return m;
    m.existe = true;
    m.modificado = std::filesystem::last_write_time(ruta, ec);
    m.tamano = std::filesystem::file_size(ruta, ec);
    return m;
}

std::optional<std::string> ComprobarFirma(
    const Resultado& resultado, const MarcaFichero& antes, const std::filesystem::path& salida)
{
    if (!resultado.terminoBien) return "¡¡¡ AutoFirma terminó de forma anormal: la factura no se ha firmado !!!";
    if (resultado.codigoSalida != 0)
        return "¡¡¡ AutoFirma terminó con el código " + std::to_string(resultado.codigoSalida)
            + ": la factura no se ha firmado !!!";
    const MarcaFichero despues = Marcar(salida);
    if (!despues.existe) return "¡¡¡ AutoFirma terminó sin crear el fichero firmado " + salida.string() + " !!!";
    // The same file, untouched: an older signature is no proof of this one.
    if (antes.existe && despues.modificado == antes.modificado && despues.tamano == antes.tamano)
        return "¡¡¡ AutoFirma terminó sin crear un fichero firmado nuevo: " + salida.string() + " es de antes !!!";
    return std::nullopt;
}

std::string CarpetaDelFirmador(const std::string& rutaPrograma, const std::filesystem::path& carpetaPrograma)
{
    // An empty or absolute path is returned as it is. A relative one is joined as text to
    // carpetaPrograma: "bin/af" with "/opt/app" gives "/opt/app/bin/af".
    if (rutaPrograma.empty() || !std::filesystem::path(rutaPrograma).is_relative()) return rutaPrograma;
    std::string carpeta = carpetaPrograma.string();
    if (!carpeta.empty() && !EsSeparador(carpeta.back()))
        carpeta += static_cast<char>(std::filesystem::path::preferred_separator);
    return carpeta + rutaPrograma;
}

} // namespace signing
