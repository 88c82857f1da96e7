#pragma once
// Small text helpers every layer uses.
#include <string>
#include <string_view>

namespace vbi {

// The UTF-8 text in plain ASCII: accented Latin letters become their base
// letters ("á" -> "a", "Ç" -> "C"); any other character outside ASCII, and any
// byte that is not valid UTF-8, becomes "?".
std::string removeAcentos(std::string_view texto);

// At most `caracteres` UTF-8 characters of the text, never cut inside one
// (for columns whose width counts characters).
std::string cortaTexto(std::string_view texto, size_t caracteres);

// The text without blanks (space, tab, CR, LF) at either end.
std::string_view aparado(std::string_view texto);
// A login or password as it is compared: control characters and blanks cut
// from both ends, and every space inside removed.
std::string semBrancos(std::string_view texto);
// True when the text is empty or only blanks.
inline bool emBranco(std::string_view texto) { return aparado(texto).empty(); }

}  // namespace vbi
