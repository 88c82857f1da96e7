/*
 * Upper-cases UTF-8 byte by byte: ASCII letters and the second byte of two-byte letters led by C3
 * move down by 0x20, so "ç" (C3 A7) becomes "Ç" (C3 87).
 */
#include "base/text_case.hpp"

namespace vbi {

std::string maiusculas(std::string_view text) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00E0..U+00FE (but U+00F7, the division sign) are C3 A0..C3 BE.
            const auto next = static_cast<unsigned char>(out[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) out[i + 1] = static_cast<char>(next - 0x20);
            // Skips the second byte so it is not read again as a lead.
            ++i;
        }
    }
    return out;
}

}  // namespace vbi
