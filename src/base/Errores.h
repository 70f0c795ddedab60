#pragma once
// How the core reports failures. A function that can fail returns bool, std::optional or a result that says
// so, and puts one complete Spanish sentence for the user in `std::string& error`. A failed file operation
// names the file and says in Spanish what failed, never in the system's own (English) words. Exceptions are
// kept for ErrorConversion alone, caught where the message is shown.

#include <filesystem>
#include <stdexcept>
#include <string>

namespace base {

// A text that should be a number or a date is not one: the Spanish conversion message.
class ErrorConversion : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Not a system error number: the path names a FIFO, a device or a socket where a file is to be read.
inline constexpr int kNoEsFichero = -1;

// What failed, in Spanish, for a system error number (errno): "permiso denegado", "no queda espacio en el
// disco", ...; a number without a text of its own gives "error del sistema N".
std::string MotivoError(int codigo);
// "No se puede leer 'F.ini': no existe".
std::string NoSePuedeLeer(const std::filesystem::path& ruta, int codigo);
// "No se puede escribir 'x/y.XML': no existe la carpeta" (the file itself need not exist to be written).
std::string NoSePuedeEscribir(const std::filesystem::path& ruta, int codigo);

} // namespace base
