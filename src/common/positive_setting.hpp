#pragma once
// A tuning key of CONFIG.INI that holds a count or a limit.
#include <string>

#include "base/config.hpp"

namespace vbi {

// The whole number above zero set under the key, or the fallback when the key
// is absent, empty, not such a number or out of range.
long long configuracaoPositiva(const ServerConfig& config, const std::string& chave, long long padrao);

}  // namespace vbi
