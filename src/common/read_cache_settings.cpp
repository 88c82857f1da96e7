/*
 * Builds the read policy for dashboard rows from two keys: zero turns the cache off, and any other
 * invalid value takes the default.
 */
#include "common/read_cache_settings.hpp"

#include <algorithm>
#include <climits>

#include "common/positive_setting.hpp"

namespace vbi {
namespace {

constexpr long long kSegundosPadrao = 30;
constexpr long long kMegabytesPadrao = 256;

// Zero is a value here: it turns the cache off.
long long configuracaoOuZero(const ServerConfig& config, const std::string& chave, long long padrao) {
    // Only the exact text "0" turns the cache off; "00" fails the positive check and gives the
    // default.
    return config.setting(chave) == "0" ? 0 : configuracaoPositiva(config, chave, padrao);
}

}  // namespace

db::PoliticaLeitura politicaLeitura(const ServerConfig& config, db::UsoCache uso) {
    return {.uso = uso,
            .segundosCache = static_cast<int>(std::min<long long>(
                configuracaoOuZero(config, "CacheConsultasSegundos", kSegundosPadrao), INT_MAX)),
            .bytesCache = std::min<long long>(configuracaoOuZero(config, "CacheConsultasMB", kMegabytesPadrao), 1LL << 30) *
                          1024 * 1024};
}

}  // namespace vbi
