/*
 * Expose the producer's name, tax number and responsible declaration from values fixed at build
 * time.
 */
#include "register/Productor.h"

#include "register/DeclaracionResponsable.h"

namespace registro {

std::string_view NombreProductor()
{
    return BRASVEL_PRODUCTOR_NOMBRE;
}

std::string_view NifProductor()
{
    return BRASVEL_PRODUCTOR_NIF;
}

std::string_view DeclaracionResponsable()
{
    return kDeclaracionResponsable;
}

} // namespace registro
