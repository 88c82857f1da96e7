#pragma once
// How long an analyst's catalogue query may run when the server runs it for
// a screen (the query editor's test, a widget's data): "TempoLimiteTesteSQL"
// in CONFIG.INI, in seconds.
#include "base/config.hpp"

namespace vbi {

int tempoLimiteConsulta(const ServerConfig& config);
// How long a dashboard's query may run: "TempoLimiteDashboard", in seconds,
// 600 by default (long BI queries are normal; they run off the user's requests).
int tempoLimiteDashboard(const ServerConfig& config);

}  // namespace vbi
