// What one client can take from the server and what every answer tells the
// browser, on the real server binary: capped request bodies, clients that stop
// sending, short-lived and bounded sessions of visitors who never log in (whose
// open login form still logs in), the security headers and the Secure cookie.
#include <gtest/gtest.h>

#include <thread>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/raw_http.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

using test::Browser;

constexpr const char* kInvalido = "Usuário ou Senha Inválidos!";
constexpr int kMaxAnonimas = 3;

class HttpHardening : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("web_hardening");
        test::preparaEmpresa(*database_, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"}});
        const db::ConnectionSettings s = database_->settings();
        const int port = test::freePort();
        server_ = new test::ServerProcess(test::configFor(s.address, s.user, s.password, port) +
                                              "TamanhoMaximoRequisicao=1\nTempoLimiteLeitura=2\nTempoSessaoAnonima=1500\n"
                                              "MaximoSessoesAnonimas=" + std::to_string(kMaxAnonimas) + "\n"
                                              "OrigensIncorporacao='self' https://portal.example.com.br\nProxyConfiavel=127.0.0.1\n",
                                          port);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete database_;
    }

    static int port() { return server_->port(); }
    // 204 while the browser's session is live, 401 once it is gone.
    static int live(const Browser& b) {
        httplib::Client client("127.0.0.1", port());
        const httplib::Result r = client.Get("/live", {{"Cookie", "VBISESSAO=" + b.cookie()}});
        return r ? r->status : -1;
    }
    static Browser loggedIn(const std::string& user, const std::string& password) {
        return Browser::loggedIn(port(), user, password);
    }

    static test::TestDatabase* database_;
    static test::ServerProcess* server_;
};

test::TestDatabase* HttpHardening::database_ = nullptr;
test::ServerProcess* HttpHardening::server_ = nullptr;

TEST_F(HttpHardening, EveryRouteRefusesABodyOverTheCapBeforeItIsSent) {
    const size_t overCap = 2 * 1024 * 1024;  // the cap is 1 MB here
    for (const char* path : {"/s/tela1/btnLoginClick", "/open", "/close/tela1", "/bye", "/validalogin", "/logout", "/painel", "/"}) {
        const std::string method = std::string(path) == "/" ? "GET" : "POST";
        const test::RawAnswer answer = test::rawExchange(
            port(), method + " " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(overCap) + "\r\n\r\n");
        EXPECT_EQ(answer.status(), 413) << path << "\n" << answer.text;
        EXPECT_TRUE(answer.closed) << path;
        EXPECT_NE(answer.text.find("A requisição excede o tamanho máximo permitido."), std::string::npos) << path;
    }
    // A picture upload has room of its own: past the standard cap, within its 6 MB.
    const std::string imagem(3 * 1024 * 1024, 'a');
    const test::RawAnswer upload = test::rawExchange(
        port(), "POST /s/tela1/enviaImagem HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(imagem.size()) + "\r\n\r\n" + imagem);
    EXPECT_NE(upload.status(), 413) << upload.text;
    EXPECT_EQ(test::rawExchange(port(), "POST /s/tela1/enviaImagem HTTP/1.1\r\nHost: x\r\nContent-Length: 7340032\r\n\r\n").status(), 413);
    // Within the cap, a large field still reaches its screen.
    Browser b(port());
    b.open();
    EXPECT_EQ(b.login("ANA", std::string(700000, 'a')).alerts(), std::vector<std::string>{kInvalido});
}

TEST_F(HttpHardening, AClientThatStopsSendingIsLetGoLongBeforeTheRequestTimeOut) {
    for (const char* cutShort : {"GET / HTTP/1.1\r\nHost: x\r\n", "POST /validalogin HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\nusuario="}) {
        // The guard is far above the 2 s read time-out set here and far below the 80 s a running request gets.
        const test::RawAnswer answer = test::rawExchange(port(), cutShort, 40);
        EXPECT_TRUE(answer.closed) << cutShort;
    }
}

TEST_F(HttpHardening, EveryAnswerCarriesTheSecurityHeaders) {
    httplib::Client client("127.0.0.1", port());
    for (const char* path : {"/", "/files/css/veltrimaxBI.css", "/nao-existe", "/validalogin", "/painel", "/alive"}) {
        const httplib::Result r = client.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << path;
        EXPECT_EQ(r->get_header_value("Referrer-Policy"), "same-origin") << path;
        EXPECT_EQ(r->get_header_value("Content-Security-Policy"), "frame-ancestors 'self' https://portal.example.com.br") << path;
    }
}

TEST_F(HttpHardening, SessionCookiesAreSecureWhenTheRequestCameOverTls) {
    for (const bool tls : {false, true}) {
        httplib::Headers headers;
        if (tls) headers.emplace("X-Forwarded-Proto", "https");  // from a trusted proxy here
        httplib::Client client("127.0.0.1", port());
        for (const char* path : {"/", "/painel"}) {
            const httplib::Result r = client.Get(path, headers);
            ASSERT_TRUE(r) << path;
            const std::string cookie = r->get_header_value("Set-Cookie");
            ASSERT_FALSE(cookie.empty()) << path;
            EXPECT_EQ(cookie.find("; Secure") != std::string::npos, tls) << path << ": " << cookie;
        }
        // The token given at login too.
        Browser b(port());
        if (tls) b.addHeader("X-Forwarded-Proto", "https");
        b.open();
        const std::string before = b.cookie();
        httplib::Client raw("127.0.0.1", port());
        headers.emplace("Cookie", "VBISESSAO=" + before);
        headers.emplace("X-CSRF-Token", b.csrf());
        const httplib::Result login = raw.Post(("/s/" + b.screenOf("TfmLogin") + "/btnLoginClick").c_str(), headers,
                                               R"({"fields":{"usuario":"ana","senha":"ana123"}})", "application/json");
        ASSERT_TRUE(login);
        const std::string renewed = login->get_header_value("Set-Cookie");
        ASSERT_NE(renewed.find("VBISESSAO="), std::string::npos);
        EXPECT_EQ(renewed.find("; Secure") != std::string::npos, tls) << renewed;
    }
}

TEST_F(HttpHardening, VisitorsWhoNeverLogInAreFewAndTheOldestGiveWayYetTheirFormStillLogsIn) {
    Browser logado = loggedIn("admin", "admin");
    Browser primeiro(port());
    primeiro.open();
    std::vector<Browser> outros;
    for (int i = 0; i < kMaxAnonimas; ++i) {
        outros.emplace_back(port());
        outros.back().open();
    }
    EXPECT_EQ(live(primeiro), 401) << "the oldest visitor gave way";
    EXPECT_EQ(live(outros.back()), 204);
    EXPECT_EQ(live(logado), 204) << "logged-in sessions never give way";

    // The form left open logs in all the same, in a new session.
    const test::Answer entrou = primeiro.login("ana", "ana123");
    EXPECT_EQ(entrou.status, 200);
    EXPECT_TRUE(entrou.alerts().empty());
    EXPECT_EQ(entrou.first("navigate").value("url", ""), "/");
    primeiro.open();
    EXPECT_FALSE(primeiro.screenOf("TMainForm").empty()) << primeiro.html();
}

TEST_F(HttpHardening, AVisitorsSessionLivesAShortTimeButItsFormStillAnswers) {
    Browser logado = loggedIn("admin", "admin");
    Browser errado(port());
    errado.open();
    Browser certo(port());
    certo.open();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // visitors live 1500 ms here, logged-in users 33 min
    EXPECT_EQ(live(errado), 401);
    EXPECT_EQ(live(logado), 204);

    // A wrong password says so, and the page starts over with the new session.
    const test::Answer falhou = errado.login("ana", "errada");
    EXPECT_EQ(falhou.alerts(), std::vector<std::string>{kInvalido});
    EXPECT_EQ(falhou.first("navigate").value("url", ""), "/");
    errado.open();
    EXPECT_FALSE(errado.screenOf("TfmLogin").empty());

    certo.login("ana", "ana123");
    certo.open();
    EXPECT_FALSE(certo.screenOf("TMainForm").empty());

    // Only the login form starts over: another screen's event finds its session gone.
    const std::string tela = logado.screenOf("TMainForm");
    logado.event(tela, "logout");
    const test::Answer depois = logado.event(tela, "menuClick", {}, {{"opcao", "1"}});
    EXPECT_EQ(depois.status, 401);
}

}  // namespace
}  // namespace vbi
