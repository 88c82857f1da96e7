// The category catalogue on the real server: its screen is reached only with
// its grant, "Salvar" pressed twice at once writes one row, and a company
// database that keeps its text in LATIN1 shows it as written.
#include <gtest/gtest.h>

#include <future>

#include "navigation/menu.hpp"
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

TEST(CatalogueHttp, ALatin1CompanyDatabaseLogsInAndListsItsAccents) {
    TestDatabase database("catalogo_latin1", "LATIN1");
    preparaEmpresa(database, {{"7", "JOAO", "s3nha", "3"}});
    // What the company's own systems wrote, in the database's encoding: "JOÃO", "São Paulo".
    database.exec("UPDATE USUARIOS SET APELIDO = convert_from(decode('4a4fc34f', 'hex'), 'LATIN1')");
    database.exec("INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (nextval('SEQUENCIA_ID'), "
                  "convert_from(decode('53e36f205061756c6f', 'hex'), 'LATIN1'))");
    nav::criaMenuPadrao(database.db(), [](const std::string&) {});
    database.exec("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) SELECT nextval('SEQUENCIA_ID'), ID, '7' "
                  "FROM MENU_OPCOES WHERE FORM = 'fmCadAgrupador'");
    const db::ConnectionSettings s = database.settings();
    const int port = freePort();
    ServerProcess server(configFor(s.address, s.user, s.password, port), port);
    ASSERT_TRUE(server.running()) << server.output();

    Browser joao(port);
    joao.open();
    joao.login("JOÃO", "s3nha");
    const Answer aberta = joao.post("/open", {{"form", "fmCadAgrupador"}});
    ASSERT_EQ(aberta.status, 200);
    EXPECT_NE(aberta.commands.dump().find("São Paulo"), std::string::npos) << aberta.commands.dump();
}

}  // namespace
}  // namespace vbi::test
