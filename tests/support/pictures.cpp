/*
 * Assembles picture files byte by byte from their headers: each format's signature, then the
 * declared width and height at the place and byte order that format uses, then fixed bytes. The
 * two helpers write the low `bytes` bytes of a number, most significant first or last.
 */
#include "support/pictures.hpp"

namespace vbi::test {
namespace {

// bigEndian(13, 4) gives 00 00 00 0D; bits beyond the requested bytes are dropped.
std::string bigEndian(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// littleEndian(300, 2) gives 2C 01.
std::string littleEndian(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

}  // namespace

std::string pngDeclarando(std::uint32_t largura, std::uint32_t altura, const std::string& resto) {
    // The 13 is the IHDR data length: four bytes of width, four of height and five fixed bytes;
    // the CRC field holds the four letters CRC! rather than a computed checksum.
    return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13, 4) + "IHDR" + bigEndian(largura, 4) + bigEndian(altura, 4) +
           std::string("\x08\x02\x00\x00\x00", 5) + "CRC!" + resto;
}

std::string jpegDeclarando(std::uint16_t largura, std::uint16_t altura) {
    const std::string app0 = std::string("\xFF\xE0", 2) + bigEndian(16, 2) + std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14);
    // The SOF0 length 17 counts itself and the rest of the frame header; height comes before
    // width, both big-endian, after the one-byte precision.
    return std::string("\xFF\xD8", 2) + app0 + std::string("\xFF\xC0", 2) + bigEndian(17, 2) + '\x08' + bigEndian(altura, 2) +
           bigEndian(largura, 2) + std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
}

std::string gifDeclarando(std::uint16_t largura, std::uint16_t altura) {
    // Width and height are little-endian right after the GIF89a signature.
    return "GIF89a" + littleEndian(largura, 2) + littleEndian(altura, 2) + std::string("\x00\x00\x00;", 4);
}

std::string webpDeclarando(const std::string& tipo, std::uint32_t largura, std::uint32_t altura) {
    std::string dados;
    // VP8L packs width-1 into the low 14 bits and height-1 from bit 14, e.g. 100 by 50 gives 99 |
    // 49<<14 = 802915; VP8X writes each minus one in three bytes; a size of zero wraps around as
    // unsigned in both.
    if (tipo == "VP8 ")
        dados = std::string("\x00\x00\x00\x9D\x01\x2A", 6) + littleEndian(largura, 2) + littleEndian(altura, 2);
    else if (tipo == "VP8L")
        dados = '\x2F' + littleEndian((largura - 1) | (altura - 1) << 14, 4) + std::string(5, '\0');
    else
        dados = std::string(4, '\0') + littleEndian(largura - 1, 3) + littleEndian(altura - 1, 3);
    // A chunk is its four-letter type, its data length little-endian, then the data; every branch
    // makes 10 data bytes.
    const std::string chunk = tipo + littleEndian(static_cast<std::uint32_t>(dados.size()), 4) + dados;
    // The RIFF size counts the WEBP tag plus the chunk: for 10 data bytes, 4 + 18 = 22.
    return "RIFF" + littleEndian(static_cast<std::uint32_t>(4 + chunk.size()), 4) + "WEBP" + chunk;
}

}  // namespace vbi::test
