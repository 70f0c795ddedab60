#pragma once
// INI files read and written with the rules of the Windows private-profile functions: names without
// regard to case or to the blanks around them (space, tab, vertical tab), whether in the file or asked for,
// first section and first key win, blanks and one pair of quotes dropped on reading,
// values cut to 2047 characters, writes in place that keep every other byte, atomic replacement.
// Texts are UTF-8 in memory; the file keeps its own encoding (Windows-1252, UTF-8 or UTF-16LE).

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

class ProfileFile
{
public:
    // No real settings or import file comes near this; reading stops here so memory stays bounded.
    static constexpr std::size_t kMaxBytes = std::size_t {64} << 20;
    static constexpr std::size_t kMaxValor = 2047; // characters

    // Reads the whole file now, through a symbolic link; a missing or unreadable file reads as empty (an
    // unreadable one is never saved over, so what could not be read is not lost). Only a regular file is read:
    // a FIFO or a device could block or never end.
    explicit ProfileFile(std::filesystem::path ruta);
    ~ProfileFile();
    ProfileFile(ProfileFile&&) noexcept;
    ProfileFile& operator=(ProfileFile&&) noexcept;

    bool Existe() const;
    // Why nothing was read, for base::MotivoError: 0 when the file was read, ENOENT when there is none, EISDIR
    // for a folder, base::kNoEsFichero for a FIFO or a device, or the error of a file that could not be read.
    int ErrorLectura() const;
    // The file was larger than kMaxBytes and only its beginning was read; such a file is never saved.
    bool Truncado() const;

    // Missing file, section or key give nullopt; `k=` gives the empty text.
    std::optional<std::string> Leer(std::string_view seccion, std::string_view clave) const;
    std::string LeerTexto(std::string_view seccion, std::string_view clave, std::string_view defecto = {}) const;
    // The profile whole-number reading: trim, quotes, leading digits with a sign ("12abc" -> 12, "abc" -> 0);
    // a number too large for the type gives its largest value instead of overflowing.
    long long LeerEntero(std::string_view seccion, std::string_view clave, long long defecto = 0) const;
    bool ExisteSeccion(std::string_view seccion) const;
    // Names of the keys of the (first) section, first copies only, in file order.
    std::vector<std::string> Claves(std::string_view seccion) const;
    // Every key line of the (first) section in file order, in one pass without an index: the key's name and
    // its value as Leer reads them. Later copies of a name come too; only the first is the one Leer reads,
    // so a caller keeps the first it sees. For reading a big section whole. Values are cut to `maximo` characters
    // instead of kMaxValor, for a reader that takes longer ones and says where it cuts them.
    void RecorrerClaves(std::string_view seccion,
        const std::function<void(std::string_view clave, std::string_view valor)>& cada,
        std::size_t maximo = kMaxValor) const;

    // Changes the text in memory; Guardar() writes all changes at once. CR and LF become blanks.
    void Escribir(std::string_view seccion, std::string_view clave, std::string_view valor);
    // Replaces the file atomically (base::ArchivoAtomico: its permissions and a symbolic link to it are kept).
    // On failure returns false with the Spanish message in `error` and the file on disk stays as it was.
    bool Guardar(std::string& error);

    const std::filesystem::path& Ruta() const;

private:
    struct Datos;
    std::unique_ptr<Datos> d;
};

} // namespace settings
