// The login, the start URL, the main window and the layer's checks, on the
// real server binary with browsers that keep their own cookies.
#include <gtest/gtest.h>

#include <thread>

#include "base/compiler_warnings.hpp"
#include "common/cipher.hpp"
#include "database/error.hpp"
#include "navigation/menu.hpp"
#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

using test::Browser;

// The one alert for every refused login in these tests; a blocked user gets the same text as a
// wrong password, so the answer does not tell the two apart.
constexpr const char* kInvalido = "Usuário ou Senha Inválidos!";
// Sent together with kInvalido on the failed attempt that ends the session, after three counted
// failures.
constexpr const char* kExcesso = "Aplicação Finalizada por Excesso de Tentativas de Login!";

// One test database and one server process serve every test of the suite. Both are created once in
// SetUpTestSuite and deleted in TearDownTestSuite, so sessions, grants and failure counts live on
// the same server from test to test.
class WebLogin : public ::testing::Test {
protected:
    // The database is filled before the server starts, because the server's configuration is built
    // from the database's connection settings.
    static void SetUpTestSuite() {
        // The name given here is the test database's own name.
        database_ = new test::TestDatabase("web_login");
        // Each row gives a user's sequence, login name, password and a fourth column. BLOQ is the
        // user that FailedAttemptsEndTheSessionAfterTheThird expects to be refused even with its
        // right password.
        test::preparaEmpresa(*database_, {
            {"1", "ADMIN", "admin", "9"},
            {"2", "ANA", "ana123", "1"},
            {"3", "BLOQ", "bloq", "X"},
            {"4", "CHEFE", "chefe", "9"},
            {"5", "RUI", "rui", "1"},
        });
        // The administrator CHEFE cannot be given the "Configuração" options.
        database_->exec("ALTER TABLE MENU_ITENS ADD CONSTRAINT SEM_CHEFE CHECK (SEQ_PLA_USUARIO <> '4')");
        // Ana may see one dashboard, whose title tries to get markup onto the page.
        nav::criaMenuPadrao(database_->db(), [](const std::string&) {});
        // Option 113 under the configuration menu points to fmRelatorioSafra. The server has no
        // such screen, so opening it later is expected to report that class TfmRelatorioSafra was
        // not found.
        nav::gravaOpcaoMenu(database_->db(), nav::kMenuConfiguracao, 113, "Relatórios de safra", "S", "", "", "fmRelatorioSafra");
        // Dashboard 901's title carries an img tag. TwoBrowsersKeepTheirOwnUsers expects it on the
        // page only in its escaped form.
        nav::gravaOpcaoDashboard(database_->db(), "<img src=x onerror=alert(1)> Vendas", "901");
        // Grants sequence '2' (ANA) the menu option of dashboard 901. The option's ID comes from
        // MENU_OPCOES, and the new row's ID comes from SEQUENCIA_ID.
        database_->exec(
            "INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) SELECT nextval('SEQUENCIA_ID'), ID, '2' "
            "FROM MENU_OPCOES WHERE ID_DASHBOARD = 901");
        const db::ConnectionSettings s = database_->settings();
        // Each suite takes its own free port, and the browsers and raw clients below reach the
        // server through server_->port().
        const int port = test::freePort();
        // TempoSessao=4000 is appended to the generated configuration. It keeps the idle time-out
        // short enough for AnIdleSessionTimesOutToAFreshLoginForm to wait past it.
        server_ = new test::ServerProcess(test::configFor(s.address, s.user, s.password, port) + "TempoSessao=4000\n", port);
    }
    // The server goes first and the database after it, the reverse of the order of creation.
    static void TearDownTestSuite() {
        delete server_;
        delete database_;
    }

    // A fresh browser with its own cookies. The agent string decides whether the server treats it
    // as a phone or a desktop.
    static Browser browser(const char* agent = test::kDesktopAgent) { return Browser(server_->port(), agent); }
    // Each call logs in through a new browser, and so through a new session.
    static Browser loggedIn(const std::string& user, const std::string& password) {
        return Browser::loggedIn(server_->port(), user, password);
    }

    static test::TestDatabase* database_;
    static test::ServerProcess* server_;
};

// Null until SetUpTestSuite runs; the tests use them only through the fixture.
test::TestDatabase* WebLogin::database_ = nullptr;
test::ServerProcess* WebLogin::server_ = nullptr;

TEST_F(WebLogin, TheFirstPageIsTheLoginFormWithASessionCookie) {
    httplib::Client client("127.0.0.1", server_->port());
    const httplib::Result page = client.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // Only the session cookie's name and flags are checked here, never its value.
    const std::string cookie = page->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("VBISESSAO="), std::string::npos);
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_NE(cookie.find("SameSite=Lax"), std::string::npos);

    const std::string& html = page->body;
    // The markers of the login screen, including the data-csrf attribute that carries the page's
    // token.
    for (const char* part : {"data-class=\"TfmLogin\"", "placeholder=\"Usuário\"", "placeholder=\"Senha\"", "type=\"password\"",
                             "/files/Images/logo.png", ">Login</button>", "<title>VeltrimaxBI</title>", "rel=\"icon\"", "data-csrf=\""})
        EXPECT_NE(html.find(part), std::string::npos) << part;

    // The login form loads only the runtime and its styles; the application's
    // other files come with the screens that use them, and are served.
    for (const char* file : {"files/css/veltrimaxBI.css", "files/js/veltrimaxBI-runtime.js"})
        EXPECT_NE(html.find(file), std::string::npos) << file;
    // None of these names may occur anywhere in the login page's HTML, not even inside a path.
    for (const char* library : {"jquery", "html2canvas", "widget_circle", "BadgeText", "menuMobile", "debouncedresize", "tabulator",
                                "codemirror", "tom-select", "bootstrap-icons", "bootstrap.bundle", "echarts"})
        EXPECT_EQ(html.find(library), std::string::npos) << library;
    // These files must be served with 200 even though the login page does not refer to them;
    // veltrimaxBI.css is in both lists.
    for (const char* file : {"files/js/html2canvas.js", "files/css/menuMobile.css", "files/css/veltrimaxBI.css", "files/js/jquery-ui.min.js",
                             "files/js/jquery.debouncedresize.js", "files/js/widget_circle.min.js", "files/js/BadgeText.js"}) {
        VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
        const std::string path = "/" + std::string(file);
        VBI_GCC12_RESTRICT_END
        const httplib::Result served = client.Get(path.c_str());
        ASSERT_TRUE(served) << file;
        EXPECT_EQ(served->status, 200) << file;
    }
}

// The default decompression is turned off so that the Content-Encoding header and the compressed
// body stay as the server sent them.
TEST_F(WebLogin, StaticFilesAreCachedAndCompressed) {
    httplib::Client client("127.0.0.1", server_->port());
    client.set_decompress(false);
    const httplib::Result css = client.Get("/files/css/veltrimaxBI.css", {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(css);
    EXPECT_EQ(css->status, 200);
    // The file may be cached for a year (31536000 seconds).
    EXPECT_NE(css->get_header_value("Cache-Control").find("max-age=31536000"), std::string::npos);
    EXPECT_EQ(css->get_header_value("Content-Encoding"), "gzip");
    const httplib::Result icon = client.Get("/favicon.ico");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->status, 200);
    // Over 100 bytes, so an empty reply for the icon does not pass.
    EXPECT_GT(icon->body.size(), 100u);
    for (const char* vendor : {"/files/vendor/jquery/dist/jquery.min.js", "/files/vendor/sweetalert2/dist/sweetalert2.all.min.js",
                               "/files/vendor/notyf/notyf.min.js", "/files/vendor/bootstrap/dist/css/bootstrap.min.css"}) {
        const httplib::Result lib = client.Get(vendor);
        ASSERT_TRUE(lib) << vendor;
        EXPECT_EQ(lib->status, 200) << vendor;
    }
}

TEST_F(WebLogin, FailedAttemptsEndTheSessionAfterTheThird) {
    Browser b = browser();
    b.open();
    // Kept so that it can be sent again once the session is gone.
    const std::string firstCookie = b.cookie();
    // Three wrong passwords for ADMIN, each answered with the single invalid-login alert. The
    // logins with empty fields in between send no commands; had they counted, the session would
    // end before the fourth attempt.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_EQ(b.login("ADMIN", "errada").alerts(), std::vector<std::string>{kInvalido}) << attempt;
        // Empty fields do nothing and count nothing.
        EXPECT_TRUE(b.login("", "x").commands.empty());
        EXPECT_TRUE(b.login("ADMIN", "   ").commands.empty());
    }
    // This is the fourth counted failure. It brings both alerts and a navigate command, even
    // though the name and password belong to BLOQ.
    const test::Answer fourth = b.login("BLOQ", "bloq");  // a blocked user fails like a wrong password
    EXPECT_EQ(fourth.alerts(), (std::vector<std::string>{kInvalido, kExcesso}));
    EXPECT_FALSE(fourth.first("navigate").is_null());

    // The session is gone: its cookie leads to a fresh login form.
    b.setCookie(firstCookie);
    // Sent with the ended session's cookie, the login is refused with 401 and the browser is sent
    // to /. Opening the page then gives a new cookie and the login screen.
    const test::Answer after = b.login("ADMIN", "admin");
    EXPECT_EQ(after.status, 401);
    EXPECT_EQ(after.first("navigate").value("url", ""), "/");
    b.open();
    EXPECT_NE(b.cookie(), firstCookie);
    EXPECT_FALSE(b.screenOf("TfmLogin").empty());
}

TEST_F(WebLogin, AValidLoginOpensTheMainWindowWithItsMenu) {
    Browser b = browser();
    b.open();
    const std::string before = b.cookie();
    // The name has spaces inside and around it and a different case from the stored ADMIN. The
    // password also differs in case from 'admin', and the test still expects a login with no
    // alert.
    const test::Answer answer = b.login(" a d m i n ", "ADMIN");
    EXPECT_TRUE(answer.alerts().empty());
    EXPECT_EQ(answer.first("navigate").value("url", ""), "/");
    // The cookie changes at login, so the token handed out with the login form cannot be used
    // afterwards.
    EXPECT_NE(b.cookie(), before) << "a new session token at login";

    b.open();
    const std::string& html = b.html();
    // screenOf gives the id of the page's screen of that class, or an empty string when there is
    // none.
    ASSERT_FALSE(b.screenOf("TMainForm").empty()) << html;
    for (const char* part : {">Menu<", ">Configuração<", ">Controle de acessos<", ">Controle de sessão<", ">Exportação/Importação<",
                             ">Parâmetros<", ">Logout<", "data-tab=\"vbi-inicio\"", "<span>Inicio</span>", "vbi-menu-collapsed"})
        EXPECT_NE(html.find(part), std::string::npos) << part;
    // ADMIN's menu holds the configuration entries but no Cadastros entry.
    EXPECT_EQ(html.find(">Cadastros<"), std::string::npos);
    // Its menu's icons, and no grid or editor before a screen needs one.
    EXPECT_NE(html.find("bootstrap-icons.min.css"), std::string::npos);
    EXPECT_EQ(html.find("tabulator"), std::string::npos);

    // The token known before the login opens nothing.
    Browser stale = browser();
    // A second browser holding the token from before the login gets no main window from it.
    stale.setCookie(before);
    stale.open();
    EXPECT_TRUE(stale.screenOf("TMainForm").empty());
}

TEST_F(WebLogin, AFailureToGrantTheAdministratorsOptionsEndsTheLoginAttempt) {
    // The same failure is driven once through the login form and once through the start URL.
    for (const bool byUrl : {false, true}) {
        Browser b = browser();
        b.open();
        // In the start-URL case the answer stays empty, and the error shows up among the page's
        // own commands instead.
        const test::Answer answer = byUrl ? test::Answer{} : b.login("chefe", "chefe");
        if (byUrl) {
            b.open("/?usuario=chefe&senha=chefe");
            const nlohmann::json commands = b.pageCommands();
            // Exactly one page command, whose text names the sem_chefe constraint, the one
            // refusing CHEFE's grant.
            ASSERT_EQ(commands.size(), 1u) << commands.dump();
            EXPECT_NE(commands[0].value("text", "").find("sem_chefe"), std::string::npos) << commands.dump();
        } else {
            ASSERT_EQ(answer.alerts().size(), 1u);
            EXPECT_NE(answer.alerts()[0].find("sem_chefe"), std::string::npos) << answer.alerts()[0];
            // With no navigate command, the browser stays where it was. The next open shows
            // whether it is still on the login screen.
            EXPECT_TRUE(answer.first("navigate").is_null());
            b.open();
        }
        // Both ways end on the login form without a main window, so a failed grant leaves no
        // session logged in.
        EXPECT_FALSE(b.screenOf("TfmLogin").empty()) << (byUrl ? "start URL" : "login form");
        EXPECT_TRUE(b.screenOf("TMainForm").empty());
    }
}

TEST_F(WebLogin, TwoBrowsersKeepTheirOwnUsers) {
    Browser admin = loggedIn("admin", "admin");
    Browser ana = loggedIn("ana", "ana123");
    admin.open();
    EXPECT_NE(admin.html().find(">Configuração<"), std::string::npos);
    // Ana's HTML is the page from her own login, and the admin's page does not change it.
    EXPECT_EQ(ana.html().find(">Configuração<"), std::string::npos);
    EXPECT_NE(ana.html().find(">Dashboards<"), std::string::npos);
    // Markup in a dashboard title reaches the page as text.
    EXPECT_NE(ana.html().find("&lt;img src=x onerror=alert(1)&gt; Vendas"), std::string::npos);
    EXPECT_EQ(ana.html().find("<img src=x"), std::string::npos);

    // Ana's session cannot reach the administrator's screens, neither from her
    // menu nor by naming the screen.
    const test::Answer click = ana.event(ana.screenOf("TMainForm"), "menuClick", {}, {{"opcao", "100"}});
    EXPECT_EQ(click.status, 403);
    EXPECT_TRUE(click.first("openTab").is_null());
    // Naming the screen directly gets 403 and one alert saying access is denied.
    const test::Answer byName = ana.post("/open", {{"form", "fmControleSessao"}});
    EXPECT_EQ(byName.status, 403);
    ASSERT_EQ(byName.alerts().size(), 1u);
    EXPECT_NE(byName.alerts()[0].find("Acesso negado"), std::string::npos);
    EXPECT_TRUE(byName.first("openTab").is_null());

    // The administrator's option exists in the menu, but this server has no such screen.
    for (const test::Answer& a : {admin.event(admin.screenOf("TMainForm"), "menuClick", {}, {{"opcao", "113"}}),
                                  admin.post("/open", {{"form", "fmRelatorioSafra"}})}) {
        EXPECT_EQ(a.status, 200);
        EXPECT_EQ(a.alerts(), std::vector<std::string>{"Classe 'TfmRelatorioSafra' não encontrada."});
        EXPECT_TRUE(a.first("openTab").is_null());
    }

    // Another browser's screen is not found in this session (screen names are
    // numbered per session, so a tab only the administrator opened is one Ana lacks).
    const std::string abaDoAdmin = admin.post("/open", {{"form", "fmControleSessao"}}).first("openTab").value("screen", "");
    ASSERT_FALSE(abaDoAdmin.empty());
    // Sending that id from Ana's session finds no such screen there, and the answer says it was
    // already closed.
    EXPECT_EQ(ana.event(abaDoAdmin, "fecha").alerts(), std::vector<std::string>{"Esta tela já foi fechada."});
}

TEST_F(WebLogin, ScreensAndEventsNeedALogin) {
    Browser b = browser();
    b.open();
    // Without a login, opening a screen by name gets 403 and no tab.
    const test::Answer open = b.post("/open", {{"form", "fmControleSessao"}});
    EXPECT_EQ(open.status, 403);
    EXPECT_TRUE(open.first("openTab").is_null());
    // Guessing the main window's screen id before logging in finds nothing of it.
    const test::Answer guessed = b.event("tela2", "menuClick", {}, {{"opcao", "100"}});
    EXPECT_TRUE(guessed.first("openTab").is_null());
}

TEST_F(WebLogin, StateChangingRequestsNeedTheSessionsCsrfToken) {
    Browser b = browser();
    b.open();
    const std::string token = b.csrf();
    const std::string screen = b.screenOf("TfmLogin");
    Browser other = browser();
    other.open();

    // Three wrong tokens are tried: an empty one, a short made-up one, and another session's valid
    // token. Each is refused with 403 and does not navigate.
    for (const std::string& wrong : {std::string(), std::string("0123"), other.csrf()}) {
        b.setCsrf(wrong);
        const test::Answer refused = b.event(screen, "btnLoginClick", {{"usuario", "ADMIN"}, {"senha", "admin"}});
        EXPECT_EQ(refused.status, 403) << wrong;
        EXPECT_TRUE(refused.first("navigate").is_null());
    }
    // After the refused logins the page still shows the login form. The session's token is the
    // same on the next page load.
    b.open();
    EXPECT_FALSE(b.screenOf("TfmLogin").empty()) << "no refused request logged the session in";
    EXPECT_EQ(b.csrf(), token);
}

TEST_F(WebLogin, TheStartUrlLogsInAndIsThenForgotten) {
    Browser b = browser();
    // The extra iddashboard parameter does not stop the login, and the different case of the
    // password does not either.
    EXPECT_EQ(b.open("/?usuario=admin&senha=AdmiN&iddashboard=55"), 200);
    EXPECT_FALSE(b.screenOf("TMainForm").empty()) << b.html();
    // The captured output of the server process must not contain the password given in the URL.
    EXPECT_EQ(server_->output().find("AdmiN"), std::string::npos) << "the password reached the server's output";

    Browser wrong = browser();
    // A wrong password in the start URL leaves the browser on the login form.
    wrong.open("/?usuario=admin&senha=nao");
    EXPECT_FALSE(wrong.screenOf("TfmLogin").empty());
    // Only one of the two parameters: the login form, nothing counted.
    wrong.open("/?usuario=admin");
    EXPECT_FALSE(wrong.screenOf("TfmLogin").empty());
}

TEST_F(WebLogin, TheStartUrlLogsInOnlyOnAPageLoadTheUserStarted) {
    // Each case gives the fetch headers of a page load and whether the start URL should log in
    // with them.
    const struct {
        httplib::Headers headers;
        bool logsIn;
    } cases[] = {
        {{}, true},  // a bookmark, or the phone app in an older browser
        {{{"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}}, true},
        {{{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}}, false},
        {{{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "iframe"}}, false},
        {{{"Referer", "https://outro.example/pagina"}}, false},
    };
    for (const auto& c : cases) {
        std::string described;
        // A label of the case's headers, used only in failure messages.
        for (const auto& [name, value] : c.headers) described += name + ": " + value + "; ";
        Browser b = browser();
        for (const auto& [name, value] : c.headers) b.addHeader(name, value);
        EXPECT_EQ(b.open("/?usuario=ana&senha=ana123&iddashboard=7"), 200) << described;
        // The main window must appear exactly when the case expects a login. Otherwise the login
        // form must show.
        EXPECT_EQ(!b.screenOf("TMainForm").empty(), c.logsIn) << described;
        if (!c.logsIn) {
            EXPECT_FALSE(b.screenOf("TfmLogin").empty()) << described;
        }
    }
}

TEST_F(WebLogin, AWithdrawnGrantNoLongerOpensItsScreenFromTheMenu) {
    // Rui is granted Ana's dashboard, logs in with it in his menu, and then loses the grant.
    database_->exec(
        "INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) SELECT nextval('SEQUENCIA_ID'), ID, '5' "
        "FROM MENU_OPCOES WHERE ID_DASHBOARD = 901");
    Browser rui = loggedIn("rui", "rui");
    // The ID of dashboard 901's option, read from the database because Rui's menu entry carries it
    // as data-param-opcao.
    const std::string opcao = database_->db().open("SELECT ID FROM MENU_OPCOES WHERE ID_DASHBOARD = 901").front()["ID"].str();
    ASSERT_NE(rui.html().find("data-param-opcao=\"" + opcao + "\""), std::string::npos) << rui.html();
    // The grant is removed after Rui's menu was built, so the entry is still on his page.
    database_->exec("DELETE FROM MENU_ITENS WHERE SEQ_PLA_USUARIO = '5'");

    // The click is checked against the current grants and refused with 403 and one access-denied
    // alert, whatever the page shows.
    const test::Answer click = rui.event(rui.screenOf("TMainForm"), "menuClick", {}, {{"opcao", opcao}});
    EXPECT_EQ(click.status, 403);
    ASSERT_EQ(click.alerts().size(), 1u);
    EXPECT_NE(click.alerts()[0].find("Acesso negado"), std::string::npos) << click.alerts()[0];
    EXPECT_TRUE(click.first("openTab").is_null());
}

TEST_F(WebLogin, TooManyStartUrlFailuresEndTheSession) {
    Browser b = browser();
    // Three wrong passwords by start URL on the same browser session each show the login form.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        b.open("/?usuario=admin&senha=nao");
        EXPECT_FALSE(b.screenOf("TfmLogin").empty()) << attempt;
    }
    const std::string cookie = b.cookie();
    // The fourth failure ends the session. The page says so and offers no login form.
    b.open("/?usuario=admin&senha=nao");
    EXPECT_NE(b.html().find("Sessão encerrada."), std::string::npos) << b.html();
    EXPECT_TRUE(b.screenOf("TfmLogin").empty());
    // A new page is a new session with a new count.
    b.open("/?usuario=admin&senha=admin");
    EXPECT_NE(b.cookie(), cookie);
    EXPECT_FALSE(b.screenOf("TMainForm").empty());
}

TEST_F(WebLogin, LogoutEndsTheSession) {
    Browser b = loggedIn("admin", "admin");
    const std::string cookie = b.cookie();
    // The logout is answered with a navigate to /. The old cookie then opens only the login form
    // and is replaced by a new one.
    const test::Answer out = b.event(b.screenOf("TMainForm"), "logout");
    EXPECT_EQ(out.first("navigate").value("url", ""), "/");
    b.setCookie(cookie);
    b.open();
    EXPECT_FALSE(b.screenOf("TfmLogin").empty());
    EXPECT_NE(b.cookie(), cookie);
}

TEST_F(WebLogin, APhoneGetsThePhoneHome) {
    Browser phone = browser(test::kPhoneAgent);
    phone.open();
    // The phone is already marked on the login page, through vbi-celular.
    EXPECT_NE(phone.html().find("vbi-celular"), std::string::npos);
    phone.login("ana", "ana123");
    phone.open();
    // A phone's home is TfmInicioMobile, with the dashboards but no Menu entry.
    ASSERT_FALSE(phone.screenOf("TfmInicioMobile").empty()) << phone.html();
    EXPECT_NE(phone.html().find(">VeltrimaxBI<"), std::string::npos);
    EXPECT_NE(phone.html().find(">Dashboards<"), std::string::npos);
    EXPECT_EQ(phone.html().find(">Menu<"), std::string::npos);
    // A phone's browser without the app has no other way out.
    EXPECT_NE(phone.html().find(">Logout<"), std::string::npos);
    const test::Answer out = phone.event(phone.screenOf("TfmInicioMobile"), "logout");
    EXPECT_EQ(out.first("navigate").value("url", ""), "/");
    phone.open();
    EXPECT_FALSE(phone.screenOf("TfmLogin").empty());

    // A tablet is not a phone.
    Browser tablet = browser("Mozilla/5.0 (iPad; CPU OS 17_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148 Safari/604.1");
    tablet.open();
    tablet.login("ana", "ana123");
    tablet.open();
    EXPECT_FALSE(tablet.screenOf("TMainForm").empty());
}

TEST_F(WebLogin, AClosedBrowserEndsTheSessionButAReloadDoesNot) {
    // The page closes: after a short grace the session is gone.
    Browser closed = loggedIn("admin", "admin");
    const std::string closedCookie = closed.cookie();
    // A goodbye carries the session's CSRF token and the page's id, and is answered with 204.
    EXPECT_EQ(closed.post("/bye", {{"csrf", closed.csrf()}, {"page", closed.page()}}, false).status, 204);

    // A reload says goodbye and comes straight back: the session stays. (Other
    // users: a newer login of the same user would end the older session.)
    Browser reloaded = loggedIn("ana", "ana123");
    // The goodbye is followed at once by a new page load of the same session. After the grace
    // period that session is expected to still show the main window.
    reloaded.post("/bye", {{"csrf", reloaded.csrf()}, {"page", reloaded.page()}}, false);
    reloaded.open();

    // A page that another page of the same session replaced does not speak for it,
    // and a goodbye without the session's token is refused.
    Browser replaced = loggedIn("rui", "rui");
    const std::string oldPage = replaced.page();
    replaced.open();
    // A goodbye naming the page that the newer load replaced is expected to leave the session
    // alive.
    replaced.post("/bye", {{"csrf", replaced.csrf()}, {"page", oldPage}}, false);
    // A goodbye with a wrong token is refused with 403.
    EXPECT_EQ(replaced.post("/bye", {{"csrf", "x"}, {"page", replaced.page()}}, false).status, 403);

    // 2500 ms covers the 1000 ms grace period plus several 500 ms sweeps.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // grace here: 1000 ms, sweep every 500 ms
    closed.setCookie(closedCookie);
    // Only the closed browser's session is gone; its old cookie leads to the login form.
    closed.open();
    EXPECT_FALSE(closed.screenOf("TfmLogin").empty());
    for (Browser* b : {&reloaded, &replaced}) {
        b->open();
        EXPECT_FALSE(b->screenOf("TMainForm").empty());
    }
}

TEST_F(WebLogin, AnIdleSessionTimesOutToAFreshLoginForm) {
    Browser b = loggedIn("admin", "admin");
    const std::string screen = b.screenOf("TMainForm");
    ASSERT_FALSE(screen.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(4700));  // the server's time-out is 4000 ms here
    // Once the 4000 ms time-out has passed, an event on the old screen gets 401 and a navigate to
    // /.
    const test::Answer late = b.event(screen, "menuClick", {}, {{"opcao", "100"}});
    EXPECT_EQ(late.status, 401);
    EXPECT_EQ(late.first("navigate").value("url", ""), "/");
    b.open();
    EXPECT_FALSE(b.screenOf("TfmLogin").empty());
}

TEST(WebSession, ASessionWithoutDatabaseSettingsSaysSo) {
    const int port = test::freePort();
    // A configuration with only the port and the listen address, and no database at all.
    test::ServerProcess server("[CONFIGURACOES]\nPorta=" + std::to_string(port) + "\nEnderecoEscuta=127.0.0.1\n", port);
    Browser b(port);
    b.open();
    // The page carries exactly one command, the database connection failure, and still shows the
    // login form.
    const nlohmann::json commands = b.pageCommands();
    ASSERT_EQ(commands.size(), 1u) << commands.dump();
    EXPECT_EQ(commands[0].value("text", ""), "Falha ao conectar no banco de dados!");
    EXPECT_FALSE(b.screenOf("TfmLogin").empty());
    // No database is no wrong password.
    EXPECT_EQ(b.login("ADMIN", "admin").alerts(), std::vector<std::string>{db::kBancoIndisponivel});
}

}  // namespace
}  // namespace vbi
