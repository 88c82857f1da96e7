// Password guessing, on the real server binary: failed logins of one name from
// one address slow the next attempts of that pair through every way in (login
// form, start URL, "/validalogin", "/painel") and across sessions, with the
// usual answers; other names and other addresses are not slowed; a success
// clears the count.
#include <gtest/gtest.h>

#include <regex>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

using test::Browser;

constexpr const char* kInvalido = "Usuário ou Senha Inválidos!";
constexpr const char* kPainelInvalido = "Usuário ou senha inválidos.";

enum class Porta { Formulario, UrlInicial, Celular, Painel };
constexpr Porta kPortas[] = {Porta::Formulario, Porta::UrlInicial, Porta::Celular, Porta::Painel};

class LoginThrottleHttp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("web_throttle");
        test::preparaEmpresa(*database_, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"}, {"3", "RUI", "rui", "1"}});
        const db::ConnectionSettings s = database_->settings();
        const int port = test::freePort();
        // Loopback is a trusted proxy here, so each test names its client's address.
        // The panel's own password: the built-in one would not be taken through a proxy.
        server_ = new test::ServerProcess(
            test::configFor(s.address, s.user, s.password, port) + "ProxyConfiavel=127.0.0.1\nPainelSenha=Cofre-77\n", port);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete database_;
    }

    // One login through the door from `endereco`; true when it logged in. A
    // failure must answer exactly as the door always did.
    static bool entra(Porta porta, const std::string& usuario, const std::string& senha, const std::string& endereco) {
        const httplib::Headers origem{{"X-Forwarded-For", endereco}};
        switch (porta) {
            case Porta::Formulario: {
                Browser b(server_->port());
                b.addHeader("X-Forwarded-For", endereco);
                b.open();
                const test::Answer a = b.login(usuario, senha);
                if (!a.first("navigate").is_null() && a.alerts().empty()) return true;
                EXPECT_EQ(a.alerts(), std::vector<std::string>{kInvalido});
                return false;
            }
            case Porta::UrlInicial: {
                Browser b(server_->port());
                b.addHeader("X-Forwarded-For", endereco);
                b.open("/?usuario=" + usuario + "&senha=" + senha);
                if (!b.screenOf("TMainForm").empty()) return true;
                EXPECT_FALSE(b.screenOf("TfmLogin").empty());
                return false;
            }
            case Porta::Celular: {
                httplib::Client client("127.0.0.1", server_->port());
                const httplib::Result r = client.Get(("/validalogin?usuario=" + usuario + "&senha=" + senha).c_str(), origem);
                if (r && r->status == 200) return true;
                EXPECT_TRUE(r && r->status == 500 && r->body == "{false}");
                return false;
            }
            case Porta::Painel: {
                httplib::Client client("127.0.0.1", server_->port());
                const httplib::Result form = client.Get("/painel", origem);
                std::smatch m;
                const std::regex csrf("name=\"csrf\" value=\"([^\"]*)\""), cookie("VBIPAINEL=([^;]*)");
                const std::string setCookie = form ? form->get_header_value("Set-Cookie") : "";
                if (!form || !std::regex_search(form->body, m, csrf)) throw std::runtime_error("no panel form");
                const std::string token = m[1];
                if (!std::regex_search(setCookie, m, cookie)) throw std::runtime_error("no panel cookie");
                httplib::Headers headers = origem;
                headers.emplace("Cookie", "VBIPAINEL=" + std::string(m[1]));
                const httplib::Result r =
                    client.Post("/painel", headers, httplib::Params{{"csrf", token}, {"usuario", usuario}, {"senha", senha}});
                if (r && r->status == 303) return true;
                EXPECT_TRUE(r && r->body.find(kPainelInvalido) != std::string::npos);
                return false;
            }
        }
        return false;
    }

    static test::TestDatabase* database_;
    static test::ServerProcess* server_;
};

test::TestDatabase* LoginThrottleHttp::database_ = nullptr;
test::ServerProcess* LoginThrottleHttp::server_ = nullptr;

TEST_F(LoginThrottleHttp, FailuresThroughAnyDoorSlowTheNextAttemptsOfThatNameFromThatAddress) {
    const struct {
        std::string usuario, senha;
        std::vector<Porta> portasDoUsuario;  // where the right password would let the name in
    } nomes[] = {
        {"ADMIN", "admin", {Porta::Formulario, Porta::UrlInicial, Porta::Celular}},
        {"veltrimax", "cofre-77", {Porta::Painel}},  // the control panel's own user
    };
    for (const auto& nome : nomes) {
        // Twelve failures, spread over every door and over many sessions.
        for (int volta = 0; volta < 3; ++volta)
            for (const Porta porta : kPortas) EXPECT_FALSE(entra(porta, nome.usuario, "errada", "10.1.1.1")) << nome.usuario;
        // Now the right password waits too, and the answers do not tell.
        for (const Porta porta : nome.portasDoUsuario)
            EXPECT_FALSE(entra(porta, nome.usuario, nome.senha, "10.1.1.1")) << nome.usuario << " is slowed";
        // Not a lock-out: the same name from elsewhere gets in.
        EXPECT_TRUE(entra(nome.portasDoUsuario.front(), nome.usuario, nome.senha, "10.2.2.2")) << nome.usuario;
    }
    // Another name from the slowed address is not slowed.
    EXPECT_TRUE(entra(Porta::Formulario, "ana", "ana123", "10.1.1.1"));
}

TEST_F(LoginThrottleHttp, ASuccessClearsTheCount) {
    for (int vez = 0; vez < 3; ++vez) {
        for (int falha = 0; falha < 5; ++falha) EXPECT_FALSE(entra(kPortas[falha % 4], "rui", "errada", "10.3.3.3"));
        EXPECT_TRUE(entra(Porta::Celular, "rui", "rui", "10.3.3.3")) << vez;
    }
}

}  // namespace
}  // namespace vbi
