/*
 * Decodes UTF-8 one sequence at a time and writes each code point as one byte. ASCII and
 * U+00A0..U+00FF keep their value, characters listed in kFaixa80 take the byte at their place
 * there, and anything else becomes "?".
 */
#include "base/windows_1252.hpp"

#include <array>

namespace vbi {

namespace {

// The characters of 0x80..0x9F, where the code page differs from Latin-1
// (0 marks the five bytes it leaves unassigned).
constexpr std::array<char32_t, 32> kFaixa80 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char byteDe(char32_t c) {
    // The zeros in kFaixa80 never match, since every code point below 0x80 has already returned;
    // code points 0x80..0x9F find no entry and give "?".
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (size_t i = 0; i < kFaixa80.size(); ++i)
        if (kFaixa80[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string paraWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // A lead of 110xxxxx takes one continuation byte, 1110xxxx two and 11110xxx three; a stray
        // continuation byte or F8..FF gives -1.
        const int seguintes = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        // A sequence that would run past the end gives "?" for its lead, and each continuation
        // byte after it then gives its own "?".
        if (seguintes < 0 || i + static_cast<size_t>(seguintes) >= utf8.size()) {
            out += '?';
            ++i;
            continue;
        }
        // 0x3F >> seguintes keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or
        // three continuation bytes.
        char32_t c = seguintes == 0 ? b : (b & (0x3F >> seguintes));
        bool valido = true;
        for (int k = 1; k <= seguintes; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80) valido = false;
            c = (c << 6) | (cont & 0x3F);
        }
        if (!valido) {
            out += '?';
            ++i;
            continue;
        }
        out += byteDe(c);
        i += static_cast<size_t>(seguintes) + 1;
    }
    return out;
}

}  // namespace vbi
