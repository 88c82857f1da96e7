#pragma once
// Letter case of names, codes, logins and passwords: one rule for the whole
// system, so that what one part upper-cases another finds.
#include <string>
#include <string_view>

namespace vbi {

// Upper case of the ASCII letters and of the Latin-1 letters (à..þ, as Oracle
// folds them) in UTF-8 text; every other byte is kept.
std::string maiusculas(std::string_view text);

}  // namespace vbi
