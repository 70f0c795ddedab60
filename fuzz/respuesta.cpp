// The tax agency's answer read from any bytes, and applied by the sending queue to a message of two records:
// never a crash or a hang, a record is only ever settled by a line that names it, and an answer that settles
// nothing leaves both records pending.

#include "agency/Cola.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Alta(const char* numSerie)
{
    return std::string("<sf:RegistroAlta xmlns:sf=\"https://www2.agenciatributaria.gob.es/static_files/common/"
                       "internet/dep/aplicaciones/es/aeat/tike/cont/ws/SuministroInformacion.xsd\"><sf:IDFactura>"
                       "<sf:IDEmisorFactura>B27000001</sf:IDEmisorFactura><sf:NumSerieFactura>")
        + numSerie
        + "</sf:NumSerieFactura><sf:FechaExpedicionFactura>15-03-2025</sf:FechaExpedicionFactura></sf:IDFactura>"
          "</sf:RegistroAlta>";
}

class Almacen final : public agencia::AlmacenEnvios
{
public:
    std::vector<agencia::RegistroEnCola> registros {{1, Alta("F-1")}, {2, Alta("F-2")}};
    std::vector<agencia::Anotacion> anotadas;
    agencia::EstadoCola cola;

    std::vector<agencia::RegistroEnCola> Pendientes(std::size_t) override
    {
        std::vector<agencia::RegistroEnCola> r;
        for (const auto& x : registros)
            if (!Anotado(x.id)) r.push_back(x);
        return r;
    }
    std::size_t ContarPendientes() override
    {
        return Pendientes(1000).size();
    }
    agencia::EstadoCola LeerCola() override
    {
        return cola;
    }
    void Guardar(const std::vector<agencia::Anotacion>& respuestas, const agencia::EstadoCola& c) override
    {
        for (const auto& a : respuestas) {
            if (Anotado(a.id)) std::abort(); // a record answered twice
            anotadas.push_back(a);
        }
        cola = c;
    }
    bool Anotado(std::int64_t id) const
    {
        for (const auto& a : anotadas)
            if (a.id == id) return true;
        return false;
    }
};

class Respondedor final : public agencia::Transporte
{
public:
    std::string cuerpo;
    int veces = 0;
    agencia::Intercambio Enviar(const std::string&) override
    {
        ++veces;
        return {true, 200, cuerpo, {}, false};
    }
};

class Reloj final : public agencia::Reloj
{
public:
    agencia::Instante Ahora() override
    {
        return agencia::Instante(std::chrono::seconds(1'742'032'800));
    }
    bool EsperarHasta(agencia::Instante) override
    {
        return false; // a second message would wait: the round ends there
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t tamano)
{
    const std::string texto(reinterpret_cast<const char*>(datos), tamano);
    const agencia::Respuesta r = agencia::LeerRespuesta(texto);

    Almacen almacen;
    Respondedor transporte;
    transporte.cuerpo = texto;
    Reloj reloj;
    const agencia::ResultadoEnvio envio
        = agencia::EnviarPendientes(almacen, transporte, reloj, {"Talleres", "B27000001"});
    if (transporte.veces != 1) std::abort();
    if (r.tipo != agencia::Respuesta::Tipo::Respuesta && !almacen.anotadas.empty()) std::abort();
    if (almacen.anotadas.size() > r.lineas.size()) std::abort();
    if (envio.pendientes + almacen.anotadas.size() != 2) std::abort();
    return 0;
}
