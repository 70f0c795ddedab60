#pragma once
// Concellos.Ini in the settings folder (base::Ubicaciones): the catalogue of public-administration buyers.

#include "invoice/Invoice.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr const char* kConcellosIni = "Concellos.Ini";

// Values of keys 0..CUANTOS of CONCELLOS, empty ones passed over, in key order.
std::vector<std::string> ListarConcellos(const std::filesystem::path& carpeta);
// The six unit keys of an entry's section (missing keys read empty).
invoice::UnidadesAdmon LeerUnidades(const std::filesystem::path& carpeta, std::string_view concello);
// The buyer keys of an entry's section: NOMBRE (as razonSocial), DIRECCION, CP, POBLACION, NIF and, when
// present, PROVINCIA; the province is "A CORUÑA" for entries without that key.
invoice::Party LeerCompradorConcello(const std::filesystem::path& carpeta, std::string_view concello);
// Upper-cased, the accented letters and ñ of Spanish and Galician included ("diputación" -> "DIPUTACIÓN");
// everything else as typed.
std::string Mayusculas(std::string_view texto);
// Saves the six unit keys under the name, blanks around it dropped and upper-cased; appends a new entry when
// no listed entry has that name in any case. A name of blanks only saves nothing and returns true.
bool GuardarConcello(const std::filesystem::path& carpeta, std::string_view nombre,
    const invoice::UnidadesAdmon& unidades, std::string& error);

} // namespace settings
