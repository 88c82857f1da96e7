#pragma once
// The standbys analysts' reads may go to, as CONFIG.INI names them:
// "EnderecoServidorLeitura" (host:port/database, comma-separated) and
// "AtrasoMaximoLeitura" (seconds of replay lag a standby may trail by, 30 by
// default).
#include <chrono>
#include <vector>

#include "base/config.hpp"

namespace vbi {

// Each standby with the analysts' login (UsuarioConsultas) when one is set,
// else the server's own; empty when no standby is named.
std::vector<db::ConnectionSettings> standbysConfiguradas(const ServerConfig& config);
std::chrono::seconds atrasoMaximoLeitura(const ServerConfig& config);

}  // namespace vbi
