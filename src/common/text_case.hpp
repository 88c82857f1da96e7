#pragma once
// Letter case of names and codes compared the way the database compares
// unquoted names: ASCII letters only.
#include <string>
#include <string_view>

namespace vbi {

std::string maiusculas(std::string_view text);

}  // namespace vbi
