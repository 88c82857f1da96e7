/*
 * Reads a configuration key as a whole number above zero, and uses the fallback otherwise.
 */
#include "common/positive_setting.hpp"

#include <charconv>

namespace vbi {

long long configuracaoPositiva(const ServerConfig& config, const std::string& chave, long long padrao) {
    const std::string texto = config.setting(chave);
    long long valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // from_chars takes no "+" sign, no blanks and no trailing text, and it reports overflow, so
    // "12abc", " 5" and "0" all give the fallback.
    const bool inteiro = !texto.empty() && erro == std::errc() && fim == texto.data() + texto.size();
    return inteiro && valor > 0 ? valor : padrao;
}

}  // namespace vbi
