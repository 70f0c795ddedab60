/*
 * Turns system error numbers, and the program's own kNoEsFichero, into short Spanish reasons. It
 * also builds the read and write sentences that name the file, so a failure never reaches the user
 * in the system's own words. NoSePuedeLeer and NoSePuedeEscribir both pass the path through Ruta
 * and the number through MotivoError.
 */
#include "base/Errores.h"

#include <cerrno>

namespace base {

namespace {

// The path is taken as UTF-8 bytes rather than through path::string(), so a name with accents
// reaches the message in UTF-8 whatever narrow encoding the system uses.
std::string Ruta(const std::filesystem::path& ruta)
{
    const std::u8string texto = ruta.u8string();
    return std::string(texto.begin(), texto.end());
}

} // namespace

std::string MotivoError(int codigo)
{
    switch (codigo) {
    case kNoEsFichero:
        return "no es un fichero";
    case ENOENT:
        return "no existe";
    case ENOTDIR:
        return "una parte de la ruta no es una carpeta";
    case EISDIR:
        return "es una carpeta";
    case EACCES:
    case EPERM:
        return "permiso denegado";
    case EROFS:
        return "el disco es de solo lectura";
    case ENOSPC:
        return "no queda espacio en el disco";
#ifdef EDQUOT
    case EDQUOT:
        return "se ha superado la cuota de disco";
#endif
    case EFBIG:
        return "el fichero es demasiado grande";
    case ENAMETOOLONG:
        return "el nombre es demasiado largo";
    case ELOOP:
        return "hay demasiados enlaces simbólicos";
    case EIO:
        return "error de lectura o escritura en el disco";
    case EMFILE:
    case ENFILE:
        return "hay demasiados ficheros abiertos";
    case EBUSY:
    case ETXTBSY:
        return "el fichero está en uso";
    case ENXIO:
    case ENODEV:
        return "el dispositivo no está disponible";
    case EPIPE:
        return "el otro extremo se ha cerrado";
    case ENOMEM:
        return "no hay memoria suficiente";
    case EBADF:
        return "no está abierto";
    case EINVAL:
        return "el nombre o la operación no son válidos";
    default:
        // A number with no text of its own is shown as it stands: -5 gives "error del sistema -5".
        return "error del sistema " + std::to_string(codigo);
    }
}

std::string NoSePuedeLeer(const std::filesystem::path& ruta, int codigo)
{
    return "No se puede leer '" + Ruta(ruta) + "': " + MotivoError(codigo);
}

std::string NoSePuedeEscribir(const std::filesystem::path& ruta, int codigo)
{
    // On a write, ENOENT means that a folder on the path is missing, because the write creates the
    // file itself.
    return "No se puede escribir '" + Ruta(ruta)
        + "': " + (codigo == ENOENT ? "no existe la carpeta" : MotivoError(codigo));
}

} // namespace base
