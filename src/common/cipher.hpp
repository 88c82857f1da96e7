#pragma once
// The reversible text cipher of the users' stored passwords. The enciphered
// form is hexadecimal pairs: a random start value, then one pair per
// character. Characters are Latin-1 code points read from and written as UTF-8.
#include <string>
#include <string_view>

namespace vbi {

// Key used when CONFIG.INI has no "ChaveCriptografia": 94 characters of
// upper-case letters, digits and one blank. Installations whose passwords were
// enciphered with another key set that key in CONFIG.INI.
inline constexpr std::string_view kChaveCriptografiaPadrao =
    "SWS743HBWNUHDADGNW6CREIA90EVHOHAM0N8H6BDZ SVQ9KAGA5EUFZF1MI81CQ30P0Y7XQ4X5WEFG83L3OFFSFJLMVGEG";

// Mode "C" enciphers with a random start value, "D" deciphers. Another mode or
// an empty text gives ""; a text that cannot be deciphered gives "-1".
std::string criptografa(std::string_view modo, std::string_view texto,
                        std::string_view chave = kChaveCriptografiaPadrao);

// Enciphers with a given start value (0 to 255), so that output can be reproduced.
std::string cifraComInicio(std::string_view texto, unsigned char inicio,
                           std::string_view chave = kChaveCriptografiaPadrao);

}  // namespace vbi
