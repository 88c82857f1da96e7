// The category catalogue on the real server: its screen is reached only with
// its grant, and "Salvar" pressed twice at once writes one row.
#include <gtest/gtest.h>

#include <future>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi::test {
namespace {

TEST(CatalogueHttp, TwoSavesAtOnceWriteOneRowAndTheScreenNeedsItsGrant) {
    TestDatabase database("catalogo_http");
    preparaEmpresaDemo(database);
    const db::ConnectionSettings s = database.settings();
    const int port = freePort();
    ServerProcess server(configFor(s.address, s.user, s.password, port), port);
    ASSERT_TRUE(server.running()) << server.output();

    Browser mariana(port);  // no grant for "Cadastros"
    mariana.open();
    mariana.login("MARIANA", "mariana123");
    EXPECT_EQ(mariana.post("/open", {{"form", "fmCadAgrupador"}}).status, 403);

    Browser ana(port);
    ana.open();
    ana.login("ANA", "ana123");
    const Answer aberta = ana.post("/open", {{"form", "fmCadAgrupador"}});
    ASSERT_FALSE(aberta.first("openTab").is_null()) << aberta.commands.dump();
    const std::string tela = aberta.first("openTab")["screen"];
    // Another user's session cannot send events to it.
    EXPECT_EQ(mariana.event(tela, "btnNovoClick").alerts(), std::vector<std::string>{"Esta tela já foi fechada."});

    ana.event(tela, "btnNovoClick");
    const auto salva = [&] {
        Browser aba(port);  // the same session: its cookie and token
        aba.setCookie(ana.cookie());
        aba.setCsrf(ana.csrf());
        return aba.event(tela, "btnSalvarClick", {{"DESCRICAO", "Duplicada?"}});
    };
    std::future<Answer> primeira = std::async(std::launch::async, salva);
    std::future<Answer> segunda = std::async(std::launch::async, salva);
    std::vector<std::string> alertas = primeira.get().alerts();
    for (const std::string& a : segunda.get().alerts()) alertas.push_back(a);
    EXPECT_EQ(alertas, std::vector<std::string>{"Registro salvo!"});
    EXPECT_EQ(database.db().open("SELECT COUNT(*) FROM CADCATEGORIA WHERE DESCRICAO = 'Duplicada?'").front()[0].asInt(), 1);
}

}  // namespace
}  // namespace vbi::test
