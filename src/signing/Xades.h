#pragma once
// The program's own signer: an enveloped XAdES-EPES signature over a Facturae document with the user's
// certificate, following the Facturae signature policy 3.1, and the check of such a signature.

#include "facturae/ComprobacionDocumento.h"
#include "signing/Certificado.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace signing {

inline constexpr const char* kPoliticaUrl
    = "http://www.facturae.es/politica_de_firma_formato_facturae/politica_de_firma_formato_facturae_v3_1.pdf";
inline constexpr const char* kPoliticaDescripcion = "Política de Firma FacturaE v3.1";
inline constexpr const char* kPoliticaHuellaSha1 = "Ohixl6upD6av8N7pEvDABhEL6hM=";
inline constexpr const char* kRolEmisor = "emisor";

inline constexpr const char* kNsDsig = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* kNsXades = "http://uri.etsi.org/01903/v1.3.2#";
inline constexpr const char* kTipoSignedProperties = "http://uri.etsi.org/01903#SignedProperties";

// Asked once the signature is computed, before anything is written: false stops the signing with an empty
// `error` and `salida` untouched. Lets a check of the document run beside the signing.
using AntesDeEscribir = std::function<bool()>;

// Signs the Facturae document `entrada` at `momento` and writes the signed document to `salida` in one atomic
// replacement: on any failure `salida` is left as it was and `error` says why, in Spanish. The document is read
// whole; one that is not Facturae, carries a DOCTYPE or is already signed is refused.
bool FirmarFacturae(const std::filesystem::path& entrada, const std::filesystem::path& salida,
    const Credencial& credencial, Instante momento, std::string& error, const AntesDeEscribir& seguir = {});
// The same on the tree the check before signing already read from `entrada`, so that the document is read once;
// without a tree (the check could not read it whole) the document is read from `entrada` as above.
bool FirmarFacturae(const std::filesystem::path& entrada, facturae::ArbolDocumento leido,
    const std::filesystem::path& salida, const Credencial& credencial, Instante momento, std::string& error,
    const AntesDeEscribir& seguir = {});

// The whole signing with a certificate file, as the window and the command line run it: opens `certificado`
// with `clave` at `ahora` (a certificate expired then is refused) and signs at `ahora`.
bool FirmarConCertificado(const std::filesystem::path& entrada, const std::filesystem::path& salida,
    const std::filesystem::path& certificado, const Secreto& clave, Instante ahora, std::string& error);

struct Problema
{
    long linea = 0; // of the element at fault in the document; 0 when the problem is not in one place
    std::string mensaje; // Spanish
};

struct Verificacion
{
    bool firmado = false; // the document carries a signature
    DatosCertificado certificado; // of the certificate in the signature, when it could be read
    std::string momento; // SigningTime as written
    std::vector<Problema> problemas;

    bool Correcta() const
    {
        return firmado && problemas.empty();
    }
};

// Checks the signature of a signed Facturae document: every reference digest and the signature value, a
// reference that covers exactly the whole invoice, no content the references leave out, no broken algorithm
// (MD5, SHA-1 signatures), the signed properties referenced and naming the Facturae policy with its digest, the
// signing certificate against the one in KeyInfo, that certificate valid at the signing time and still at
// `ahora`, and its chain up to an authority of this machine's store or of the PEM files `autoridades`. Nothing
// outside the document is fetched. An unsigned or unreadable document gives its own problem.
Verificacion VerificarFirma(const std::filesystem::path& documento,
    const std::vector<std::filesystem::path>& autoridades = {}, Instante ahora = std::chrono::system_clock::now());

// "firmado por GARCÍA LÓPEZ ANA (NIF 12345678Z) el 15/03/2024 10:20:30"; empty when no certificate was read.
// What the signature claims: shown only for a correct one.
std::string Firmante(const Verificacion& v);
// One line a problem: "FICHERO:LÍNEA: mensaje", or "FICHERO: mensaje" for one not in a single place.
std::vector<std::string> LineasDeProblemas(const std::string& fichero, const Verificacion& v);

// The verification in Spanish, one statement a line: who signed and when, then that it is sound; or each
// problem first, then what the signature claims of itself.
std::string Informe(const Verificacion& v);

} // namespace signing
