/*
 * Builds header values for outgoing mail. Line breaks become spaces, non-ASCII text becomes RFC
 * 2047 Base64 encoded words, and display names are quoted, ready for the From, To and Subject
 * lines.
 */
#include "notifications/mail_headers.hpp"

#include <ctime>

#include "base/base64.hpp"

namespace vbi::notifications {
namespace {

// 45 bytes encode to 60 Base64 characters; with the 12 of "=?UTF-8?B?" and "?=" that makes 72 in
// all.
constexpr size_t kMaxEncodedChunk = 45;  // bytes before Base64: keeps each encoded word under 75 characters

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string semQuebras(std::string_view value) {
    std::string out(value);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

std::string enderecoEnvelope(std::string_view endereco) {
    std::string out = "<";
    out += semQuebras(endereco);
    out += '>';
    return out;
}

std::string cabecalhoCodificado(std::string_view value) {
    const std::string clean = semQuebras(value);
    if (isAscii(clean)) return clean;
    std::string out;
    std::string_view rest = clean;
    while (!rest.empty()) {
        // The cut starts at up to 45 bytes and backs up while it points at a continuation byte
        // (bits 10xxxxxx), so each chunk ends before a character's first byte.
        size_t cut = std::min(kMaxEncodedChunk, rest.size());
        while (cut < rest.size() && cut > 0 && isContinuationByte(rest[cut])) --cut;  // whole characters only
        if (!out.empty()) out += ' ';
        out += "=?UTF-8?B?";
        out += base64(rest.substr(0, cut));
        out += "?=";
        rest.remove_prefix(cut);
    }
    return out;
}

std::string enderecoComNome(std::string_view nome, std::string_view endereco) {
    const std::string address = enderecoEnvelope(endereco);
    if (nome.empty()) return address;
    const std::string clean = semQuebras(nome);
    if (!isAscii(clean)) return cabecalhoCodificado(clean) + " " + address;
    std::string quoted = "\"";
    for (char c : clean) {
        // Quotes and backslashes are escaped inside the quoted name: Vendas "BI" becomes "Vendas
        // \"BI\"".
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\" " + address;
}

std::string dataCabecalho() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    // The 64-byte buffer holds the formatted date; %z gives the local offset from UTC.
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S %z", &local);
    return text;
}

}  // namespace vbi::notifications
