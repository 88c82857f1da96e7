#pragma once
// Comparing secrets (tokens, passwords) without telling how much of a guess
// was right by the time the comparison takes.
#include <string_view>

namespace vbi {

// True when both are equal and not empty. The time taken depends only on the
// lengths, never on where the first difference lies.
inline bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace vbi
