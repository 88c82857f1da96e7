/*
 * Encodes bytes as base64 in either alphabet through one shared encoder, and decodes standard
 * base64 text back into bytes. The encoder packs each three bytes into a 24-bit number and writes
 * it as four 6-bit letters. The decoder reverses this with a running bit accumulator.
 */
#include "base/base64.hpp"

namespace vbi {
namespace {

std::string encode(std::string_view bytes, const char (&alphabet)[65], bool pad) {
    std::string out;
    // Four letters for each started group of three bytes: 5 bytes reserve (5 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // The test i + 2 < size takes only whole triples; the one or two bytes left over are handled
    // after the loop.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += {alphabet[n >> 18], alphabet[(n >> 12) & 63], alphabet[(n >> 6) & 63], alphabet[n & 63]};
    }
    const size_t rest = bytes.size() - i;
    if (rest == 0) return out;
    // Missing low bytes count as zero: one leftover byte yields two letters, two leftover bytes
    // yield three.
    unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += {alphabet[n >> 18], alphabet[(n >> 12) & 63]};
    if (rest == 2) out += alphabet[(n >> 6) & 63];
    // Padding fills the tail out to four characters: one leftover byte adds "==", two add "=".
    if (pad) out.append(3 - rest, '=');
    return out;
}

}  // namespace

std::string base64(std::string_view bytes) {
    return encode(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", true);
}

std::string base64Url(std::string_view bytes) {
    return encode(bytes, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", false);
}

std::optional<std::string> bytesDeBase64(std::string_view texto) {
    while (!texto.empty() && texto.back() == '=') texto.remove_suffix(1);
    // Once the padding is cut, a length of 4k+1 leaves one letter holding 6 bits, which cannot
    // complete a byte.
    if (texto.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(texto.size() * 3 / 4);
    unsigned acumulado = 0;
    int bits = 0;
    for (const char c : texto) {
        unsigned v = 0;
        if (c >= 'A' && c <= 'Z') v = static_cast<unsigned>(c - 'A');
        else if (c >= 'a' && c <= 'z') v = static_cast<unsigned>(c - 'a' + 26);
        else if (c >= '0' && c <= '9') v = static_cast<unsigned>(c - '0' + 52);
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else return std::nullopt;
        // Only 24 bits are kept, so the accumulator cannot overflow; a byte is taken from the top
        // as soon as 8 bits wait. For "TQ" (19, 16) the second letter makes 12 bits, (acc >> 4) &
        // 0xFF gives 0x4D, and the 4 bits left are never read.
        acumulado = (acumulado << 6 | v) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acumulado >> bits) & 0xFF);
        }
    }
    return out;
}

}  // namespace vbi
