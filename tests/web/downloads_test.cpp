// Downloads: the Content-Disposition every one carries (accents kept for
// current browsers, a plain fallback for old ones, never a folder, quote or
// line break from a title), files sent from disk whole and only once, and
// temp files that go with their session.
#include <gtest/gtest.h>

#include <fstream>
#include <httplib.h>
#include <thread>
#include <unistd.h>

#include "web/download_name.hpp"
#include "web/download_stream.hpp"
#include "web/session.hpp"

namespace vbi::web {
namespace {

// Each case gives a title and the whole header it must produce. In the quoted fallback, accented
// letters lose their accents. Other non-ASCII characters, slash, backslash, quote, CR and LF each
// become one underscore, so "€" and "\r\n" become "_" and "__". The filename* form percent-encodes
// the UTF-8 bytes, spaces and parentheses but leaves "$" as is. An empty title falls back to
// "arquivo".
TEST(DownloadName, EncodesAnyTitleSafely) {
    struct Caso {
        std::string titulo;
        std::string esperado;
    };
    const std::vector<Caso> casos = {
        {"Vendas.xls", R"(attachment; filename="Vendas.xls"; filename*=UTF-8''Vendas.xls)"},
        {"Relatório de março.xlsx",
         R"(attachment; filename="Relatorio de marco.xlsx"; filename*=UTF-8''Relat%C3%B3rio%20de%20mar%C3%A7o.xlsx)"},
        {"Custo € (R$).xls", R"(attachment; filename="Custo _ (R$).xls"; filename*=UTF-8''Custo%20%E2%82%AC%20%28R$%29.xls)"},
        {"../etc/passwd", R"(attachment; filename=".._etc_passwd"; filename*=UTF-8''.._etc_passwd)"},
        {"a\"b\\c\r\nSet-Cookie: x", R"(attachment; filename="a_b_c__Set-Cookie: x"; filename*=UTF-8''a_b_c__Set-Cookie%3A%20x)"},
        {"", R"(attachment; filename="arquivo"; filename*=UTF-8''arquivo)"},
    };
    for (const Caso& c : casos) EXPECT_EQ(contentDisposition(c.titulo), c.esperado) << c.titulo;
}

TEST(Downloads, AFileIsSentFromDiskWholeAndOnlyOnce) {
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("vbi-stream-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::filesystem::path arquivo = pasta / "planilha.xls";
    // The value i*7 mod 251 changes from byte to byte, so a piece that is dropped, repeated or
    // sent out of order breaks the comparison below.
    std::string conteudo(3 * 1024 * 1024 + 5, '\0');  // several pieces and a short last one
    for (size_t i = 0; i < conteudo.size(); ++i) conteudo[i] = static_cast<char>(i * 7 % 251);
    std::ofstream(arquivo, std::ios::binary) << conteudo;

    httplib::Server http;
    http.Get("/baixa", [&](const httplib::Request&, httplib::Response& res) {
        // A false return from streamDownload becomes a 404, which is what the second request
        // checks for.
        if (!streamDownload(arquivo, "Relatório.xls", "application/vnd.ms-excel", res)) res.status = 404;
    });
    const int porta = http.bind_to_any_port("127.0.0.1");
    // The server listens on its own thread because the client calls below block. stop and join
    // must come before the folder is removed.
    std::thread servidor([&] { http.listen_after_bind(); });
    httplib::Client cliente("127.0.0.1", porta);
    const httplib::Result baixado = cliente.Get("/baixa");
    ASSERT_TRUE(baixado);
    EXPECT_EQ(baixado->status, 200);
    // Comparing with == inside EXPECT_TRUE keeps a failure message to the byte count instead of
    // printing two 3 MB bodies.
    EXPECT_TRUE(baixado->body == conteudo) << baixado->body.size() << " bytes";
    EXPECT_EQ(baixado->get_header_value("Content-Type"), "application/vnd.ms-excel");
    // rfind at position 0 is a prefix check: the accented title must reach the quoted fallback as
    // plain "Relatorio.xls".
    EXPECT_EQ(baixado->get_header_value("Content-Disposition").rfind(R"(attachment; filename="Relatorio.xls";)", 0), 0u);
    // The file is gone from disk once sent, so the same route fails the next time.
    EXPECT_FALSE(std::filesystem::exists(arquivo));
    const httplib::Result denovo = cliente.Get("/baixa");
    ASSERT_TRUE(denovo);
    EXPECT_EQ(denovo->status, 404);
    http.stop();
    servidor.join();
    std::filesystem::remove_all(pasta);
}

TEST(Downloads, FilesNeverFetchedGoWithTheSession) {
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("vbi-downloads-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const std::filesystem::path oferecido = pasta / "oferecido.xls";
    {
        auto sessao = std::make_shared<Session>("1", "cookie", "csrf", ClientInfo{});
        std::ofstream(oferecido) << "x";
        // The file is registered in the session but never fetched. The only shared_ptr ends at the
        // closing brace, and the check after it requires that the file went with the session.
        sessao->downloads["ab12"] = {oferecido, "Vendas.xls", "application/vnd.ms-excel"};
    }
    EXPECT_FALSE(std::filesystem::exists(oferecido));
    std::filesystem::remove_all(pasta);
}

}  // namespace
}  // namespace vbi::web
