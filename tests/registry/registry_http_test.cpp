// The registry on the real server: a newer login of the same user ends the
// older browser's session, the session-control screen, and the control panel.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

using test::Browser;

// The server and database are shared by the whole suite, and SESSION_CONTROL is never cleared
// between tests, so several checks read a user's last row.
class RegistryHttp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("registry_http");
        // FALHA, user 4, is there only to make the registry's insert fail through the check
        // constraint added below.
        test::preparaEmpresa(*database_, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"},
                                          {"3", "RUI", "rui", "1"},     {"4", "FALHA", "falha", "1"}});
        // The registry cannot record FALHA's sessions.
        database_->exec("ALTER TABLE SESSION_CONTROL ADD CONSTRAINT SEM_FALHA CHECK (SEQ_PLA_USUARIO <> '4')");
        const db::ConnectionSettings s = database_->settings();
        const int port = test::freePort();
        server_ = new test::ServerProcess(test::configFor(s.address, s.user, s.password, port) + "ProxyConfiavel=10.9.9.9, 127.0.0.1\n", port);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete database_;
    }

    static Browser loggedIn(const std::string& user, const std::string& password) {
        return Browser::loggedIn(server_->port(), user, password);
    }
    // 204 while the browser's session is live, 401 once it is gone.
    static int live(const Browser& b) {
        // Only the session cookie is sent, from a fresh client, so the answer shows the server's
        // view of that session and not the Browser's own state.
        httplib::Client client("127.0.0.1", server_->port());
        const httplib::Result r = client.Get("/live", {{"Cookie", "VBISESSAO=" + b.cookie()}});
        return r ? r->status : -1;
    }
    static db::ResultSet linhas(const std::string& usuario) {
        // The rows are ordered by ID, so row(0) is the user's oldest registration.
        db::Query q("SELECT * FROM SESSION_CONTROL WHERE SEQ_PLA_USUARIO = :U ORDER BY ID");
        return database_->db().open(q.text("U", usuario));
    }

    static test::TestDatabase* database_;
    static test::ServerProcess* server_;
};

test::TestDatabase* RegistryHttp::database_ = nullptr;
test::ServerProcess* RegistryHttp::server_ = nullptr;

TEST_F(RegistryHttp, ASecondLoginOfTheSameUserEndsTheFirstBrowsersSession) {
    Browser primeiro = loggedIn("ana", "ana123");
    const std::string tela = primeiro.screenOf("TMainForm");
    ASSERT_FALSE(tela.empty());
    EXPECT_EQ(live(primeiro), 204);

    // The same user typed in upper case counts as the same user, and this login ends the first
    // browser's session.
    Browser segundo = loggedIn("ANA", "ana123");
    ASSERT_FALSE(segundo.screenOf("TMainForm").empty());
    EXPECT_EQ(live(primeiro), 401) << "the open page notices without a click";
    EXPECT_EQ(live(segundo), 204);
    // An event from the old page gets 401 and a navigate command back to "/".
    const test::Answer depois = primeiro.event(tela, "menuClick", {}, {{"opcao", "1"}});
    EXPECT_EQ(depois.status, 401);
    EXPECT_EQ(depois.first("navigate").value("url", ""), "/");
    primeiro.open();
    EXPECT_FALSE(primeiro.screenOf("TfmLogin").empty()) << "a fresh login form";

    // Ana has two rows. The first is ended, has a logout time and keeps the name as typed ("ana").
    // The second is active, with "ANA" and the browser's user agent.
    const db::ResultSet rows = linhas("2");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.row(0)["ACTIVE"].asInt(), 0);
    EXPECT_FALSE(rows.row(0)["LOGOUT_TIME"].isNull());
    EXPECT_EQ(rows.row(0)["NOME_USUARIO"].str(), "ana");
    EXPECT_EQ(rows.row(1)["ACTIVE"].asInt(), 1);
    EXPECT_EQ(rows.row(1)["NOME_USUARIO"].str(), "ANA");
    EXPECT_EQ(rows.row(1)["USER_AGENT"].str(), test::kDesktopAgent);

    // Logout closes the newer one.
    segundo.event(segundo.screenOf("TMainForm"), "logout");
    // The second browser's logout marks its row inactive and gives it a logout time.
    EXPECT_EQ(linhas("2").row(1)["ACTIVE"].asInt(), 0);
    EXPECT_FALSE(linhas("2").row(1)["LOGOUT_TIME"].isNull());
}

TEST_F(RegistryHttp, TheClientAddressComesFromATrustedProxy) {
    struct Caso {
        const char* forwarded;
        const char* ip;
    };
    for (const Caso& caso : {Caso{"", "127.0.0.1"}, Caso{"203.0.113.9", "203.0.113.9"}, Caso{"1.2.3.4, 198.51.100.7", "198.51.100.7"}}) {
        Browser b(server_->port());
        if (*caso.forwarded) b.addHeader("X-Forwarded-For", caso.forwarded);
        b.open();
        b.login("rui", "rui");
        const db::ResultSet rows = linhas("3");
        // The check reads Rui's newest row, the one this login wrote.
        EXPECT_EQ(rows.row(rows.size() - 1)["IP"].str(), caso.ip) << caso.forwarded;
    }
}

TEST_F(RegistryHttp, ARegistryErrorIsLoggedAndTheLoginGoesOn) {
    // FALHA's insert breaks the constraint, yet the login still reaches the main form.
    Browser b = loggedIn("falha", "falha");
    EXPECT_FALSE(b.screenOf("TMainForm").empty());
    std::string logged;
    // Only files whose names start with Log_sessao_ are read. assign replaces the text, so only
    // the last such file read is kept.
    for (const auto& entry : std::filesystem::directory_iterator(server_->folder() / "Log")) {
        if (entry.path().filename().string().rfind("Log_sessao_", 0) != 0) continue;
        std::ifstream in(entry.path());
        logged.assign(std::istreambuf_iterator<char>(in), {});
    }
    // PostgreSQL folds unquoted names to lower case, so the logged error names the constraint
    // sem_falha.
    EXPECT_NE(logged.find("sem_falha"), std::string::npos) << logged;
}

TEST_F(RegistryHttp, TheSessionControlScreenListsEndsAndDeletesSessions) {
    // The second admin login ends this one's session (401 below), and the screen lists both
    // spellings as rows of their own.
    Browser antigo = loggedIn("Admin", "admin");  // typed otherwise: its own line in the access log
    Browser admin = loggedIn("admin", "admin");
    Browser ana = loggedIn("ana", "ana123");
    Browser rui = loggedIn("rui", "rui");
    EXPECT_EQ(live(antigo), 401);
    // This is a row that closed three days ago, for user 9, so the screen shows "3 dias" for it.
    database_->exec("INSERT INTO SESSION_CONTROL (ID, SEQ_PLA_USUARIO, NOME_USUARIO, SESSION_ID, IP, LAST_TIME, USER_AGENT, ACTIVE, LOGOUT_TIME) "
                    "VALUES (nextval('SEQUENCIA_ID'), '9', 'VELHO', 'velho', '10.0.0.1', LOCALTIMESTAMP - INTERVAL '3 days', 'x', 0, LOCALTIMESTAMP)");

    const test::Answer aberta = admin.post("/open", {{"form", "fmControleSessao"}});
    const nlohmann::json tab = aberta.first("openTab");
    ASSERT_FALSE(tab.is_null()) << aberta.commands.dump();
    EXPECT_EQ(tab.value("caption", ""), "Controle de sessão");
    const std::string html = tab.value("html", "");
    // Days since the last access come from LAST_TIME: 0 for today's two admin logins, and 3 for
    // VELHO.
    for (const char* part : {">Controle de sessão<", ">Limpar todas as sessões<", "title=\"Atualizar\"", ">Sessões ativas<",
                             "width: 70%", ">Log de acesso<", "width: 30%", "<th>Usuário</th><th>ID Sessão</th><th>IP</th><th>Ultimo acesso</th><th>Navegador</th><th>Ações</th>",
                             "title=\"Excluir Sessão\"", "<th hidden>ID</th><th hidden>SEQ_PLA_USUARIO</th><th hidden>USER_DATA</th>",
                             "<td>Admin</td><td>Ultimo acesso a: 0 dias.</td>", "<td>admin</td><td>Ultimo acesso a: 0 dias.</td>",
                             "<td>VELHO</td><td>Ultimo acesso a: 3 dias.</td>"})
        EXPECT_NE(html.find(part), std::string::npos) << part;
    const std::string tela = tab.value("screen", "");

    // Opened again: only activated.
    const test::Answer denovo = admin.post("/open", {{"form", "fmControleSessao"}});
    // A second open adds no tab and only activates the same screen.
    EXPECT_TRUE(denovo.first("openTab").is_null());
    EXPECT_EQ(denovo.first("activateTab").value("screen", ""), tela);

    // "Atualizar" redraws what was read: a row written since does not show.
    database_->exec("INSERT INTO SESSION_CONTROL (ID, SEQ_PLA_USUARIO, NOME_USUARIO, SESSION_ID, IP, LAST_TIME, USER_AGENT, ACTIVE) "
                    "VALUES (nextval('SEQUENCIA_ID'), '9', 'NOVO', 'novo', '10.0.0.1', LOCALTIMESTAMP, 'x', 1)");
    // Atualizar redraws the rows read before, so NOVO, inserted after that, is missing from the
    // new HTML.
    const test::Answer atualizada = admin.event(tela, "btnAtualizarClick");
    ASSERT_FALSE(atualizada.first("replace").is_null());
    EXPECT_EQ(atualizada.first("replace").value("html", "").find("<td>NOVO</td>"), std::string::npos);

    // "Excluir Sessão" asks with Yes and No, and on Yes deletes Ana's row; her session goes on.
    const long long idAna = linhas("2").row(linhas("2").size() - 1)["ID"].asInt();
    const test::Answer pergunta = admin.event(tela, "btnExcluirSessaoClick", {}, {{"id", std::to_string(idAna)}});
    EXPECT_EQ(pergunta.first("ask").value("text", ""), "Deseja Excluir a sessão?");
    EXPECT_EQ(pergunta.first("ask").value("confirm", "") + "/" + pergunta.first("ask").value("cancel", ""), "Yes/No");
    // The answer "nao" changes nothing: there is no replace, and the row is still there.
    EXPECT_TRUE(admin.event(tela, "excluirSessaoResposta", {}, {{"resposta", "nao"}}).first("replace").is_null());
    EXPECT_EQ(database_->db().open("SELECT COUNT(*) AS N FROM SESSION_CONTROL WHERE ID = " + std::to_string(idAna)).front()["N"].asInt(), 1);
    // The click is made again, since "sim" must answer a new question.
    admin.event(tela, "btnExcluirSessaoClick", {}, {{"id", std::to_string(idAna)}});
    const test::Answer excluida = admin.event(tela, "excluirSessaoResposta", {}, {{"resposta", "sim"}});
    EXPECT_TRUE(excluida.alerts().empty()) << excluida.commands.dump();
    EXPECT_EQ(database_->db().open("SELECT COUNT(*) AS N FROM SESSION_CONTROL WHERE ID = " + std::to_string(idAna)).front()["N"].asInt(), 0);
    // Deleting the row does not end Ana's session, so /live still answers 204.
    EXPECT_EQ(live(ana), 204);

    // "Limpar todas as sessões": only the administrator's own row stays open,
    // and the other browsers find themselves logged out.
    const test::Answer limpa = admin.event(tela, "btnLimparSessoesClick");
    EXPECT_TRUE(limpa.alerts().empty()) << limpa.commands.dump();
    const db::ResultSet abertas = database_->db().open("SELECT SEQ_PLA_USUARIO, NOME_USUARIO FROM SESSION_CONTROL WHERE ACTIVE = 1");
    ASSERT_EQ(abertas.size(), 1);
    EXPECT_EQ(abertas.front()["NOME_USUARIO"].str(), "admin");
    EXPECT_EQ(live(rui), 401);
    EXPECT_EQ(live(admin), 204);
    EXPECT_NE(limpa.first("replace").value("html", "").find("<td>admin</td>"), std::string::npos);

    // Closing the tab frees the screen.
    EXPECT_EQ(admin.post("/close/" + tela, nlohmann::json::object()).status, 200);
    EXPECT_EQ(admin.event(tela, "btnAtualizarClick").alerts(), std::vector<std::string>{"Esta tela já foi fechada."});
}

// The control panel keeps its own session in a cookie of its own. Here
// 127.0.0.1 is a trusted proxy: a request straight from this machine leaves
// from 127.0.0.2.
struct Painel {
    explicit Painel(int port, const std::string& origem = "127.0.0.2", std::string encaminhadoPor = "")
        : client("127.0.0.1", port), forwarded(std::move(encaminhadoPor)) {
        client.set_interface(origem);
    }
    httplib::Result get() { return keep(client.Get("/painel", headers())); }
    httplib::Result login(const std::string& usuario, const std::string& senha) {
        std::smatch m;
        // The csrf token comes from the last kept page, so get() must come first. With no match,
        // m[1] is an empty string.
        std::regex_search(page, m, std::regex("name=\"csrf\" value=\"([0-9a-f]+)\""));
        return keep(client.Post("/painel", headers(), httplib::Params{{"csrf", m[1]}, {"usuario", usuario}, {"senha", senha}}));
    }
    httplib::Headers headers() const {
        httplib::Headers h;
        if (!cookie.empty()) h.emplace("Cookie", "VBIPAINEL=" + cookie);
        if (!forwarded.empty()) h.emplace("X-Forwarded-For", forwarded);
        return h;
    }
    // The VBIPAINEL value from Set-Cookie replaces the stored cookie, and an empty value clears
    // it, as after the third failure. Without that header the stored cookie stays as it was.
    httplib::Result keep(httplib::Result r) {
        std::smatch m;
        const std::string set = r ? r->get_header_value("Set-Cookie") : "";
        if (std::regex_search(set, m, std::regex("VBIPAINEL=([^;]*)"))) cookie = m[1];
        if (r) page = r->body;
        return r;
    }
    httplib::Client client;
    std::string forwarded;
    std::string cookie, page;
};

TEST_F(RegistryHttp, TheBuiltInPasswordOpensThePanelOnlyToARequestMadeOnThisMachine) {
    const struct {
        const char* nome;
        const char* origem;
        const char* encaminhadoPor;
        bool entra;
    } casos[] = {
        {"straight from this machine", "127.0.0.2", "", true},
        {"through the proxy on this machine", "127.0.0.1", "203.0.113.5", false},
        {"through the proxy, for a client on this machine", "127.0.0.1", "127.0.0.1", false},
        {"from the proxy's address without its header", "127.0.0.1", "", false},
    };
    for (const auto& caso : casos) {
        Painel painel(server_->port(), caso.origem, caso.encaminhadoPor);
        ASSERT_EQ(painel.get()->status, 200) << caso.nome;
        const bool pedeSenha = painel.page.find("defina PainelSenha no CONFIG.INI") != std::string::npos;
        EXPECT_EQ(pedeSenha, !caso.entra) << caso.nome;
        EXPECT_EQ(painel.page.find("name=\"senha\"") != std::string::npos, caso.entra) << caso.nome << ": the form";
        // Not even a form taken straight from this machine gets through.
        if (!caso.entra) {
            // For a refused case, the form is taken from a direct client with no cookie, so the
            // 403 below comes from where the request leaves and not from the form.
            painel.cookie.clear();
            painel.page = Painel(server_->port()).get()->body;
        }
        const httplib::Result r = painel.login("veltrimax", "rabo3mul");
        ASSERT_TRUE(r) << caso.nome;
        // Success answers with a 303 redirect, and a refusal with 403.
        EXPECT_EQ(r->status, caso.entra ? 303 : 403) << caso.nome;
        painel.get();
        EXPECT_EQ(painel.page.find("Monitor do servidor") != std::string::npos, caso.entra) << caso.nome;
    }
}

// Two wrong passwords show the invalid-login message. The third try, under another user name,
// shows "Login Failed" and clears the panel cookie, so the failures are counted per panel session
// and not per user name.
TEST_F(RegistryHttp, TheControlPanelEndsItsSessionAtTheThirdFailure) {
    Painel painel(server_->port());
    ASSERT_EQ(painel.get()->status, 200);
    EXPECT_NE(painel.page.find("name=\"senha\""), std::string::npos);
    for (int tentativa = 1; tentativa <= 2; ++tentativa) {
        painel.login("veltrimax", "senha-errada-secreta");
        EXPECT_NE(painel.page.find("Usuário ou senha inválidos."), std::string::npos) << tentativa;
    }
    const std::string antes = painel.cookie;
    painel.login("outro", "rabo3mul");
    EXPECT_NE(painel.page.find("Login Failed"), std::string::npos);
    EXPECT_TRUE(painel.cookie.empty()) << "the panel session is ended";

    // The output names the attempt number and the user, and contains neither password that was
    // tried.
    const std::string output = server_->output();
    EXPECT_NE(output.find("tentativa 3 de login falhou para o usuário 'outro'"), std::string::npos) << output;
    EXPECT_EQ(output.find("senha-errada-secreta"), std::string::npos) << "passwords are never logged";
    EXPECT_EQ(output.find("rabo3mul"), std::string::npos);
}

TEST_F(RegistryHttp, TheControlPanelShowsTheServerMonitor) {
    Browser ana = loggedIn("ana", "ana123");
    // An open session of another process sharing the database.
    database_->exec("INSERT INTO SESSION_CONTROL (ID, SEQ_PLA_USUARIO, NOME_USUARIO, SESSION_ID, IP, LAST_TIME, USER_AGENT, ACTIVE, INSTANCIA) "
                    "VALUES (nextval('SEQUENCIA_ID'), '9', 'OUTRO', 'de-outro-processo', '10.0.0.7', LOCALTIMESTAMP, 'x', 1, 424242)");
    Painel painel(server_->port());
    painel.get();
    // The built-in name and password are accepted in another letter case.
    const httplib::Result entrou = painel.login("VELTRIMAX", "Rabo3Mul");  // any letter case
    ASSERT_EQ(entrou->status, 303);
    painel.get();
    const std::string& html = painel.page;
    // The other process's row starts with its INSTANCIA, 424242. Rows of this process end their
    // first cell with " (este processo)".
    for (const char* part : {"Monitor do servidor", ">Session Control<", "<th>ID da sessão</th>", "<td>ANA</td><td>127.0.0.1</td>",
                             "<th>SESSION_ID</th>", "<th>USER_AGENT</th>", "<th>LOGOUT_TIME</th>", "Respondido pelo processo <strong>",
                             ">Todos os processos<", "<td>424242</td><td>OUTRO</td><td>de-outro-processo</td><td>10.0.0.7</td>",
                             " (este processo)</td><td>ana</td>"})
        EXPECT_NE(html.find(part), std::string::npos) << part;
    // Every row of SESSION_CONTROL, unpaged.
    const long long rows = database_->db().open("SELECT COUNT(*) AS N FROM SESSION_CONTROL").front()["N"].asInt();
    // Rows after the grid marker are counted by each "<tr><td>", and the count must equal the
    // table's row count, so the grid is not paged.
    const std::string grid = html.substr(html.find("data-grid=\"session-control\""));
    long long shown = 0;
    for (size_t at = grid.find("<tr><td>"); at != std::string::npos; at = grid.find("<tr><td>", at + 1)) ++shown;
    EXPECT_EQ(shown, rows);
    // The row is removed so later tests do not see another process's open session.
    database_->exec("DELETE FROM SESSION_CONTROL WHERE SESSION_ID = 'de-outro-processo'");

    // A web session's cookie is no panel session.
    httplib::Client client("127.0.0.1", server_->port());
    // Ana's web cookie, sent as VBIPAINEL, does not open the panel.
    const httplib::Result outro = client.Get("/painel", {{"Cookie", "VBIPAINEL=" + ana.cookie()}});
    EXPECT_EQ(outro->body.find("Session Control"), std::string::npos);
}

}  // namespace
}  // namespace vbi
