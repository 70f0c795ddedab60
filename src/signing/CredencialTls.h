#pragma once
// The opened key and its certificate as OpenSSL objects, for a TLS connection made with the same certificate as
// the signature (the tax agency's web service asks for it). They belong to the credential and live as long as it.

#include "signing/Certificado.h"

#include <openssl/types.h>

namespace signing {

EVP_PKEY* ClavePrivada(const Credencial& credencial);
X509* CertificadoX509(const Credencial& credencial);

} // namespace signing
