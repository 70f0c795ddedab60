/*
 * Reads and writes the MISDATOS and AUTOFIRMA sections of the settings file inside a given folder.
 * Each function opens its own ProfileFile on that path through Abrir, so calls share no state and
 * need no order between them. Writers set their keys and then call Guardar once, handing its
 * result and error text back to the caller. LeerMisDatos always returns the bank account, but
 * fills the person only when PERSONA names a type.
 */
#include "settings/Registro.h"

#include "settings/PersonaIni.h"
#include "settings/ProfileFile.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace settings {

namespace {

constexpr const char* kMisDatos = "MISDATOS";
constexpr const char* kAutoFirma = "AUTOFIRMA";
constexpr const char* kCertificado = "CERTIFICADO";

// Every function below goes through here, so all of them reach the same file, carpeta joined with
// kRegistroIni.
ProfileFile Abrir(const std::filesystem::path& carpeta)
{
    return ProfileFile(carpeta / kRegistroIni);
}

} // namespace

bool ExisteRegistro(const std::filesystem::path& carpeta)
{
    std::error_code ec;
    // The error_code overload returns false instead of throwing when the folder is missing or
    // cannot be inspected.
    return std::filesystem::is_regular_file(carpeta / kRegistroIni, ec);
}

MisDatos LeerMisDatos(const std::filesystem::path& carpeta)
{
    const ProfileFile ini = Abrir(carpeta);
    const auto leer = [&](const char* clave) { return ini.LeerTexto(kMisDatos, clave); };
    MisDatos datos;
    datos.banco.entidad = leer("ENTIDAD");
    datos.banco.oficina = leer("OFICINA");
    datos.banco.dc = leer("DC");
    datos.banco.cuenta = leer("CUENTA");
    datos.banco.iban = leer("IBAN");
    const std::string persona = leer("PERSONA");
    // Only the first character counts, and only as a capital.
    if (persona.empty() || (persona[0] != 'J' && persona[0] != 'F')) return datos;
    // Example: PERSONA "Juridica" gives Juridica; "F" gives Fisica; "fisica" or "X" returned
    // earlier with no type and an empty emisor.
    datos.tipo = persona[0] == 'J' ? invoice::TipoPersona::Juridica : invoice::TipoPersona::Fisica;
    // The person's keys are read only once the type is known, because the type decides which keys
    // belong to it.
    LeerPersona(ini, kMisDatos, *datos.tipo, true, datos.emisor);
    return datos;
}

bool GuardarMisDatos(const std::filesystem::path& carpeta, const invoice::BankAccount& banco,
    const invoice::Party& emisor, std::string& error)
{
    const bool fisica = emisor.tipo == invoice::TipoPersona::Fisica;
    // Keys are written in this vector's order. NOMBRE carries the company name for a legal person
    // and the first name for a natural one.
    std::vector<std::pair<const char*, std::string>> claves {
        {"ENTIDAD", banco.entidad},
        {"OFICINA", banco.oficina},
        {"DC", banco.dc},
        {"CUENTA", banco.cuenta},
        {"IBAN", banco.iban},
        {"PERSONA", fisica ? "F" : "J"},
        {"NOMBRE", fisica ? emisor.nombre : emisor.razonSocial},
    };
    // Example: a file saved as "F" and then saved as "J" still holds the old APELLIDO1 and
    // APELLIDO2, because a legal person never writes them.
    if (fisica) {
        claves.emplace_back("APELLIDO1", emisor.apellido1);
        claves.emplace_back("APELLIDO2", emisor.apellido2);
    }
    claves.emplace_back("DIRECCION", emisor.direccion);
    claves.emplace_back("CP", emisor.cp);
    claves.emplace_back("POBLACION", emisor.poblacion);
    claves.emplace_back("PROVINCIA", emisor.provincia);
    claves.emplace_back("NIF", emisor.nif);
    // A natural person has no contact person; the key is still written, empty.
    claves.emplace_back("CONTACTO", fisica ? std::string() : emisor.contacto);
    claves.emplace_back("MAIL", emisor.mail);

    ProfileFile ini = Abrir(carpeta);
    // All keys are set on the one in-memory file before the single Guardar below.
    for (const auto& [clave, valor] : claves)
        ini.Escribir(kMisDatos, clave, valor);
    return ini.Guardar(error);
}

AutoFirmaSettings LeerAutoFirma(const std::filesystem::path& carpeta)
{
    const ProfileFile ini = Abrir(carpeta);
    return {ini.LeerTexto(kAutoFirma, "RUTAPROGRAMA"), ini.LeerTexto(kAutoFirma, "PROGRAMA"),
        ini.LeerTexto(kAutoFirma, "COMANDO"), ini.LeerTexto(kAutoFirma, "FIRMA")};
}

std::string LeerCertificado(const std::filesystem::path& carpeta)
{
    return Abrir(carpeta).LeerTexto(kAutoFirma, kCertificado);
}

bool GuardarCertificado(const std::filesystem::path& carpeta, const std::string& ruta, std::string& error)
{
    ProfileFile ini = Abrir(carpeta);
    ini.Escribir(kAutoFirma, kCertificado, ruta);
    return ini.Guardar(error);
}

bool GuardarAutoFirma(const std::filesystem::path& carpeta, const AutoFirmaSettings& valores, std::string& error)
{
    ProfileFile ini = Abrir(carpeta);
    ini.Escribir(kAutoFirma, "RUTAPROGRAMA", valores.rutaPrograma);
    ini.Escribir(kAutoFirma, "PROGRAMA", valores.programa);
    ini.Escribir(kAutoFirma, "COMANDO", valores.comando);
    ini.Escribir(kAutoFirma, "FIRMA", valores.firma);
    return ini.Guardar(error);
}

int LeerEsperaFirmador(const std::filesystem::path& carpeta, int porDefecto)
{
    // 86400 seconds, the upper bound of the wait.
    constexpr long long kUnDia = 24 * 60 * 60;
    const long long segundos = Abrir(carpeta).LeerEntero(kAutoFirma, "ESPERA", 0);
    // A missing key reads as the default 0, so missing, zero and negative values all give
    // porDefecto.
    if (segundos <= 0) return porDefecto;
    // Example: ESPERA=100000 gives 86400; ESPERA=30 gives 30. After the clamp the value always
    // fits in an int.
    return static_cast<int>(std::min(segundos, kUnDia));
}

bool GuardarEsperaFirmador(const std::filesystem::path& carpeta, int segundos, std::string& error)
{
    ProfileFile ini = Abrir(carpeta);
    // Any int is stored as typed, including 0 or negatives, which LeerEsperaFirmador then reads
    // back as porDefecto.
    ini.Escribir(kAutoFirma, "ESPERA", std::to_string(segundos));
    return ini.Guardar(error);
}

} // namespace settings
