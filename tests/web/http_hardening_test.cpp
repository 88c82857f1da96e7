// What one client can take from the server and what every answer tells the
// browser, on the real server binary: capped request bodies, clients that stop
// sending, malformed bodies on every route that takes one, short-lived and
// bounded sessions of visitors who never log in (whose open login form still
// logs in), the security headers and the Secure cookie.
#include <gtest/gtest.h>

#include <random>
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

// Who sends a body: nobody known, a visitor's login form, a logged-in user
// (with its token and with a wrong one), and a page whose session is gone
// (its token is still this process's own, so its events may start over).
struct Sender {
    std::string name;
    std::string cookie;
    std::string csrf;
};

bool phoneCommand(const std::string& path) { return path == "/validalogin" || path == "/logout"; }

std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Bodies the runtime never sends: shapes, depths, types, encodings.
std::vector<std::string> malformedBodies() {
    std::vector<std::string> bodies = {
        "",
        "{}",
        "null",
        "[1,2,3]",
        "{\"fields\":" + nested(150000) + "}",
        "{\"params\":{\"a\":" + nested(150000) + "}}",
        nested(150000),
        "{\"fields\":[],\"params\":\"x\"}",
        R"({"fields":{"a":{"b":{"c":1}}}})",
        R"({"params":{"filtros":{"a":["b"]}}})",
        R"({"csrf":1,"page":[]})",
        R"({"csrf":{"a":1},"page":{"b":2}})",
        R"({"csrf":null,"page":1e400})",
        R"({"form":{"x":1}})",
        R"({"form":12})",
        R"({"form":"fmNaoExiste"})",
        R"({"fields":{"usuario":"\u0000","senha":"x\u0000y"}})",
        std::string("{\"fields\":{\"usuario\":\"a") + '\0' + "b\"}}",
        "{\"fields\":{\"usuario\":\"\xc3\x28\xff\"}}",
        "\xef\xbb\xbf{\"fields\":{}}",
        R"({"params":{"opcao":-99999999999999999999999,"id":1.7976931348623157e309}})",
        "usuario=fuzz&senha=x&idUsuario=",
        "--x\r\nContent-Disposition: form-data; name=\"arquivo\"; filename=\"a.png\"\r\n\r\nabc\r\n--x--\r\n",
        "--y\r\nContent-Disposition: form-data\r\n\r\n",
    };
    // Random bytes, and the runtime's own bodies with random bytes changed.
    std::mt19937 random(20251215);
    const std::string seed = R"({"fields":{"usuario":"fuzz","senha":"x"},"params":{"opcao":"1","filtros":{"A":"b"},"lista":["1"]}})";
    for (int i = 0; i < 24; ++i) {
        std::string bytes(random() % 600, '\0');
        for (char& c : bytes) c = static_cast<char>(random() % 256);
        bodies.push_back(bytes);
        std::string mutated = seed;
        for (int n = 0; n < 1 + i % 4; ++n) mutated[random() % mutated.size()] = static_cast<char>(random() % 256);
        bodies.push_back(mutated);
    }
    return bodies;
}

TEST_F(HttpHardening, MalformedBodiesOnEveryRouteAreRefusedAndNeverTakeTheServerDown) {
    Browser logado = loggedIn("admin", "admin");
    Browser visitante(port());
    visitante.open();
    Browser perdido(port());
    perdido.open();
    const std::string telaPerdida = perdido.screenOf("TfmLogin");
    perdido.setCookie("");
    const std::string principal = logado.screenOf("TMainForm");
    const std::string login = visitante.screenOf("TfmLogin");
    const std::vector<Sender> senders = {
        {"nobody", "", ""},
        {"visitor", visitante.cookie(), visitante.csrf()},
        {"logged in", logado.cookie(), logado.csrf()},
        {"wrong token", logado.cookie(), "0123456789abcdef"},
        {"session gone", "", perdido.csrf()},
    };
    const std::vector<std::string> paths = {
        "/s/" + principal + "/menuClick", "/s/" + login + "/btnLoginClick", "/s/" + telaPerdida + "/btnLoginClick",
        "/s/tela999/qualquer", "/open", "/bye", "/wait", "/close/" + principal, "/upload/" + principal + "/menuClick",
        "/validalogin", "/logout",
    };
    const std::vector<std::string> contentTypes = {"application/json", "text/plain", "", "application/x-www-form-urlencoded",
                                                   "multipart/form-data; boundary=x"};
    const std::vector<std::string> bodies = malformedBodies();
    size_t sent = 0;
    for (const Sender& sender : senders)
        for (const std::string& path : paths)
            for (size_t b = 0; b < bodies.size(); ++b) {
                httplib::Client client("127.0.0.1", port());
                httplib::Headers headers;
                if (!sender.cookie.empty()) headers.emplace("Cookie", "VBISESSAO=" + sender.cookie);
                if (!sender.csrf.empty()) headers.emplace("X-CSRF-Token", sender.csrf);
                const std::string& contentType = contentTypes[(b + sent) % contentTypes.size()];
                const httplib::Result r = client.Post(path, headers, bodies[b], contentType);
                ++sent;
                ASSERT_TRUE(r) << sender.name << " " << path << " body " << b << ": no answer";
                EXPECT_GE(r->status, 200) << sender.name << " " << path << " body " << b;
                // The phone app's protocol answers every failed command 500 "{false}"; nothing else may be a 5xx.
                const bool phoneRefusal = phoneCommand(path) && r->status == 500 && r->body == "{false}";
                EXPECT_TRUE(r->status < 500 || phoneRefusal)
                    << sender.name << " " << path << " body " << b << " (" << contentType << "): " << r->status << "\n" << r->body;
            }
    ASSERT_TRUE(server_->running());

    // The bodies that brought the process down or answered 500 get their 4xx, and the body
    // of a request without a session is never read.
    struct Case {
        Sender sender;
        std::string path;
        std::string body;
        int status;
    };
    const std::vector<Case> cases = {
        {senders[2], "/s/" + principal + "/menuClick", "{\"fields\":" + nested(150000) + "}", 400},
        {senders[0], "/s/" + principal + "/menuClick", "{\"fields\":" + nested(150000) + "}", 401},
        {senders[3], "/s/" + principal + "/menuClick", "{\"params\":" + nested(150000) + "}", 403},
        {senders[4], "/s/" + telaPerdida + "/btnLoginClick", "{\"params\":{\"a\":" + nested(150000) + "}}", 400},
        {senders[2], "/s/" + principal + "/menuClick", R"({"params":{"opcao":{"a":{"b":1}}}})", 400},
        {senders[2], "/bye", R"({"csrf":1,"page":2})", 403},
        {senders[2], "/bye", R"({"csrf":null,"page":[]})", 400},
        {senders[2], "/bye", R"({"csrf":[[1]]})", 400},
        {senders[2], "/open", R"({"form":{"x":1}})", 400},
    };
    for (const Case& c : cases) {
        httplib::Client client("127.0.0.1", port());
        httplib::Headers headers;
        if (!c.sender.cookie.empty()) headers.emplace("Cookie", "VBISESSAO=" + c.sender.cookie);
        if (!c.sender.csrf.empty()) headers.emplace("X-CSRF-Token", c.sender.csrf);
        const httplib::Result r = client.Post(c.path, headers, c.body, "application/json");
        ASSERT_TRUE(r) << c.sender.name << " " << c.path;
        EXPECT_EQ(r->status, c.status) << c.sender.name << " " << c.path << " " << c.body.substr(0, 40) << "\n" << r->body;
    }

    // Both sessions still work.
    EXPECT_EQ(logado.event(principal, "menuClick", {}, {{"opcao", "-1"}}).status, 403);
    EXPECT_EQ(visitante.login("ana", "ana123").status, 200);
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
