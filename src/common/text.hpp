#pragma once
// Text helpers shared by the screens.
#include <string>
#include <string_view>

namespace vbi {

// The UTF-8 text in plain ASCII: accented Latin letters become their base
// letters ("á" -> "a", "Ç" -> "C"); any other character outside ASCII, and any
// byte that is not valid UTF-8, becomes "?".
std::string removeAcentos(std::string_view texto);

}  // namespace vbi
