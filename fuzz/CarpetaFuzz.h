#pragma once
// A folder of its own for the files a fuzzer writes, removed when the fuzzer ends. A run that ends in a finding
// ends without this clean-up; fuzz/run points TMPDIR to a folder of the run that it removes in any case.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class CarpetaFuzz
{
public:
    explicit CarpetaFuzz(const char* nombre)
    {
        std::string plantilla = (std::filesystem::temp_directory_path() / (std::string(nombre) + "-XXXXXX")).string();
        if (!::mkdtemp(plantilla.data())) std::abort();
        m_ruta = plantilla;
    }
    ~CarpetaFuzz()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_ruta, ec);
    }
    CarpetaFuzz(const CarpetaFuzz&) = delete;
    CarpetaFuzz& operator=(const CarpetaFuzz&) = delete;

    const std::filesystem::path& Ruta() const
    {
        return m_ruta;
    }

private:
    std::filesystem::path m_ruta;
};
