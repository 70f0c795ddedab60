#pragma once
// The person keys of a party in an INI section, shared by Registro.Ini and the import file.

#include "invoice/Invoice.h"
#include "settings/ProfileFile.h"

namespace settings {

// NOMBRE as company name and CONTACTO for a legal person; NOMBRE, APELLIDO1 and APELLIDO2 for a natural one;
// then DIRECCION, CP, POBLACION, PROVINCIA, NIF and, when asked, MAIL. Keys of the other type stay untouched.
void LeerPersona(
    const ProfileFile& ini, std::string_view seccion, invoice::TipoPersona tipo, bool conMail, invoice::Party& p);

} // namespace settings
