#pragma once
// How much one user may mail a dashboard from the company's address: at most
// "EnviosPorHora" sends in any hour (default 20) and "DestinatariosPorEnvio"
// recipients a send (default 50). The sends are counted in the database
// (COMPARTILHA_ENVIO), so the limit holds across restarts and every process
// sharing the database.
#include <optional>
#include <string>

#include "base/config.hpp"
#include "database/database.hpp"

namespace vbi::dashboard {

struct LimitesCompartilhamento {
    static constexpr long long kEnviosPorHoraPadrao = 20;
    static constexpr long long kDestinatariosPorEnvioPadrao = 50;
    long long enviosPorHora = kEnviosPorHoraPadrao;
    long long destinatariosPorEnvio = kDestinatariosPorEnvioPadrao;
};

LimitesCompartilhamento leLimitesCompartilhamento(const ServerConfig& config);

// What the user reads when a send would pass the recipients a send may have.
std::string textoLimiteDestinatarios(const LimitesCompartilhamento& limites);

// Counts a send of the user now, unless the last hour already holds as many
// as the limit allows: then nothing is counted and the answer is the text the
// user reads. Two sends of the same user at the same moment, in any process,
// are counted one after the other.
std::optional<std::string> registraEnvio(db::Database& db, const std::string& usuario, const LimitesCompartilhamento& limites);

}  // namespace vbi::dashboard
