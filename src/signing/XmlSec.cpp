// The one start-up of libxml2, OpenSSL and xmlsec for the signer and the verifier.

#include "signing/Interno.h"

#include <libxml/parser.h>
#include <openssl/provider.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmlsec.h>

#include <cstdlib>
#include <mutex>
#include <utility>

namespace signing {

namespace {

// Enough to tell what went wrong; a hostile document could otherwise make the library say a lot.
constexpr std::size_t kMaximoErrores = 4096;

thread_local std::string t_errores;

OSSL_PROVIDER* g_legado = nullptr;

// Runs before OpenSSL's own clean-up, which was registered first: a provider still held then is never freed.
void SoltarLegado()
{
    if (g_legado) OSSL_PROVIDER_unload(g_legado);
    g_legado = nullptr;
}

// The library's own messages go here instead of standard error; the user gets the program's own texts.
void RecogerError(
    const char*, int, const char* funcion, const char* objeto, const char* sujeto, int razon, const char* mensaje)
{
    if (t_errores.size() > kMaximoErrores) return;
    t_errores += std::string(funcion ? funcion : "?") + ": " + (objeto ? objeto : "") + " " + (sujeto ? sujeto : "")
        + " razón " + std::to_string(razon) + (mensaje ? std::string(" ") + mensaje : std::string()) + "\n";
}

std::string Arrancar()
{
    xmlInitParser();
    // Only old certificate files need it; without it they are refused with their own message. Loaded so that
    // the default provider is still loaded by itself.
    g_legado = OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
    std::atexit(SoltarLegado);
    if (xmlSecInit() < 0) return "no se puede iniciar xmlsec";
    if (xmlSecCheckVersion() != 1) return "la versión de xmlsec instalada no es compatible";
    if (xmlSecCryptoAppInit(nullptr) < 0) return "no se puede iniciar xmlsec con OpenSSL";
    if (xmlSecCryptoInit() < 0) return "no se puede iniciar xmlsec con OpenSSL";
    // Only now: the start-up puts the library's own printing callback back.
    xmlSecErrorsSetCallback(RecogerError);
    return {};
}

} // namespace

bool IniciarXmlSec(std::string& error)
{
    static std::once_flag una;
    static std::string fallo;
    std::call_once(una, [] { fallo = Arrancar(); });
    if (fallo.empty()) return true;
    error = fallo;
    return false;
}

std::string UltimosErroresXmlSec()
{
    return std::exchange(t_errores, {});
}

} // namespace signing
