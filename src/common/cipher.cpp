/*
 * Turns text into hexadecimal pairs and back with a chained, keyed cipher. cifraComInicio writes
 * the start value, then mixes each code point with the previous output and the next key byte.
 * decifra undoes that chain pair by pair, and criptografa picks the direction by mode and draws
 * the random start. Both directions walk the key from its first character, so a text deciphers
 * only with the key that enciphered it.
 */
#include "common/cipher.hpp"

#include <optional>
#include <random>
#include <vector>

namespace vbi {
namespace {

// UTF-8 to code points; text that is not valid UTF-8 is taken byte by byte.
std::vector<unsigned> codePoints(std::string_view text) {
    std::vector<unsigned> out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Counts the continuation bytes after the lead: 0 for ASCII, 1 to 3 for the longer forms,
        // and -1 for a stray continuation byte or an invalid lead.
        int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        bool valid = extra >= 0 && i + extra < text.size();
        unsigned code = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        for (int j = 1; valid && j <= extra; ++j) {
            const auto next = static_cast<unsigned char>(text[i + j]);
            valid = (next & 0xC0) == 0x80;
            // For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            // One bad sequence anywhere turns the whole text into bytes, discarding the code
            // points already read.
            out.clear();
            for (const char c : text) out.push_back(static_cast<unsigned char>(c));
            return out;
        }
        out.push_back(code);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

void appendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void appendHex(std::string& out, unsigned value) {
    constexpr const char* kDigits = "0123456789ABCDEF";
    out += kDigits[(value >> 4) & 0xF];
    out += kDigits[value & 0xF];
}

// One or two hexadecimal digits; nullopt for anything else (including none).
std::optional<unsigned> hexValue(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        const int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (d < 0) return std::nullopt;
        value = value * 16 + static_cast<unsigned>(d);
    }
    return value;
}

// The key position advances before each character and wraps to the first
// character after the last.
class KeyWalk {
public:
    explicit KeyWalk(std::string_view key) : key_(key.empty() ? kChaveCriptografiaPadrao : key) {}
    unsigned next() {
        // The first call returns key_[0], and after the last character the next call returns
        // key_[0] again.
        position_ = position_ >= key_.size() ? 1 : position_ + 1;
        return static_cast<unsigned char>(key_[position_ - 1]);
    }

private:
    std::string_view key_;
    size_t position_ = 0;
};

std::string decifra(std::string_view texto, std::string_view chave) {
    const std::optional<unsigned> start = hexValue(texto.substr(0, 2));
    if (!start) return "-1";
    unsigned s = *start;
    KeyWalk key(chave);
    std::string out;
    size_t pos = 2;  // zero-based: the third digit
    do {
        const std::optional<unsigned> v = hexValue(pos < texto.size() ? texto.substr(pos, 2) : std::string_view());
        if (!v) return "-1";
        const unsigned t = *v ^ key.next();
        // XOR with the same key byte restores (s + code) % 255; subtracting s, and adding 255 back
        // when it wrapped, gives the code. For example, pair 0x30 after start 0x10 with key byte
        // 0x41 is 0x71 - 16 = 97.
        appendUtf8(out, s < t ? t - s : t + 255 - s);
        s = *v;
        pos += 2;
    } while (pos + 1 < texto.size());
    return out;
}

}  // namespace

std::string cifraComInicio(std::string_view texto, unsigned char inicio, std::string_view chave) {
    unsigned s = inicio;
    KeyWalk key(chave);
    std::string out;
    appendHex(out, s);
    for (const unsigned code : codePoints(texto)) {
        // For example, start 16, "a" (97) and key byte 0x41 give 113 = 0x71, then XOR 0x41 = 0x30,
        // so the output is "1030"; each pair depends on all the pairs before it.
        s = ((s + code) % 255) ^ key.next();
        appendHex(out, s);
    }
    return out;
}

std::string criptografa(std::string_view modo, std::string_view texto, std::string_view chave) {
    if (texto.empty()) return {};
    if (modo == "C") {
        thread_local std::mt19937 generator{std::random_device{}()};
        return cifraComInicio(texto, static_cast<unsigned char>(std::uniform_int_distribution<int>(0, 255)(generator)), chave);
    }
    if (modo == "D") return decifra(texto, chave);
    return {};
}

}  // namespace vbi
