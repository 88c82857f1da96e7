#pragma once
// The size a picture declares in its header, read before anything decodes it:
// a small file may declare a raster of billions of pixels, and a decoder
// allocates the whole raster up front. Every picture the server takes from a
// browser (the dashboard's capture, the indicator editor's uploads) passes
// `confereTamanhoImagem` first.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/config.hpp"

namespace vbi {

struct TamanhoImagem {
    std::uint32_t largura = 0;
    std::uint32_t altura = 0;
    std::uint64_t pixels() const { return std::uint64_t{largura} * altura; }
    bool operator==(const TamanhoImagem&) const = default;
};

// The width and height a PNG (IHDR), JPEG (first SOF marker), GIF (logical
// screen) or WebP (VP8, VP8L or VP8X chunk) declares; nothing when the bytes
// are none of these or their header is cut short or damaged.
std::optional<TamanhoImagem> tamanhoDeclarado(std::string_view bytes);

// The picture's largest pixel count: "PixelsMaximosImagem", by default
// 40,000,000 (the capture of a 4K screen at twice its scale still fits).
inline constexpr long long kPixelsMaximosPadrao = 40'000'000;
long long pixelsMaximosImagem(const ServerConfig& config);

// The text the user reads when the picture must not be decoded (its size
// cannot be read, or it passes the limit); nothing when it may.
std::optional<std::string> recusaTamanhoImagem(std::string_view bytes, long long pixelsMaximos);

}  // namespace vbi
