#pragma once
// How long dashboards' rows are kept and how much memory they may take:
// "CacheConsultasSegundos" (30 by default; 0 turns the cache off) and
// "CacheConsultasMB" (256 by default) in CONFIG.INI.
#include "base/config.hpp"
#include "database/shared_reads.hpp"

namespace vbi {

db::PoliticaLeitura politicaLeitura(const ServerConfig& config, db::UsoCache uso);

}  // namespace vbi
