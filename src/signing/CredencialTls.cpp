/*
 * Gives the credential's key and certificate as raw OpenSSL pointers, still owned by the
 * credential.
 */
#include "signing/CredencialTls.h"

#include "signing/Interno.h"

namespace signing {

EVP_PKEY* ClavePrivada(const Credencial& credencial)
{
    return credencial.Internas().clave.get();
}

X509* CertificadoX509(const Credencial& credencial)
{
    return credencial.Internas().certificado.get();
}

} // namespace signing
