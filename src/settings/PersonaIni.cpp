/*
 * Copies the person keys of one INI section into a Party, choosing company or personal name keys
 * by type.
 */
#include "settings/PersonaIni.h"

namespace settings {

void LeerPersona(
    const ProfileFile& ini, std::string_view seccion, invoice::TipoPersona tipo, bool conMail, invoice::Party& p)
{
    // A missing section or key reads as the empty text, so every field assigned below is
    // overwritten.
    const auto leer = [&](const char* clave) { return ini.LeerTexto(seccion, clave); };
    p.tipo = tipo;
    if (tipo == invoice::TipoPersona::Juridica) {
        p.razonSocial = leer("NOMBRE");
        p.contacto = leer("CONTACTO");
    } else {
        p.nombre = leer("NOMBRE");
        p.apellido1 = leer("APELLIDO1");
        p.apellido2 = leer("APELLIDO2");
    }
    p.direccion = leer("DIRECCION");
    p.cp = leer("CP");
    p.poblacion = leer("POBLACION");
    p.provincia = leer("PROVINCIA");
    p.nif = leer("NIF");
    // Without conMail the party's mail keeps its previous value.
    if (conMail) p.mail = leer("MAIL");
}

} // namespace settings
