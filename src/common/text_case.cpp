/*
 * Uppercases a copy of the text byte by byte with std::toupper.
 */
#include "common/text_case.hpp"

#include <cctype>

namespace vbi {

std::string maiusculas(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace vbi
