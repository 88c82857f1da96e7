// A dashboard file sent to the export screen on the real server: it travels
// by the upload route, which takes files past the standard body cap up to its
// own, checks the CSRF token like every post, and hands a file only to the
// event that takes one.
#include <gtest/gtest.h>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/raw_http.hpp"
#include "support/server_process.hpp"
#include "transfer/export_dashboard.hpp"
#include "transfer_fixture.hpp"

namespace vbi::test {
namespace {

// The alert texts of the background work's completions, once they arrived.
std::vector<std::string> concluidas(Browser& b) {
    std::vector<std::string> alertas;
    for (int vez = 0; vez < 20; ++vez) {
        const Answer a = b.post("/wait", nlohmann::json::object());
        for (const std::string& texto : a.alerts()) alertas.push_back(texto);
        if (!alertas.empty()) break;
    }
    return alertas;
}

TEST(TransferHttp, TheFileComesByTheUploadRouteWithItsTokenWithinItsCapToTheEventThatTakesIt) {
    TestDatabase origem("transfer_http_origem");
    preparaEmpresa(origem, {});
    semeiaPaineis(origem);
    const std::string arquivo = transfer::exportaPainel(origem.db(), 60, false).value().texto;

    TestDatabase database("transfer_http");
    preparaEmpresa(database, {{"1", "ADMIN", "admin", "9"}});
    const db::ConnectionSettings s = database.settings();
    const int port = freePort();
    ServerProcess server(configFor(s.address, s.user, s.password, port) + "TamanhoMaximoRequisicao=1\n", port);
    ASSERT_TRUE(server.running()) << server.output();
    Browser admin = Browser::loggedIn(port, "ADMIN", "admin");
    const Answer aberta = admin.post("/open", {{"form", "fmExportacao"}});
    ASSERT_FALSE(aberta.first("openTab").is_null()) << aberta.commands.dump();
    const std::string tela = aberta.first("openTab")["screen"];
    const auto dashboards = [&] { return database.db().open("SELECT COUNT(*) FROM CADDASHBOARD").front()[0].asInt(); };

    EXPECT_EQ(admin.upload(tela, "importa", "a.txt", arquivo, {}, false).status, 403);
    EXPECT_EQ(admin.event(tela, "importa", {}, {{"trocaNome", ""}}).alerts(), std::vector<std::string>{"Nenhum arquivo enviado."});
    EXPECT_EQ(admin.upload(tela, "filtra", "a.txt", arquivo).alerts(),
              std::vector<std::string>{"Arquivo não esperado pela tela TfmExportacao."});
    // Over the route's cap: refused before the body is sent.
    const RawAnswer grande = rawExchange(port, "POST /upload/" + tela + "/importa HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                                   std::to_string(9 * 1024 * 1024) + "\r\n\r\n");
    EXPECT_EQ(grande.status(), 413) << grande.text;
    // Over the file limit, within the route's cap; then past the standard cap, within the file limit.
    EXPECT_EQ(admin.upload(tela, "importa", "a.txt", std::string(8 * 1024 * 1024 + 1, ' ')).alerts(),
              std::vector<std::string>{"Erro na abertura do arquivo !"});
    admin.upload(tela, "importa", "a.txt", std::string(2 * 1024 * 1024, ' '));
    EXPECT_EQ(concluidas(admin), std::vector<std::string>{"Erro na abertura do arquivo !"});
    EXPECT_EQ(dashboards(), 0);

    const Answer enviado = admin.upload(tela, "importa", "Vendas Mês.txt", arquivo, {{"trocaNome", "Vendas recebidas"}});
    EXPECT_EQ(enviado.status, 200);
    const std::vector<std::string> alertas = concluidas(admin);
    ASSERT_EQ(alertas.size(), 1u);
    EXPECT_EQ(alertas[0].rfind("Dashboard importada: Vendas recebidas (ID ", 0), 0u) << alertas[0];
    EXPECT_EQ(dashboards(), 1);
}

}  // namespace
}  // namespace vbi::test
