/*
 * Builds the Content-Disposition value for a download name. Forbidden characters become '_' and an
 * empty result becomes "arquivo". The name then goes out twice: once quoted after removeAcentos,
 * and once as UTF-8 percent-encoded filename*.
 */
#include "web/download_name.hpp"

#include "base/text.hpp"

namespace vbi::web {

namespace {

// A name never carries a folder or a control character, whatever the title held.
bool proibido(unsigned char c) { return c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == '"'; }

bool naoReservado(unsigned char c) {  // RFC 5987's attr-char
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string contentDisposition(std::string_view nomeArquivo) {
    std::string limpo;
    for (char c : nomeArquivo) limpo += proibido(static_cast<unsigned char>(c)) ? '_' : c;
    // An empty name, or a name that was empty before, would leave both filename forms blank.
    if (limpo.empty()) limpo = "arquivo";

    std::string ascii = removeAcentos(limpo);
    // The quoted form ends at '"', so any '?' left by removeAcentos is replaced here as well.
    for (char& c : ascii)
        if (c == '?') c = '_';
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string codificado;
    // Encodes the cleaned name, not the ASCII one, so accents survive; byte 0xC3 gives "%C3"
    // (0xC3>>4 is C, 0xC3&0xf is 3), and a space gives "%20".
    for (char c : limpo) {
        const auto b = static_cast<unsigned char>(c);
        if (naoReservado(b)) {
            codificado += c;
        } else {
            codificado += '%';
            codificado += kHex[b >> 4];
            codificado += kHex[b & 0xf];
        }
    }
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + codificado;
}

}  // namespace vbi::web
