#pragma once
// Pictures made of their headers only, declaring whatever size a test needs:
// what the server reads before any decoder sees a picture.
#include <cstdint>
#include <string>

namespace vbi::test {

// Signature and IHDR chunk (8-bit RGB), then `resto`.
std::string pngDeclarando(std::uint32_t largura, std::uint32_t altura, const std::string& resto = "");
// SOI, an APP0 segment, then a baseline SOF0 frame header.
std::string jpegDeclarando(std::uint16_t largura, std::uint16_t altura);
std::string gifDeclarando(std::uint16_t largura, std::uint16_t altura);
// Lossy ("VP8 "), lossless ("VP8L") or extended ("VP8X") WebP.
std::string webpDeclarando(const std::string& tipo, std::uint32_t largura, std::uint32_t altura);

}  // namespace vbi::test
