// The static files on the real server binary: each client gets the form it
// accepts, compressed once by the build and sent as it is, and one connection
// carries a whole page's files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <iterator>

#include "support/server_process.hpp"

namespace vbi {
namespace {

// Sits beside the server binary. Responses are compared byte for byte with these files and with
// their .br and .gz siblings.
const std::filesystem::path kFiles = std::filesystem::path(VBI_SERVER_BINARY).parent_path() / "files";

// Reads the file in binary mode. A file that cannot be opened yields "", which is why the first
// test asserts the plain file is not empty.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class StaticFilesHttp : public ::testing::Test {
protected:
    // One server process serves every test in the suite. Its database address, user and password
    // are empty, since these tests request only file routes.
    static void SetUpTestSuite() {
        const int port = test::freePort();
        server_ = new test::ServerProcess(test::configFor("", "", "", port), port);
    }
    static void TearDownTestSuite() { delete server_; }

    static test::ServerProcess* server_;
};

test::ServerProcess* StaticFilesHttp::server_ = nullptr;

TEST_F(StaticFilesHttp, EachClientGetsTheFormItAcceptsAsTheBuildCompressedIt) {
    struct Case {
        const char* acceptEncoding;
        const char* coding;  // "" when sent as it is
    };
    // br wins when both codings are accepted. A q of 0 refuses a coding: "br;q=0, gzip" gives
    // gzip. A higher q wins: "gzip;q=1, br;q=0.5" gives gzip. "*" allows br, while deflate and
    // identity get the plain file. "BR;Q=0.0, *;q=0" shows that names and q compare
    // case-insensitively, refusing everything and giving the plain file.
    const Case cases[] = {
        {"gzip, deflate, br, zstd", "br"}, {"br", "br"},          {"gzip", "gzip"}, {"br;q=0, gzip", "gzip"},
        {"gzip;q=1, br;q=0.5", "gzip"},    {"*", "br"},           {"", ""},         {"identity", ""},
        {"deflate", ""},                   {"BR;Q=0.0, *;q=0", ""},
    };
    const char* file = "js/veltrimaxBI-runtime.js";
    const std::string plain = fileText(kFiles / file);
    ASSERT_FALSE(plain.empty());
    httplib::Client raw("127.0.0.1", server_->port());
    // This client keeps bodies exactly as sent, so compressed bytes can be compared with the
    // build's files. The second client decompresses and must always end with the plain text.
    raw.set_decompress(false);
    httplib::Client decoding("127.0.0.1", server_->port());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acceptEncoding);
        const httplib::Headers accept = {{"Accept-Encoding", c.acceptEncoding}};
        const httplib::Result answer = raw.Get(std::string("/files/") + file, accept);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->get_header_value("Content-Encoding"), c.coding);
        EXPECT_EQ(answer->get_header_value("Vary"), "Accept-Encoding");
        EXPECT_EQ(answer->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
        EXPECT_EQ(answer->get_header_value("Content-Type"), "application/javascript; charset=UTF-8");
        // The very bytes the build wrote: nothing compressed again on the way.
        const std::string expected = *c.coding ? fileText(kFiles / (std::string(file) + (c.coding == std::string("br") ? ".br" : ".gz"))) : plain;
        EXPECT_EQ(answer->body, expected);
        // The length sent is that of the compressed bytes when the file goes compressed.
        EXPECT_EQ(answer->get_header_value("Content-Length"), std::to_string(expected.size()));
        const httplib::Result decoded = decoding.Get(std::string("/files/") + file, accept);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->body, plain);
    }
}

TEST_F(StaticFilesHttp, ImagesGoAsTheyAreAndTheIconCompressed) {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_decompress(false);
    const httplib::Headers accept = {{"Accept-Encoding", "gzip, deflate, br"}};
    const httplib::Result logo = client.Get("/files/Images/logo.png", accept);
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->status, 200);
    EXPECT_EQ(logo->get_header_value("Content-Type"), "image/png");
    // A PNG goes uncompressed even to a client that accepts br. It has only one form, so it
    // carries no Vary header either.
    EXPECT_FALSE(logo->has_header("Content-Encoding"));
    EXPECT_FALSE(logo->has_header("Vary"));
    EXPECT_EQ(logo->body, fileText(kFiles / "Images/logo.png"));

    const httplib::Result icon = client.Get("/favicon.ico", accept);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    EXPECT_EQ(icon->get_header_value("Content-Encoding"), "br");
    // The icon is served from its prebuilt .br file, with a cache lifetime of 86400 s (one day)
    // instead of the year given to the other static files.
    EXPECT_EQ(icon->get_header_value("Cache-Control"), "public, max-age=86400");
    EXPECT_EQ(icon->body, fileText(kFiles / "Images/favicon.ico.br"));
}

TEST_F(StaticFilesHttp, NothingOutsideTheFilesFolderIsServed) {
    httplib::Client client("127.0.0.1", server_->port());
    // Parent segments, percent-encoded dots, a double slash, a dot segment, a bare directory and a
    // missing file all get 404. No path is normalized into a file that would be served.
    for (const char* path : {"/files/../CONFIG.INI", "/files/js/%2e%2e/%2e%2e/CONFIG.INI", "/files/js//veltrimaxBI-runtime.js",
                             "/files/./js/veltrimaxBI-runtime.js", "/files/js", "/files/naoexiste.js"}) {
        const httplib::Result answer = client.Get(path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer->status, 404) << path;
    }
}

TEST_F(StaticFilesHttp, OneConnectionCarriesAWholePage) {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_keep_alive(true);
    int connections = 0;
    // The callback runs once for each socket the client opens, so one connection across thirty
    // requests shows keep-alive reusing it.
    client.set_socket_options([&connections](socket_t) { ++connections; });
    for (int request = 0; request < 30; ++request) {
        const httplib::Result answer = client.Get("/files/css/veltrimaxBI.css");
        ASSERT_TRUE(answer) << request;
        EXPECT_EQ(answer->status, 200) << request;
    }
    EXPECT_EQ(connections, 1);
}

TEST_F(StaticFilesHttp, UploadedPicturesComeFromTheDataFolderBesideConfigIniAfterTheInstallationsOwn) {
    // What the editor keeps for uploads, beside the CONFIG.INI in use; created here as an upload would.
    const std::filesystem::path enviadas = server_->folder() / "dados" / "images";
    std::filesystem::create_directories(enviadas);
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "corpo";
    // "colheita.png" is also a picture the installation ships: the upload never stands in for it.
    for (const char* nome : {"marca.png", "Safra 2025.webp", "nota.txt", ".envio-123", "colheita.png"})
        std::ofstream(enviadas / nome, std::ios::binary) << png;
    // This file sits above the images folder. Only the encoded "..%2F..%2F" case would reach it,
    // and that case must get 404.
    std::ofstream(server_->folder() / "segredo.png", std::ios::binary) << png;

    httplib::Client client("127.0.0.1", server_->port());
    struct Caso {
        const char* caminho;
        int status;
        const char* tipo;
    };
    // Only the picture types are served from uploads. A text file, a dotfile, an encoded
    // traversal, a lone "%2e%2e" and a missing name all get 404.
    for (const Caso& c : {Caso{"/files/images/marca.png", 200, "image/png"}, Caso{"/files/images/Safra%202025.webp", 200, "image/webp"},
                          Caso{"/files/images/nota.txt", 404, ""}, Caso{"/files/images/.envio-123", 404, ""},
                          Caso{"/files/images/..%2F..%2Fsegredo.png", 404, ""}, Caso{"/files/images/%2e%2e", 404, ""},
                          Caso{"/files/images/naoexiste.png", 404, ""}}) {
        const httplib::Result answer = client.Get(c.caminho);
        ASSERT_TRUE(answer) << c.caminho;
        EXPECT_EQ(answer->status, c.status) << c.caminho;
        if (c.status != 200) continue;
        EXPECT_EQ(answer->body, png) << c.caminho;
        EXPECT_EQ(answer->get_header_value("Content-Type"), c.tipo) << c.caminho;
        // Uploaded files come with nosniff, so the browser keeps to the declared Content-Type.
        EXPECT_EQ(answer->get_header_value("X-Content-Type-Options"), "nosniff") << c.caminho;
    }
    // The installation's picture is checked first: the body equals the copy in the source tree,
    // not the uploaded bytes with the same name.
    std::ifstream instalada(std::filesystem::path(VBI_SOURCE_DIR) / "files/images/colheita.png", std::ios::binary);
    const httplib::Result answer = client.Get("/files/images/colheita.png");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, std::string(std::istreambuf_iterator<char>(instalada), {}));
}

}  // namespace
}  // namespace vbi
