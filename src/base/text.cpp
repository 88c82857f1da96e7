/*
 * Converts UTF-8 to ASCII by decoding code points and mapping accented Latin letters to their base
 * letters, cuts text to a count of characters, and trims blanks in two ways. Each function works
 * on raw bytes and tells UTF-8 lead bytes from continuation bytes itself.
 */
#include "base/text.hpp"

namespace vbi {
namespace {

// Base letters of U+00C0..U+00FF and U+0100..U+017F; "?" where there is none.
constexpr std::string_view kLatin1 = "AAAAAA?CEEEEIIIIDNOOOOO?OUUUUY??aaaaaa?ceeeeiiiidnooooo?ouuuuy?y";
constexpr std::string_view kLatinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKk?LlLlLlLlLlNnNnNn???OoOoOo??RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZz?";

char baseLetter(char32_t cp) {
    // The index is the code point minus the table start: U+00E7 gives kLatin1[39], which is 'c'.
    if (cp >= 0xC0 && cp <= 0xFF) return kLatin1[cp - 0xC0];
    if (cp >= 0x100 && cp <= 0x17F) return kLatinExtendedA[cp - 0x100];
    return '?';
}

}  // namespace

std::string removeAcentos(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    size_t i = 0;
    while (i < texto.size()) {
        const auto lead = static_cast<unsigned char>(texto[i]);
        if (lead < 0x80) {
            out += static_cast<char>(lead);
            ++i;
            continue;
        }
        // A lead of F0..F7 expects three continuation bytes, other leads from E0 two, and C2..DF
        // one; 80..C1 give -1.
        const int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
        char32_t cp = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : lead & 0x1F;
        int read = 0;
        // The loop stops at the end of the text or at a byte that is not 10xxxxxx, so a cut-off
        // sequence leaves read below extra.
        while (extra > 0 && read < extra && i + 1 + read < texto.size() &&
               (static_cast<unsigned char>(texto[i + 1 + read]) & 0xC0) == 0x80) {
            cp = (cp << 6) | (static_cast<unsigned char>(texto[i + 1 + read]) & 0x3F);
            ++read;
        }
        // Only the lead byte is consumed, and the bytes after it are read again as characters of
        // their own.
        if (extra < 0 || read < extra) {  // not UTF-8: one "?" for the byte
            out += '?';
            ++i;
            continue;
        }
        // A well-formed character outside both tables, such as "€", becomes one "?".
        out += baseLetter(cp);
        i += 1 + extra;
    }
    return out;
}

std::string cortaTexto(std::string_view texto, size_t caracteres) {
    size_t contados = 0;
    for (size_t i = 0; i < texto.size(); ++i) {
        const bool comecaCaractere = (static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80;
        // Every byte that is not 10xxxxxx starts a character, and text is cut before the start
        // numbered caracteres + 1: "ação" with 2 gives "aç".
        if (comecaCaractere && contados++ == caracteres) return std::string(texto.substr(0, i));
    }
    return std::string(texto);
}

std::string semBrancos(std::string_view texto) {
    size_t inicio = 0;
    size_t fim = texto.size();
    while (inicio < fim && static_cast<unsigned char>(texto[inicio]) <= ' ') ++inicio;
    while (fim > inicio && static_cast<unsigned char>(texto[fim - 1]) <= ' ') --fim;
    // Bytes up to space (control characters too) are trimmed only at the ends; inside, only spaces
    // are dropped, so tabs stay: " a b\t" gives "ab".
    std::string out;
    for (size_t i = inicio; i < fim; ++i)
        if (texto[i] != ' ') out += texto[i];
    return out;
}

std::string_view aparado(std::string_view texto) {
    constexpr std::string_view kBrancos = " \t\r\n";
    const size_t inicio = texto.find_first_not_of(kBrancos);
    if (inicio == std::string_view::npos) return {};
    // A last non-blank must exist once a first one was found, so the length last - first + 1 is at
    // least 1.
    return texto.substr(inicio, texto.find_last_not_of(kBrancos) - inicio + 1);
}

}  // namespace vbi
