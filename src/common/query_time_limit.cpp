/*
 * Reads two query time limits in seconds; each falls back to its default when the key is not a
 * number or not above zero.
 */
#include "common/query_time_limit.hpp"

#include "database/test_run.hpp"

namespace vbi {

int tempoLimiteConsulta(const ServerConfig& config) {
    try {
        // stoi skips leading blanks and stops at the first non-digit, so "45s" gives 45; text with
        // no leading number throws and takes the fallback.
        const int segundos = std::stoi(config.setting("TempoLimiteTesteSQL", "30"));
        return segundos > 0 ? segundos : db::LimitesTeste::kTempoLimitePadrao;
    } catch (const std::exception&) {
        return db::LimitesTeste::kTempoLimitePadrao;
    }
}

}  // namespace vbi

namespace vbi {

int tempoLimiteDashboard(const ServerConfig& config) {
    constexpr int kPadrao = 600;
    try {
        const int segundos = std::stoi(config.setting("TempoLimiteDashboard", std::to_string(kPadrao)));
        return segundos > 0 ? segundos : kPadrao;
    } catch (const std::exception&) {
        return kPadrao;
    }
}

}  // namespace vbi
