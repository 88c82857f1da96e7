// The long poll for background work and what counts as the user's activity,
// on the real server binary: the poll is checked like every POST and answers
// empty when nothing is pending; neither the poll nor a request of a hidden
// page keeps a session alive, a request of a visible page does; a mail server
// that never answers holds no request of the user who is testing it.
#include <gtest/gtest.h>

#include <thread>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"
#include "support/tarpit.hpp"

namespace vbi {
namespace {

using test::Browser;

class BackgroundHttp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("web_background");
        test::preparaEmpresa(*database_, {{"1", "ADMIN", "admin", "9"}});
        const db::ConnectionSettings s = database_->settings();
        const int port = test::freePort();
        server_ = new test::ServerProcess(test::configFor(s.address, s.user, s.password, port) + "TempoSessao=2000\n", port);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete database_;
    }

    static test::TestDatabase* database_;
    static test::ServerProcess* server_;
};

test::TestDatabase* BackgroundHttp::database_ = nullptr;
test::ServerProcess* BackgroundHttp::server_ = nullptr;

TEST_F(BackgroundHttp, TheLongPollIsCheckedAndAnswersEmptyWhenNothingIsPending) {
    Browser b = Browser::loggedIn(server_->port(), "ADMIN", "admin");
    const test::Answer semToken = b.post("/wait", nlohmann::json::object(), false);
    EXPECT_EQ(semToken.status, 403);

    const test::Answer nada = b.post("/wait", nlohmann::json::object());
    EXPECT_EQ(nada.status, 200);
    EXPECT_TRUE(nada.commands.empty());

    Browser estranho(server_->port());
    const test::Answer semSessao = estranho.post("/wait", nlohmann::json::object());
    EXPECT_EQ(semSessao.status, 401);
    EXPECT_FALSE(semSessao.first("navigate").is_null());
}

// The session times out after 2 s without the user's activity; each way of
// asking runs for longer than that.
TEST_F(BackgroundHttp, OnlyARequestOfAVisiblePageKeepsTheSessionAlive) {
    struct Caso {
        const char* como;
        bool oculta;
        const char* rota;
        bool mantem;
    };
    for (const Caso& caso : {Caso{"a visible page's request", false, "/open", true},
                             Caso{"a hidden page's request", true, "/open", false},
                             Caso{"the long poll", false, "/wait", false}}) {
        Browser b = Browser::loggedIn(server_->port(), "ADMIN", "admin");
        if (caso.oculta) b.addHeader("X-VBI-Oculta", "1");
        const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
        while (std::chrono::steady_clock::now() < fim) {
            b.post(caso.rota, {{"form", "fmNenhum"}});
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_EQ(b.open("/live"), caso.mantem ? 204 : 401) << caso.como;
    }
}

TEST_F(BackgroundHttp, ASilentMailServerDoesNotHoldTheReloadOfThePageTestingIt) {
    test::Tarpit servidor;
    database_->exec("UPDATE PARAMETROS_BI SET VALOR = '127.0.0.1' WHERE DESCRICAO = 'SMTP_NOTIFICACAO_EMAIL'");
    database_->exec("UPDATE PARAMETROS_BI SET VALOR = '" + std::to_string(servidor.port()) + "' WHERE DESCRICAO = 'PORT_NOTIFICACAO_EMAIL'");
    database_->exec("UPDATE USUARIOS SET EMAIL = 'admin@agro.com.br' WHERE SEQ_PLA_USUARIO = '1'");

    Browser b = Browser::loggedIn(server_->port(), "ADMIN", "admin");
    const test::Answer aberta = b.post("/open", {{"form", "fmParametros"}});
    ASSERT_EQ(aberta.status, 200);
    const test::Answer testa = b.event(aberta.first("openTab")["screen"], "testaEnvio");
    ASSERT_EQ(testa.status, 200);
    ASSERT_TRUE(servidor.waitForClient(std::chrono::seconds(60)));

    // The reload frees the screen under the session's lock; the send goes on by itself.
    EXPECT_EQ(b.open("/"), 200);
    EXPECT_FALSE(b.screenOf("TMainForm").empty());
    EXPECT_TRUE(servidor.clientsStillWaiting()) << "the reload waited for the mail server";
}

}  // namespace
}  // namespace vbi
