// Screens inside a session: created by name into tabs and windows, an open tab
// only activated again, grants handed to what a screen opens, and every screen
// freed when it closes or the session ends.
#include <gtest/gtest.h>

#include "navigation/main_window.hpp"
#include "server/main_module.hpp"
#include "support/company.hpp"
#include "web/errors.hpp"
#include "web/templates.hpp"

namespace vbi {
namespace {

// Counts live TfmTesteAba objects. The constructor adds one and the destructor removes one, so the
// tests can tell whether closing a tab, replacing the page or ending the session really freed each
// screen. SetUp resets it to zero so counts never carry over between tests.
int liveScreens = 0;

// Renders the session's selected dashboard description into a template. On "btnJanelaClick" it
// opens another TfmTesteAba as a window, with itself as the opener.
class TfmTesteAba : public web::Screen {
public:
    TfmTesteAba() {
        ++liveScreens;
        // Binds the event name to the member handler, which handle() dispatches to. The window
        // test shows that a name never bound, such as "naoExiste", makes handle() throw UserError.
        on("btnJanelaClick", &TfmTesteAba::btnJanelaClick);
    }
    ~TfmTesteAba() override { --liveScreens; }
    std::string render(web::Context& ctx) override {
        web::TemplateData data;
        // The value is the caption that abreOpcao stores. The first test expects it as id="Teste
        // &lt;aba&gt;" and finds no raw "<aba>" anywhere in the HTML.
        data.set("id", ctx.valores().DescDashboardSel);  // {{id}} of this template escapes what it is given
        return web::renderTemplate("web/screen", data);
    }

private:
    void btnJanelaClick(web::Context& ctx, const web::Event& event) {
        // Passes *this as the opener, the event's "titulo" field as the title and {400, 300,
        // false} as the geometry. The window test reads back width 400, an openerId equal to the
        // tab's id, and grant option 60 taken from the tab.
        ctx.openWindow(std::make_unique<TfmTesteAba>(), "TfmTesteAba", *this, event.field("titulo"), {400, 300, false});
    }
};
// Makes the class creatable by name. The form "fmTesteAba" resolves to "TfmTesteAba", and the
// ClassNotFound message for "fmInexistente" shows that the same 'T' prefix is added.
VBI_REGISTER_SCREEN(TfmTesteAba);

class TfmTesteFalha : public web::Screen {
public:
    // Throws during creation, so a test can check that a failed create leaves no command, no
    // screen in the session and no tab under the option's id.
    void create(web::Context&) override { throw web::UserError("Erro ao carregar dashboard: 'sem dados'"); }
    std::string render(web::Context&) override { return {}; }
};
VBI_REGISTER_SCREEN(TfmTesteFalha);

class TfmTesteBiblioteca : public web::Screen {
public:
    // The library test expects a "load" command with libraryFiles({Circle}) before each openTab
    // and openWindow of this screen.
    std::vector<web::Library> libraries() const override { return {web::Library::Circle}; }
    std::string render(web::Context&) override { return "<div data-anel></div>"; }
    // Its "script" command follows each openTab, openWindow and replace of this screen, so the
    // script runs only once the HTML is in place.
    void shown(web::Context& ctx) override { ctx.browser().script("anel()"); }
};
VBI_REGISTER_SCREEN(TfmTesteBiblioteca);

class Screens : public ::testing::Test {
protected:
    // One database serves the whole suite. Options 60 and 61 share a caption but point at
    // dashboards 33 and 34, and option 62 names a form with no class. MENU_ITENS links only 60 and
    // 62 to '1', which is why the window test finds no grant for 61.
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("screens");
        test::preparaEmpresa(*database_, {{"1", "ADMIN", "a", "9"}});
        database_->exec("INSERT INTO MENUS (ID, NOME_MENU) VALUES (2, 'Cadastros')");
        database_->exec(
            "INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO, FORM, ATIVO, ID_DASHBOARD) VALUES "
            "(60, 2, 'Teste <aba>', 'fmTesteAba', 'S', 33), (61, 2, 'Teste <aba>', 'fmTesteAba', 'S', 34), "
            "(62, 2, 'Sem classe', 'fmInexistente', 'S', NULL)");
        database_->exec("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) VALUES (1, 60, '1'), (2, 62, '1')");
    }
    static void TearDownTestSuite() { delete database_; }

    // Each test gets a fresh session logged in as user "1", so tabs opened in one test are never
    // found by another.
    void SetUp() override {
        liveScreens = 0;
        session_ = std::make_unique<web::Session>("sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "teste"});
        session_->values.UsuarioLogado = "1";
    }
    // Every call wraps the same session with a different Commands sink. A later context therefore
    // sees the tabs opened earlier but records only its own commands.
    web::Context context(web::Commands& commands) { return web::Context(*session_, {database_->db(), config_, module_}, commands); }

    // Builds the menu node that abreOpcao reads. idDashboard is a string, "" for options without a
    // dashboard.
    static nav::MenuNode opcao(long long id, const std::string& caption, const std::string& form, const std::string& dashboard) {
        nav::MenuNode node;
        node.opcaoId = id;
        node.caption = caption;
        node.form = form;
        node.idDashboard = dashboard;
        return node;
    }

    static test::TestDatabase* database_;
    ServerConfig config_;
    MainModule module_;
    std::unique_ptr<web::Session> session_;
};

test::TestDatabase* Screens::database_ = nullptr;

TEST_F(Screens, AnOptionOpensItsScreenInATabOnceAndThenOnlyActivatesIt) {
    web::Commands commands;
    web::Context ctx = context(commands);
    nav::abreOpcao(ctx, opcao(60, "Teste <aba>", "fmTesteAba", "33"));
    ASSERT_EQ(liveScreens, 1);
    EXPECT_EQ(ctx.valores().IDDashboardMenuSel, "33");
    EXPECT_EQ(ctx.valores().DescDashboardSel, "Teste <aba>");
    const nlohmann::json& opened = commands.list().at(0);
    EXPECT_EQ(opened["cmd"], "openTab");
    EXPECT_EQ(opened["caption"], "Teste <aba>");
    EXPECT_TRUE(opened["closable"].get<bool>());
    const std::string html = opened["html"];
    EXPECT_NE(html.find("data-class=\"TfmTesteAba\""), std::string::npos) << html;
    EXPECT_NE(html.find("id=\"Teste &lt;aba&gt;\""), std::string::npos) << html;
    EXPECT_EQ(html.find("<aba>"), std::string::npos) << html;

    // The same option again: activated, nothing new.
    web::Commands again;
    web::Context ctx2 = context(again);
    // Same option id 60: the session already has a tab for it, so the only command is activateTab
    // naming the existing screen, and liveScreens stays at 1.
    nav::abreOpcao(ctx2, opcao(60, "Teste <aba>", "fmTesteAba", "33"));
    EXPECT_EQ(liveScreens, 1);
    ASSERT_EQ(again.list().size(), 1u);
    EXPECT_EQ(again.list()[0]["cmd"], "activateTab");
    EXPECT_EQ(again.list()[0]["screen"], opened["screen"]);

    // Another option with the same caption (two dashboards with one title) is a tab of its own.
    web::Commands other;
    web::Context ctx3 = context(other);
    // Tabs are found by option id, not by caption, so option 61 gets a second screen even though
    // its caption matches.
    nav::abreOpcao(ctx3, opcao(61, "Teste <aba>", "fmTesteAba", "34"));
    EXPECT_EQ(liveScreens, 2);
    EXPECT_EQ(other.list().back()["cmd"], "openTab");
    EXPECT_NE(other.list().back()["screen"], opened["screen"]);
    EXPECT_EQ(ctx3.valores().IDDashboardMenuSel, "34");
}

TEST_F(Screens, AScreenNameWithoutAClassOpensNothing) {
    web::Commands commands;
    web::Context ctx = context(commands);
    try {
        nav::abreOpcao(ctx, opcao(62, "Sem classe", "fmInexistente", ""));
        FAIL() << "opened a screen that does not exist";
    } catch (const web::ClassNotFound& e) {
        EXPECT_STREQ(e.what(), "Classe 'TfmInexistente' não encontrada.");
    }
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(session_->screens().empty());
}

TEST_F(Screens, AScreenThatFailsToBeCreatedOpensNothingAndIsFreed) {
    web::Commands commands;
    web::Context ctx = context(commands);
    // The option id is 60 but the form fails to create, so findTab(60) must stay empty; nothing
    // half-built is registered under the id.
    EXPECT_THROW(nav::abreOpcao(ctx, opcao(60, "Falha", "fmTesteFalha", "")), web::UserError);
    EXPECT_TRUE(commands.empty());
    EXPECT_TRUE(session_->screens().empty());
    EXPECT_FALSE(session_->findTab(60));
}

TEST_F(Screens, WindowsInheritTheGrantOfTheirOpenerAndCloseWithIt) {
    web::Commands commands;
    web::Context ctx = context(commands);
    nav::abreOpcao(ctx, opcao(60, "Teste <aba>", "fmTesteAba", "33"));
    web::Screen* tab = session_->findTab(60);
    ASSERT_TRUE(tab);
    web::Event open;
    open.name = "btnJanelaClick";
    open.fields = {{"titulo", "Janela"}};
    tab->handle(ctx, open);
    ASSERT_EQ(liveScreens, 2);
    const nlohmann::json& window = commands.list().back();
    EXPECT_EQ(window["cmd"], "openWindow");
    EXPECT_EQ(window["width"], 400);
    web::Screen* child = session_->find(window["screen"]);
    ASSERT_TRUE(child);
    // The child carries its opener's option 60 as its grant. The session's user holds that grant,
    // but not 61's, because MENU_ITENS leaves 61 out.
    EXPECT_EQ(child->grantOption(), std::optional<long long>(60));
    EXPECT_EQ(child->openerId(), tab->id());
    EXPECT_TRUE(module_.holdsGrant(ctx, *child->grantOption()));
    EXPECT_FALSE(module_.holdsGrant(ctx, 61));

    web::Event unknown;
    unknown.name = "naoExiste";
    EXPECT_THROW(tab->handle(ctx, unknown), web::UserError);

    // Closing the tab frees it and the window it opened.
    ctx.close(*tab);
    EXPECT_EQ(liveScreens, 0);
    EXPECT_TRUE(session_->screens().empty());
    EXPECT_EQ(commands.list().back()["cmd"], "close");
}

TEST_F(Screens, AScreenBringsItsLibrariesBeforeItsHtmlAndStartsItsScriptsAfterIt) {
    web::Commands commands;
    web::Context ctx = context(commands);
    nav::abreOpcao(ctx, opcao(60, "Anel", "fmTesteBiblioteca", ""));
    web::Screen* tab = session_->findTab(60);
    ASSERT_TRUE(tab);
    ctx.openWindow(std::make_unique<TfmTesteBiblioteca>(), "TfmTesteBiblioteca", *tab, "Janela", {});
    std::vector<std::string> kinds;
    for (const nlohmann::json& c : commands.list()) kinds.push_back(c["cmd"]);
    // Six commands: load, openTab and script for the tab, then load, openWindow and script for the
    // window, so indexes 0 and 3 are the loads.
    EXPECT_EQ(kinds, (std::vector<std::string>{"load", "openTab", "script", "load", "openWindow", "script"}));
    for (const size_t load : {0, 3}) EXPECT_EQ(commands.list()[load]["files"], web::libraryFiles({web::Library::Circle}));
    // The refresh appends "replace" at index 6 and the screen's shown script at index 7.
    ctx.refresh(*tab);
    EXPECT_EQ(commands.list()[6]["cmd"], "replace");
    EXPECT_EQ(commands.list()[7]["code"], "anel()");
}

TEST_F(Screens, TheEndOfASessionFreesEveryScreen) {
    web::Commands commands;
    web::Context ctx = context(commands);
    nav::abreOpcao(ctx, opcao(60, "Teste <aba>", "fmTesteAba", "33"));
    // setPage frees the tab from option 60 and creates a new screen, so liveScreens goes from 1
    // down to 0 and back up to 1.
    ctx.setPage(std::make_unique<TfmTesteAba>(), "TfmTesteAba");  // a new page replaces every screen
    EXPECT_EQ(liveScreens, 1);
    ctx.closeAll();
    EXPECT_EQ(liveScreens, 0);
}

TEST(WebCommands, CarryTheirKindsAndTimes) {
    web::Commands c;
    c.growl(web::GrowlKind::Success, "ok");
    c.growl(web::GrowlKind::Info, "i");
    c.growl(web::GrowlKind::Error, "e");
    c.ask("Deseja Excluir?", "tela1", "onExcluir");
    c.hold("tela1", "Executando SQL...");
    c.widget("init", "widget3", "chart", "tela1", R"({"a":[1,2]})");
    c.widget("dispose", "widget3", "chart", "tela1", "");
    // toJson wraps the list under "commands". The growls come first, so indexes 0 to 2 hold their
    // durations: 3000 ms for Success and Info, 8000 for Error.
    const nlohmann::json list = nlohmann::json::parse(c.toJson())["commands"];
    // A widget's data goes in as the widget wrote it.
    EXPECT_EQ(list[5], nlohmann::json::parse(R"({"cmd":"widget","op":"init","id":"widget3","kind":"chart","screen":"tela1","data":{"a":[1,2]}})"));
    // A widget given "" as its data gets a JSON null, not an empty string.
    EXPECT_TRUE(list[6]["data"].is_null());
    EXPECT_EQ(list[0]["ms"], 3000);
    EXPECT_EQ(list[1]["ms"], 3000);
    EXPECT_EQ(list[2]["ms"], 8000);
    EXPECT_EQ(list[3]["event"], "onExcluir");
    EXPECT_EQ(list[4]["text"], "Executando SQL...");
}

}  // namespace
}  // namespace vbi
