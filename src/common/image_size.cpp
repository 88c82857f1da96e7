/*
 * Reads the width and height a PNG, JPEG, GIF or WebP declares at fixed header offsets, without
 * decoding the picture, and turns a size over the configured pixel limit into the user's message.
 * tamanhoDeclarado picks the reader by the leading signature. Each reader refuses a header too
 * short for its offsets, and seDeclarado refuses a zero side.
 */
#include "common/image_size.hpp"

#include "common/brazilian_format.hpp"
#include "common/positive_setting.hpp"

namespace vbi {
namespace {

std::uint32_t byte(std::string_view b, size_t i) { return static_cast<unsigned char>(b[i]); }
std::uint32_t bigEndian16(std::string_view b, size_t i) { return byte(b, i) << 8 | byte(b, i + 1); }
std::uint32_t bigEndian32(std::string_view b, size_t i) { return bigEndian16(b, i) << 16 | bigEndian16(b, i + 2); }
std::uint32_t littleEndian16(std::string_view b, size_t i) { return byte(b, i) | byte(b, i + 1) << 8; }
std::uint32_t littleEndian24(std::string_view b, size_t i) { return littleEndian16(b, i) | byte(b, i + 2) << 16; }
std::uint32_t littleEndian32(std::string_view b, size_t i) { return littleEndian24(b, i) | byte(b, i + 3) << 24; }

std::optional<TamanhoImagem> seDeclarado(std::uint32_t largura, std::uint32_t altura) {
    // A zero side gives nothing rather than a size of zero pixels, so such a picture is refused as
    // unreadable.
    if (largura == 0 || altura == 0) return std::nullopt;
    return TamanhoImagem{largura, altura};
}

// The IHDR chunk comes first, right after the signature.
std::optional<TamanhoImagem> tamanhoPng(std::string_view b) {
    // Bytes 12-15 hold the chunk type, 16-19 the width and 20-23 the height, so this needs at
    // least 24 bytes.
    if (b.size() < 24 || b.substr(12, 4) != "IHDR") return std::nullopt;
    return seDeclarado(bigEndian32(b, 16), bigEndian32(b, 20));
}

// Markers up to the first start of frame; the scan data begins after every
// frame header, so reaching it (or the end of the picture) first means none.
std::optional<TamanhoImagem> tamanhoJpeg(std::string_view b) {
    size_t pos = 2;
    while (pos < b.size()) {
        if (byte(b, pos) != 0xFF) return std::nullopt;
        while (pos < b.size() && byte(b, pos) == 0xFF) ++pos;  // fill bytes
        if (pos >= b.size()) return std::nullopt;
        const std::uint32_t marcador = byte(b, pos++);
        // These markers carry no length field, so the scan goes on right after them.
        const bool semComprimento = marcador == 0x01 || (marcador >= 0xD0 && marcador <= 0xD8);
        if (semComprimento) continue;
        if (marcador == 0xD9 || marcador == 0xDA || pos + 2 > b.size()) return std::nullopt;
        const std::uint32_t comprimento = bigEndian16(b, pos);
        if (comprimento < 2) return std::nullopt;
        // C4, C8 and CC lie in the frame-marker range but are not frame headers.
        const bool inicioDeQuadro = marcador >= 0xC0 && marcador <= 0xCF && marcador != 0xC4 && marcador != 0xC8 && marcador != 0xCC;
        if (inicioDeQuadro) {
            if (pos + 7 > b.size()) return std::nullopt;
            // After the two length bytes, a frame header has one precision byte, then the height
            // at pos + 3 and the width at pos + 5.
            return seDeclarado(bigEndian16(b, pos + 5), bigEndian16(b, pos + 3));
        }
        // The length counts its own two bytes, so this step lands on the next marker.
        pos += comprimento;
    }
    return std::nullopt;
}

std::optional<TamanhoImagem> tamanhoGif(std::string_view b) {
    if (b.size() < 10) return std::nullopt;
    return seDeclarado(littleEndian16(b, 6), littleEndian16(b, 8));
}

// The first chunk says the kind: lossy ("VP8 "), lossless ("VP8L") or extended ("VP8X").
std::optional<TamanhoImagem> tamanhoWebp(std::string_view b) {
    if (b.size() < 30) return std::nullopt;
    const std::string_view tipo = b.substr(12, 4);
    if (tipo == "VP8 " && b.substr(23, 3) == "\x9D\x01\x2A")
        return seDeclarado(littleEndian16(b, 26) & 0x3FFF, littleEndian16(b, 28) & 0x3FFF);
    if (tipo == "VP8L" && byte(b, 20) == 0x2F) {
        const std::uint32_t bits = littleEndian32(b, 21);
        // Each 14-bit field holds the side minus one, so 0 and 0 give a 1 x 1 picture.
        return seDeclarado((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    // These are also minus one, in 24 bits each; their product can reach 2^48, which is why
    // pixels() is 64-bit.
    if (tipo == "VP8X") return seDeclarado(littleEndian24(b, 24) + 1, littleEndian24(b, 27) + 1);
    return std::nullopt;
}

// Zero decimals leave only the thousands points: 40000000 gives "40.000.000".
std::string milhares(std::uint64_t n) { return numeroArredondado(std::to_string(n), 0); }

}  // namespace

std::optional<TamanhoImagem> tamanhoDeclarado(std::string_view b) {
    if (b.starts_with("\x89PNG\r\n\x1a\n")) return tamanhoPng(b);
    if (b.starts_with("\xFF\xD8")) return tamanhoJpeg(b);
    if (b.starts_with("GIF87a") || b.starts_with("GIF89a")) return tamanhoGif(b);
    if (b.size() >= 12 && b.starts_with("RIFF") && b.substr(8, 4) == "WEBP") return tamanhoWebp(b);
    return std::nullopt;
}

long long pixelsMaximosImagem(const ServerConfig& config) {
    return configuracaoPositiva(config, "PixelsMaximosImagem", kPixelsMaximosPadrao);
}

std::optional<std::string> recusaTamanhoImagem(std::string_view bytes, long long pixelsMaximos) {
    const std::optional<TamanhoImagem> tamanho = tamanhoDeclarado(bytes);
    if (!tamanho) return "Não foi possível ler o tamanho da imagem.";
    // For example, 10000 x 5000 = 50,000,000 against a limit of 40,000,000 gives "A imagem tem
    // 10.000 x 5.000 pixels e passa do limite de 40.000.000 pixels."
    if (tamanho->pixels() <= static_cast<std::uint64_t>(pixelsMaximos)) return std::nullopt;
    return "A imagem tem " + milhares(tamanho->largura) + " x " + milhares(tamanho->altura) + " pixels e passa do limite de " +
           milhares(static_cast<std::uint64_t>(pixelsMaximos)) + " pixels.";
}

}  // namespace vbi
