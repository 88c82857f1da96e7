// The size a picture declares, read from its header before anything decodes
// it, and the refusal of pictures whose raster would pass the limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/image_size.hpp"
#include "support/pictures.hpp"

namespace vbi {
namespace {

using test::gifDeclarando;
using test::jpegDeclarando;
using test::pngDeclarando;
using test::webpDeclarando;

// Reads a whole fixture file from the source tree as raw bytes.
std::string fixture(const std::string& nome) {
    std::ifstream in(std::filesystem::path(VBI_SOURCE_DIR) / "tests/dashboard/fixtures" / nome, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// tamanhoDeclarado reads only the header of each format. A size that is missing, cut off or zero
// gives nullopt, as does one that sits behind an unknown or misplaced chunk.
TEST(ImageSize, EachKindDeclaresItsWidthAndHeightAndDamagedHeadersNothing) {
    // This one generated JPEG feeds the cut and damaged cases below, which splice its bytes at
    // fixed offsets behind altered openings.
    const std::string jpeg = jpegDeclarando(640, 480);
    struct Caso {
        const char* nome;
        std::string bytes;
        std::optional<TamanhoImagem> tamanho;
    };
    const std::vector<Caso> casos = {
        // Pictures written by real encoders.
        {"captura.png", fixture("captura.png"), TamanhoImagem{160, 80}},
        {"captura.jpg", fixture("captura.jpg"), TamanhoImagem{160, 80}},
        {"png", pngDeclarando(20000, 20000), TamanhoImagem{20000, 20000}},
        {"jpeg", jpeg, TamanhoImagem{640, 480}},
        {"jpeg with fill bytes before its frame", std::string("\xFF\xD8\xFF\xFF", 4) + jpeg.substr(3), TamanhoImagem{640, 480}},
        {"gif", gifDeclarando(65535, 2), TamanhoImagem{65535, 2}},
        {"webp lossy", webpDeclarando("VP8 ", 16383, 300), TamanhoImagem{16383, 300}},
        {"webp lossless", webpDeclarando("VP8L", 16384, 1), TamanhoImagem{16384, 1}},
        {"webp extended", webpDeclarando("VP8X", 16777216, 16777216), TamanhoImagem{16777216, 16777216}},
        // Nothing to read: the caller refuses.
        {"png cut in its header", pngDeclarando(10, 10).substr(0, 20), std::nullopt},
        {"png without IHDR first", std::string("\x89PNG\r\n\x1a\n\0\0\0\x0DIDAT", 16) + std::string(8, '\x01'), std::nullopt},
        {"png of no pixels", pngDeclarando(0, 10), std::nullopt},
        {"jpeg cut before its frame", jpeg.substr(0, 22), std::nullopt},
        {"jpeg whose scan comes first", std::string("\xFF\xD8\xFF\xDA\x00\x08", 6) + std::string(8, '\0'), std::nullopt},
        {"jpeg with a damaged marker", std::string("\xFF\xD8\x00\xC0", 4) + jpeg.substr(22), std::nullopt},
        {"jpeg with a segment shorter than its length field", std::string("\xFF\xD8\xFF\xE0\x00\x01", 6) + jpeg.substr(20), std::nullopt},
        {"gif cut short", gifDeclarando(10, 10).substr(0, 9), std::nullopt},
        {"webp of an unknown chunk", std::string("RIFF\x16\0\0\0WEBPVP8Z", 16) + std::string(18, '\x01'), std::nullopt},
        {"text", "isto é texto, não uma imagem", std::nullopt},
        {"empty", "", std::nullopt},
    };
    // A PNG declaring zero width gives nullopt rather than a size, so no picture reaches the limit
    // check with zero pixels.
    for (const Caso& c : casos) EXPECT_EQ(tamanhoDeclarado(c.bytes), c.tamanho) << c.nome;
}

// recusaTamanhoImagem returns nullopt when width times height is at most the limit, so 8000 x 5000
// = 40.000.000 passes. Otherwise it returns a message with the numbers grouped by points.
TEST(ImageSize, APicturePassingTheLimitOrOfUnknownSizeIsRefusedWithTheReason) {
    EXPECT_EQ(recusaTamanhoImagem(pngDeclarando(8000, 5000), 40'000'000), std::nullopt) << "exactly the limit";
    EXPECT_EQ(recusaTamanhoImagem(pngDeclarando(20000, 20000), 40'000'000),
              "A imagem tem 20.000 x 20.000 pixels e passa do limite de 40.000.000 pixels.");
    // 16777216 squared is 2^48, beyond 32 bits, and it must still be refused, so the product
    // cannot wrap into a small number.
    EXPECT_EQ(recusaTamanhoImagem(webpDeclarando("VP8X", 16777216, 16777216), 40'000'000),
              "A imagem tem 16.777.216 x 16.777.216 pixels e passa do limite de 40.000.000 pixels.");
    EXPECT_EQ(recusaTamanhoImagem(jpegDeclarando(1001, 1000), 1'000'000),
              "A imagem tem 1.001 x 1.000 pixels e passa do limite de 1.000.000 pixels.");
    // The six-byte GIF signature carries no size, so the unreadable-size message comes back
    // instead.
    EXPECT_EQ(recusaTamanhoImagem("GIF89a", 40'000'000), "Não foi possível ler o tamanho da imagem.");

    // A default ServerConfig gives a limit of 40.000.000.
    ServerConfig config;
    EXPECT_EQ(pixelsMaximosImagem(config), 40'000'000);
    // Only a positive number in PIXELSMAXIMOSIMAGEM replaces the default; zero, negatives, words
    // and an empty value fall back to 40.000.000.
    for (const auto& [valor, limite] : std::vector<std::pair<std::string, long long>>{
             {"100000000", 100'000'000}, {"0", 40'000'000}, {"-5", 40'000'000}, {"muitos", 40'000'000}, {"", 40'000'000}}) {
        config.values["PIXELSMAXIMOSIMAGEM"] = valor;
        EXPECT_EQ(pixelsMaximosImagem(config), limite) << valor;
    }
}

}  // namespace
}  // namespace vbi
