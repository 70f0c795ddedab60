#pragma once
// The sending queue's store kept in memory, and a clock whose waits pass at once, for tests of the sending.

#include "agency/Cola.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace prueba {

class AlmacenMemoria final : public agencia::AlmacenEnvios
{
public:
    struct Fila
    {
        std::int64_t id = 0;
        std::string xml;
        std::optional<agencia::Anotacion> respuesta;
    };

    void Anadir(std::string xml)
    {
        m_filas.push_back({static_cast<std::int64_t>(m_filas.size()) + 1, std::move(xml), std::nullopt});
    }
    const std::vector<Fila>& Filas() const
    {
        return m_filas;
    }
    agencia::EstadoCola& Cola()
    {
        return m_cola;
    }
    // The next Guardar fails as a full disk would.
    bool fallarAlGuardar = false;

    std::vector<agencia::RegistroEnCola> Pendientes(std::size_t maximo) override
    {
        std::vector<agencia::RegistroEnCola> r;
        for (const Fila& f : m_filas)
            if (!f.respuesta && r.size() < maximo) r.push_back({f.id, f.xml});
        return r;
    }
    std::size_t ContarPendientes() override
    {
        std::size_t n = 0;
        for (const Fila& f : m_filas)
            n += !f.respuesta;
        return n;
    }
    agencia::EstadoCola LeerCola() override
    {
        return m_cola;
    }
    void Guardar(const std::vector<agencia::Anotacion>& respuestas, const agencia::EstadoCola& cola) override
    {
        if (fallarAlGuardar) throw std::runtime_error("No se puede escribir en el registro: disco lleno.");
        for (const agencia::Anotacion& a : respuestas)
            m_filas.at(static_cast<std::size_t>(a.id - 1)).respuesta = a;
        m_cola = cola;
    }

private:
    std::vector<Fila> m_filas;
    agencia::EstadoCola m_cola;
};

// Starts at a fixed moment; a wait moves it to the end of the wait at once and is written down.
class RelojFalso final : public agencia::Reloj
{
public:
    agencia::Instante ahora = agencia::Instante(std::chrono::seconds(1'742'032'800)); // 15/03/2025 10:00 UTC
    std::vector<agencia::Instante> esperas;

    agencia::Instante Ahora() override
    {
        return ahora;
    }
    bool EsperarHasta(agencia::Instante hasta) override
    {
        esperas.push_back(hasta);
        if (hasta > ahora) ahora = hasta;
        return true;
    }
};

} // namespace prueba
