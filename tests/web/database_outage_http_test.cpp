// The database going away under a running server: every gesture, the login
// form and the start URL tell the user so in one plain sentence, the real
// error goes to the operational log, no login attempt is counted, and once the
// database is back the next gesture works in the same session.
#include <gtest/gtest.h>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/cutting_proxy.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

using test::Browser;

constexpr const char* kIndisponivel = "Banco de dados indisponível. Tente novamente em instantes.";

class DatabaseOutage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("web_outage");
        test::preparaEmpresa(*database_, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"}});
        proxy_ = new test::CuttingProxy();
        const db::ConnectionSettings s = database_->settings();
        const int port = test::freePort();
        server_ = new test::ServerProcess(
            test::configFor(proxy_->endereco() + "/" + database_->name(), s.user, s.password, port), port);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete proxy_;
        delete database_;
    }

    // The texts of the alert boxes a page opens with.
    static std::vector<std::string> alertasDaPagina(const Browser& b) {
        std::vector<std::string> out;
        for (const nlohmann::json& c : b.pageCommands())
            if (c.value("cmd", "") == "alert") out.push_back(c.value("text", ""));
        return out;
    }

    static test::TestDatabase* database_;
    static test::CuttingProxy* proxy_;
    static test::ServerProcess* server_;
};

test::TestDatabase* DatabaseOutage::database_ = nullptr;
test::CuttingProxy* DatabaseOutage::proxy_ = nullptr;
test::ServerProcess* DatabaseOutage::server_ = nullptr;

TEST_F(DatabaseOutage, EveryWayInSaysSoPlainlyAndTheSessionGoesOnOnceItIsBack) {
    Browser admin = Browser::loggedIn(server_->port(), "admin", "admin");
    ASSERT_FALSE(admin.screenOf("TMainForm").empty());
    Browser formulario(server_->port());
    formulario.open();

    proxy_->interrompe();
    const test::Answer tela = admin.post("/open", {{"form", "fmControleSessao"}});
    EXPECT_EQ(tela.alerts(), std::vector<std::string>{kIndisponivel}) << tela.commands.dump();
    EXPECT_TRUE(tela.first("openTab").is_null());
    // More tries than the form allows and than the throttle lets go free: none is a wrong password.
    for (int vez = 0; vez < 8; ++vez)
        EXPECT_EQ(formulario.login("ana", "ana123").alerts(), std::vector<std::string>{kIndisponivel}) << vez;
    for (int vez = 0; vez < 5; ++vez) {
        Browser url(server_->port());
        url.open("/?usuario=admin&senha=admin");
        EXPECT_EQ(alertasDaPagina(url), std::vector<std::string>{kIndisponivel}) << vez << url.html();
        EXPECT_FALSE(url.screenOf("TfmLogin").empty()) << vez;
    }
    const std::string log = server_->output();
    EXPECT_NE(log.find("banco de dados indisponível: "), std::string::npos) << log;
    EXPECT_NE(log.find(".s.PGSQL."), std::string::npos) << "the client library's own text, for the operator";

    proxy_->restabelece();
    const test::Answer deNovo = admin.post("/open", {{"form", "fmControleSessao"}});
    EXPECT_TRUE(deNovo.alerts().empty()) << deNovo.commands.dump();
    EXPECT_FALSE(deNovo.first("openTab").is_null()) << "the same session, no new login";
    const test::Answer entrou = formulario.login("ana", "ana123");
    EXPECT_TRUE(entrou.alerts().empty()) << entrou.commands.dump();
    EXPECT_EQ(entrou.first("navigate").value("url", ""), "/");
    Browser url(server_->port());
    url.open("/?usuario=admin&senha=admin");
    EXPECT_FALSE(url.screenOf("TMainForm").empty());
}

}  // namespace
}  // namespace vbi
