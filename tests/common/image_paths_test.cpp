// Stored picture paths and the addresses they are served at.
#include <gtest/gtest.h>

#include "common/image_paths.hpp"

namespace vbi {
namespace {

// caminhoImagem puts a bare file name under files\images. urlImagem turns either slash into /,
// percent-encodes spaces, UTF-8 bytes, quotes and angle brackets, and drops .. segments, so
// ..\..\CONFIG.INI still lands in /files/images.
TEST(ImagePaths, StoredPathsBecomeAddressesThatStayInTheFilesFolder) {
    EXPECT_EQ(caminhoImagem("logo.png"), "files\\images\\logo.png");
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"files\\images\\logo.png", "/files/images/logo.png"},
        {"files/images/colheita.png", "/files/images/colheita.png"},
        {"files\\images\\Safra 2025 ç.png", "/files/images/Safra%202025%20%C3%A7.png"},
        {"files\\images\\..\\..\\CONFIG.INI", "/files/images/CONFIG.INI"},
        {"files\\images\\a\"b<c>.png", "/files/images/a%22b%3Cc%3E.png"},
        {"", ""},
    };
    for (const auto& [caminho, url] : casos) EXPECT_EQ(urlImagem(caminho), url) << caminho;
}

}  // namespace
}  // namespace vbi
