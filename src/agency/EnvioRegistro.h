#pragma once
// The sending queue on the register of issued invoices: what the queue needs from a store, answered by the
// register, so that the command line's `send` and the window's background sending use the same rows.

#include "agency/Cola.h"
#include "agency/Conexion.h"
#include "register/Emitidas.h"

namespace agencia {

class AlmacenRegistro final : public AlmacenEnvios
{
public:
    // `registro` must outlive the adapter.
    explicit AlmacenRegistro(registro::RegistroFacturas& registro);

    std::vector<RegistroEnCola> Pendientes(std::size_t maximo) override;
    std::size_t ContarPendientes() override;
    EstadoCola LeerCola() override;
    void Guardar(const std::vector<Anotacion>& respuestas, const EstadoCola& cola) override;

private:
    registro::RegistroFacturas& m_registro;
};

// Who issues the register's invoices, as the message's header names them.
Obligado ObligadoDeRegistro(registro::RegistroFacturas& registro);
// The agency's environment the register was made for.
EntornoAgencia EntornoDeRegistro(const registro::RegistroFacturas& registro);

} // namespace agencia
