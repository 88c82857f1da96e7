#pragma once
// How long an analyst's catalogue query may run when the server runs it for
// a screen (the query editor's test, a widget's data): "TempoLimiteTesteSQL"
// in CONFIG.INI, in seconds.
#include "base/config.hpp"

namespace vbi {

int tempoLimiteConsulta(const ServerConfig& config);

}  // namespace vbi
