// The dashboard view on a real database: the widgets at their places in the
// order they are built, the panel covering them, the saved filter sets (chosen,
// cleared to the default, removed only by their owner), the strip of active
// filters, a failing query kept inside its widgets, the definition that cannot
// be read, what closing the page leaves behind, and a set saved through its window.
#include <gtest/gtest.h>

#include "dashboard/chart_detail.hpp"
#include "dashboard/dashboard_view.hpp"
#include "dashboard/dashboard_view_layout.hpp"
#include "dashboard/dashboard_view_saved.hpp"
#include "dashboard_view_fixture.hpp"
#include "server/main_module.hpp"

namespace vbi::dashboard {
namespace {

// Each test gets a new TestDatabase seeded by preparaDashboards and a session whose logged user is
// Ana (77). The helpers open a dashboard tab, send events to a screen, and read back the commands
// the latest context collected.
class DashboardView : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = std::make_unique<test::TestDatabase>("dashboard_view");
        test::preparaDashboards(*database_);
        session_ = std::make_unique<web::Session>("sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "teste"});
        session_->values.UsuarioLogado = test::kAna;
    }

    db::Database& db() { return database_->db(); }
    // comandos is reset before each Context is built. So mensagens and enviado see only what the
    // latest abre, envia or close produced, and each assertion checks the effect of one action.
    web::Context ctx() {
        comandos = web::Commands();
        return web::Context(*session_, {db(), config_, module_}, comandos);
    }
    // The dashboard id and title go into the session values before openTab, which receives only
    // the form name, title and option. The reference dynamic_cast throws std::bad_cast if the
    // opened tab is not a TfmDashboard.
    TfmDashboard& abre(const std::string& idDashboard, const std::string& titulo, long long opcao) {
        session_->values.IDDashboardMenuSel = idDashboard;
        session_->values.DescDashboardSel = titulo;
        auto c = ctx();
        return dynamic_cast<TfmDashboard&>(c.openTab("fmDashboard", titulo, opcao));
    }
    // params and fields default to empty JSON objects. Anything handle throws, such as
    // web::UserError, reaches the test, which lets EXPECT_THROW check refusals.
    void envia(web::Screen& tela, const std::string& evento, const nlohmann::json& params = nlohmann::json::object(),
               const nlohmann::json& campos = nlohmann::json::object()) {
        auto c = ctx();
        web::Event e;
        e.name = evento;
        e.params = params;
        e.fields = campos;
        tela.handle(c, e);
    }
    // Alerts and growls are returned in the order they were sent, each formatted as "cmd: text",
    // e.g. "alert: Erro ao carregar dashboard: ...".
    std::vector<std::string> mensagens() const {
        std::vector<std::string> out;
        for (const nlohmann::json& c : comandos.list())
            if (c["cmd"] == "alert" || c["cmd"] == "growl") out.push_back(c["cmd"].get<std::string>() + ": " + c["text"].get<std::string>());
        return out;
    }
    // The HTML last sent for an element of the screen, or "" when none was.
    std::string enviado(const std::string& elemento) const {
        // A later replace for the same element overwrites the earlier one, so only the last HTML
        // sent is returned.
        std::string html;
        for (const nlohmann::json& c : comandos.list())
            if (c["cmd"] == "replace" && c["screen"] == elemento) html = c["html"];
        return html;
    }
    // Reads the first column of the first row as an integer, which suits COUNT(*) queries that
    // always return one row.
    long long conta(const std::string& sql) { return db().open(sql).front()[0].asInt(); }
    // Finds the dashboard's query by its catalogue id and returns its bound SQL. This lets the
    // tests see how the filter macros were expanded. It returns "" when no query has that id.
    static std::string sqlDe(const TfmDashboard& tela, const std::string& idConsulta) {
        for (const auto& q : tela.host().queries())
            if (q->idConsulta() == idConsulta) return q->query().bind().sql;
        return {};
    }

    std::unique_ptr<test::TestDatabase> database_;
    ServerConfig config_;
    MainModule module_;
    std::unique_ptr<web::Session> session_;
    // Collects the commands of every Context that ctx builds; it is cleared at each call.
    web::Commands comandos;
};

// The expected order puts cards 20 and 22 first, table 21 after them and the filter card last.
// DASHINDICADOR lists the table (50) first, so this order comes from building by kind, not from
// row order. Each entry reads left,top,widthxheight; placement 52 has TOP 160 and LEFT 10, giving
// "10,160".
TEST_F(DashboardView, WidgetsStandAtTheirPlacesByKindWithTheFilterCardsLastInAPanelCoveringThemAll) {
    TfmDashboard& tela = abre(test::kDashVendas, "Vendas", 700);
    std::vector<std::string> widgets;
    for (const auto& w : tela.host().widgets())
        widgets.push_back(w->titulo + "@" + std::to_string(w->geometria.left) + "," + std::to_string(w->geometria.top) + "," +
                          std::to_string(w->geometria.largura) + "x" + std::to_string(w->geometria.altura));
    // The placement of the deleted indicator 29 is skipped.
    EXPECT_EQ(widgets, (std::vector<std::string>{"Total vendido@10,10,300x140", "Clientes@10,160,300x140",
                                                 "Vendas por região@320,10,700x300", "Região digitada@10,320,300x140"}));
    // Indicators 20 and 21 share query 1 and indicator 22 reads query 2, so the page holds two
    // queries for three indicators.
    EXPECT_EQ(tela.host().queries().size(), 2u) << "one query per catalogue query";
    // The widest widget is not the one furthest right: the panel covers both.
    const std::string html = comandos.list().at(1)["html"];
    // Width 1020 is the table's left 320 plus its width 700. Height 460 is the filter card's top
    // 320 plus its height 140, which ends lower than the table's 10 + 300.
    EXPECT_NE(html.find("style=\"width:1020px;height:460px\""), std::string::npos) << html;

    const std::vector<widgets::Geometria> nenhum;
    // An empty list of geometries yields a width of 0.
    EXPECT_EQ(tamanhoPainel(nenhum).largura, 0);
}

TEST_F(DashboardView, TheTimerRefreshesEveryTimerMinutesAndIsOffBelowOne) {
    // Minutes become milliseconds, so 5 becomes 5 × 60000 = 300000. Zero and negative values both
    // give 0, meaning no refresh.
    for (const auto& [minutos, ms] : std::vector<std::pair<int, long long>>{{0, 0}, {-3, 0}, {1, 60000}, {5, 300000}})
        EXPECT_EQ(intervaloAtualizacao(minutos), ms) << minutos;
    abre(test::kDashVendas, "Vendas", 700);
    // Dashboard 500 has TIMER 5, so the page HTML carries 300000 as the interval.
    EXPECT_NE(comandos.list().at(1)["html"].get<std::string>().find("{\"intervalo\":300000}"), std::string::npos);
}

// Set 61 is the only row with PADRAO 1, and its value '1' is applied at opening. Set 62 belongs to
// user 88, so it must not reach Ana's selector.
TEST_F(DashboardView, TheDefaultSetIsAppliedAtOpeningAndShownInTheStripAndTheSelector) {
    TfmDashboard& tela = abre(test::kDashVendas, "Vendas", 700);
    // gtest evaluates the streamed message only when the check fails, so front() is called only
    // when the list is not empty.
    EXPECT_TRUE(mensagens().empty()) << mensagens().front();
    EXPECT_EQ(tela.resumo(), "Filtro(s) ativos: Região: Sul");
    // The chosen option goes into the CODIGO quoted as text: '1', not 1.
    EXPECT_NE(sqlDe(tela, "1").find("AND ID_REGIAO IN ('1')"), std::string::npos) << sqlDe(tela, "1");
    const std::string salvos = enviado(tela.id() + "-salvos");
    EXPECT_NE(salvos.find("<option value=\"61\" selected>Sul</option>"), std::string::npos) << salvos;
    EXPECT_NE(salvos.find("checked"), std::string::npos) << "the default set shows Padrão ticked";
    EXPECT_EQ(salvos.find("Do Rui"), std::string::npos) << "another user's set is not listed";
}

TEST_F(DashboardView, ChoosingASavedSetAppliesItAndClearingGoesBackToTheDefault) {
    TfmDashboard& tela = abre(test::kDashVendas, "Vendas", 700);
    // Set 60 stores '2', the id of Norte in query 3's list.
    envia(tela, "filtroSalvo", {{"id", "60"}});
    EXPECT_EQ(tela.resumo(), "Filtro(s) ativos: Região: Norte");
    EXPECT_NE(sqlDe(tela, "1").find("AND ID_REGIAO IN ('2')"), std::string::npos) << sqlDe(tela, "1");
    EXPECT_NE(enviado(tela.id() + "-faixa").find("Região: Norte"), std::string::npos);
    // The selector is rebuilt without a ticked Padrão, because set 60 has PADRAO 0.
    EXPECT_EQ(enviado(tela.id() + "-salvos").find("checked"), std::string::npos) << "Norte is not the default";

    // A set the list did not offer (Rui's) is refused and changes nothing.
    EXPECT_THROW(envia(tela, "filtroSalvo", {{"id", "62"}}), web::UserError);
    EXPECT_EQ(tela.resumo(), "Filtro(s) ativos: Região: Norte");

    // Clearing returns to the default set 61, not to an empty state.
    envia(tela, "limparFiltros");
    EXPECT_EQ(tela.resumo(), "Filtro(s) ativos: Região: Sul");
    EXPECT_NE(enviado(tela.id() + "-salvos").find("<option value=\"61\" selected>"), std::string::npos);
}

TEST_F(DashboardView, RemovingTheSelectedSetDeletesItWithItsItemsAndSelectsTheLastRemaining) {
    TfmDashboard& tela = abre(test::kDashVendas, "Vendas", 700);
    // Removing deletes the set and its items. Set 60 is then Ana's only set left, so it becomes
    // the selected one.
    envia(tela, "removerFiltro");  // the default set, selected at opening
    EXPECT_TRUE(mensagens().empty());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FILTRO_USUARIO WHERE ID = 61"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FILTRO_USUARIO_ITENS WHERE ID_FILTRO_USER = 61"), 0);
    EXPECT_NE(enviado(tela.id() + "-salvos").find("<option value=\"60\" selected>Norte</option>"), std::string::npos);

    // A failure shows the database's message and leaves the set whole.
    database_->exec("CREATE FUNCTION RECUSA() RETURNS TRIGGER AS $$ BEGIN RAISE EXCEPTION 'sem exclusão'; END $$ LANGUAGE plpgsql");
    // The trigger raises before each row of FILTRO_USUARIO is deleted. Set 60's item surviving
    // below shows that deleting the items was undone together with the failed set delete.
    database_->exec("CREATE TRIGGER SEM_EXCLUSAO BEFORE DELETE ON FILTRO_USUARIO FOR EACH ROW EXECUTE FUNCTION RECUSA()");
    envia(tela, "removerFiltro");
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_NE(mensagens()[0].find("alert: Erro ao remover filtro salvo: "), std::string::npos) << mensagens()[0];
    EXPECT_NE(mensagens()[0].find("sem exclusão"), std::string::npos) << mensagens()[0];
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FILTRO_USUARIO_ITENS WHERE ID_FILTRO_USER = 60"), 1) << "one transaction";
    // With the trigger dropped, the third removal deletes set 60. Ana then has no set on dashboard
    // 500, since 62 is Rui's.
    database_->exec("DROP TRIGGER SEM_EXCLUSAO ON FILTRO_USUARIO");

    envia(tela, "removerFiltro");
    EXPECT_EQ(enviado(tela.id() + "-salvos").find("selected"), std::string::npos) << "none left to select";
}

TEST_F(DashboardView, OnlyTheOwnerOfASetOfThatDashboardRemovesIt) {
    const struct {
        const char* usuario;
        const char* dashboard;
        const char* id;
        bool removido;
    } casos[] = {{"77", "500", "62", false}, {"88", "501", "62", false}, {"88", "500", "62", true}};
    // removeConjuntoSalvo returns whether a set was removed. It needs the user to own the set and
    // the dashboard to be the set's own, since 62 is on 500, not 501.
    for (const auto& c : casos) EXPECT_EQ(removeConjuntoSalvo(db(), c.usuario, c.dashboard, c.id), c.removido) << c.usuario << c.dashboard;
    // The successful removal also takes set 62's item rows.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FILTRO_USUARIO_ITENS WHERE ID_FILTRO_USER = 62"), 0);
}

TEST_F(DashboardView, TheRealTimeCardFiltersWithoutRebuildingTheStrip) {
    TfmDashboard& tela = abre(test::kDashVendas, "Vendas", 700);
    // The real-time filter card is the last widget, as the placement test shows.
    const std::string card = tela.host().widgets().back()->elementId();
    envia(tela, "widget", {{"widget", card}, {"evento", "filtra"}, {"valor", "x' OR '1'='1"}});
    EXPECT_TRUE(mensagens().empty()) << mensagens().front();
    // Each apostrophe in the typed value is doubled inside the quotes, so x' OR '1'='1 becomes
    // 'x'' OR ''1''=''1'.
    EXPECT_NE(sqlDe(tela, "1").find("AND REGIAO = 'x'' OR ''1''=''1'"), std::string::npos) << sqlDe(tela, "1");
    // A real-time filter sends no new strip, and no hold command appears either.
    EXPECT_EQ(enviado(tela.id() + "-faixa"), "");
    for (const nlohmann::json& c : comandos.list()) EXPECT_NE(c["cmd"], "hold");
}

TEST_F(DashboardView, AFailingQueryStaysInItsWidgetsAndTheOthersLoad) {
    // Dashboard 501 has two placements: card 23 on the failing query 4 and card 22 on query 2.
    // Both widgets are still built.
    TfmDashboard& tela = abre(test::kDashQuebrado, "Quebrado", 701);
    ASSERT_EQ(tela.host().widgets().size(), 2u);
    for (const std::string& m : mensagens()) EXPECT_EQ(m.find("Erro ao carregar dashboard"), std::string::npos) << m;
    // Dashboard 501 has no DASHFILTROS rows, so the summary is empty and the strip shows the
    // no-filter text.
    EXPECT_EQ(tela.resumo(), "");
    EXPECT_NE(enviado(tela.id() + "-faixa").find("não há filtro(s) ativo(s)"), std::string::npos);
}

TEST_F(DashboardView, ADefinitionThatCannotBeReadIsTheOnlyThingThePageShows) {
    // Dashboard 999 has no CADDASHBOARD row, and exactly one alert is the whole outcome.
    abre("999", "Sumido", 700);
    EXPECT_EQ(mensagens(), std::vector<std::string>{"alert: Erro ao carregar dashboard: 'o dashboard 999 não existe mais.'"});

    // Query 3 feeds the options of filter 40. Breaking it makes creating the filters fail, which
    // yields one alert.
    database_->exec("UPDATE CADCONSULTA SET QUERY = 'SELECT * FROM LISTA_QUE_NAO_EXISTE' WHERE ID = 3");
    abre(test::kDashVendas, "Vendas", 700);
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_TRUE(mensagens()[0].starts_with("alert: Erro ao criar filtros: 'Erro ao abrir query do filtro: ")) << mensagens()[0];
}

// PADRAO is set to 0 for every set, so nothing is applied at opening. Query 6 then reads with
// &REGIAO unfilled and works. Choosing 2 places filter 40's CODIGO with ID_REGIAO into query 6,
// whose table has only ID and DESCRICAO, so it fails.
TEST_F(DashboardView, AFailingDependentListIsToldOnceAndStopsTheRefreshTimer) {
    // "Cidade" lists from a query that has no region column: read alone it
    // works, filtered by the region chosen it fails.
    for (const char* sql : {
             "UPDATE FILTRO_USUARIO SET PADRAO = 0",
             "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES (6, 'Cidades', 100,"
             " 'SELECT * FROM (VALUES (1, ''Centro'')) AS T (ID, DESCRICAO) WHERE 1=1 &REGIAO')",
             "INSERT INTO DASHFILTROS (ID, ID_DASHBOARD, MACRO, DESC_MACRO, ID_CONSULTA, CODIGO, MULTISELECAO, TIPO_FILTRO,"
             " TP_MACRO_PARAM, VISIVEL, ID_ORDENACAO, REALTIME) VALUES"
             " (42, 500, 'CIDADE', 'Cidade', 6, 'AND ID_CIDADE IN ({CIDADE})', 0, 'NUMERO', 1, 1, 3, 0)",
         })
        database_->exec(sql);
    TfmDashboard& tela = abre(test::kDashVendas, "Vendas", 700);
    ASSERT_TRUE(mensagens().empty()) << mensagens().front();
    // The control name ends with 40, the DASHFILTROS id whose value changed.
    envia(tela, "filtroAlterado", {{"controle", "combo1_40"}}, {{"combo1_40", "2"}});
    ASSERT_EQ(mensagens().size(), 1u);
    const std::string prefixo = "Erro ao carregar filtros do filtro: ";
    EXPECT_TRUE(mensagens()[0].starts_with("alert: " + prefixo + "Erro ao abrir query do filtro: '")) << mensagens()[0];
    // "alert: " is 7 characters long, so the search starts after the first prefix. A second copy
    // of the prefix would mean the error was wrapped twice.
    EXPECT_EQ(mensagens()[0].find(prefixo, 7 + prefixo.size()), std::string::npos) << mensagens()[0];
    bool parado = false;
    // Any script command that calls paraTimer counts, wherever it appears among the commands.
    for (const nlohmann::json& c : comandos.list())
        parado = parado || (c["cmd"] == "script" && c["code"].get<std::string>().find(".paraTimer()") != std::string::npos);
    EXPECT_TRUE(parado) << comandos.list().dump();
}

TEST_F(DashboardView, ClosingThePageDeletesOnlyTheUsersSharingRowsOfThatDashboard) {
    // Row 1 is Ana's on 500, row 2 is Ana's on 501 and row 3 is Rui's on 500. Closing Vendas as
    // Ana must delete only row 1.
    database_->exec("INSERT INTO DASHCOMPARTILHA (ID, OBJETO, SEQ_PLA_USUARIO, ID_DASHBOARD) VALUES"
                    " (1, 'x', '77', 500), (2, 'x', '77', 501), (3, 'x', '88', 500)");
    TfmDashboard& tela = abre(test::kDashVendas, "Vendas", 700);
    auto c = ctx();
    c.close(tela);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM DASHCOMPARTILHA WHERE ID IN (2, 3)"), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM DASHCOMPARTILHA"), 2);
}

TEST_F(DashboardView, SaveFilterStoresThePanelsCheckedValuesThroughItsWindowAndListsTheNewSet) {
    TfmDashboard& tela = abre(test::kDashVendas, "Vendas", 700);
    // A key the list never offered opens nothing.
    envia(tela, "salvaFiltro", {}, {{"combo1_40", "9"}});
    EXPECT_EQ(session_->screens().size(), 1u);
    ASSERT_EQ(mensagens().size(), 1u);

    envia(tela, "salvaFiltro", {}, {{"combo1_40", "2"}});
    ASSERT_EQ(session_->screens().size(), 2u);
    // The checked values are stored in the session as JSON that maps filter id 40 to "2".
    EXPECT_EQ(session_->values.ValoresFiltro, R"({"40":"2"})");
    web::Screen& janela = *session_->screens().back();
    EXPECT_EQ(janela.className(), "TfmFiltroUsuario");
    // The "novo" event with PADRAO 0 stores the set and its item and closes the window. The
    // dashboard's selector is then resent with the new set.
    envia(janela, "novo", {}, {{"descricao", "Só o Norte"}, {"padrao", "0"}});
    EXPECT_TRUE(mensagens().empty()) << mensagens().front();
    EXPECT_EQ(session_->screens().size(), 1u) << "the window closes";
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FILTRO_USUARIO F JOIN FILTRO_USUARIO_ITENS I ON I.ID_FILTRO_USER = F.ID "
                    "WHERE F.DESCRICAO = 'Só o Norte' AND F.SEQ_PLA_USUARIO = '77' AND F.ID_DASHBOARD = 500 AND I.VALOR_FILTRO = '2'"),
              1);
    EXPECT_NE(enviado(tela.id() + "-salvos").find(">Só o Norte</option>"), std::string::npos) << enviado(tela.id() + "-salvos");

    // Ana's default "Sul" refuses a second one; the window closes all the same.
    envia(tela, "salvaFiltro", {}, {{"combo1_40", "2"}});
    // Asking for PADRAO 1 is refused because set 61 is already Ana's default. The window closes
    // anyway.
    envia(*session_->screens().back(), "novo", {}, {{"descricao", "Outro padrão"}, {"padrao", "1"}});
    EXPECT_EQ(mensagens(), std::vector<std::string>{"alert: Já existe um filtro padrão cadastrado: Sul"});
    EXPECT_EQ(session_->screens().size(), 1u);
}

TEST_F(DashboardView, TheSaveFilterWindowKeepsTheDashboardAndValuesItWasOpenedWith) {
    TfmDashboard& vendas = abre(test::kDashVendas, "Vendas", 700);
    envia(vendas, "salvaFiltro", {}, {{"combo1_40", "2"}});
    web::Screen& janelaVendas = *session_->screens().back();
    TfmDashboard& quebrado = abre(test::kDashQuebrado, "Quebrado", 701);
    // Dashboard 501 has no filters, so the window opens with no values. It still overwrites the
    // session's dashboard and values.
    envia(quebrado, "salvaFiltro");
    ASSERT_EQ(session_->values.IDDashboardFiltro, test::kDashQuebrado) << "the later window took the session's values";
    // The first window still saves on dashboard 500 with filter 40 = '2', so it uses what it
    // captured when it opened, not the session's current values.
    envia(janelaVendas, "novo", {}, {{"descricao", "Do Vendas"}, {"padrao", "0"}});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FILTRO_USUARIO F JOIN FILTRO_USUARIO_ITENS I ON I.ID_FILTRO_USER = F.ID "
                    "WHERE F.DESCRICAO = 'Do Vendas' AND F.ID_DASHBOARD = 500 AND I.ID_DASHFILTROS = 40 AND I.VALOR_FILTRO = '2'"),
              1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM FILTRO_USUARIO WHERE ID_DASHBOARD = 501"), 0);
}

}  // namespace
}  // namespace vbi::dashboard

namespace vbi::dashboard {
namespace {

// A click on the table "Vendas por região" (its grouper REGIAO, drilling to the card "Total vendido"):
// only a grouper cell the server sent, of an indicator whose drill-down is on and whose target still
// exists, opens the window, with the dashboard's filter state and the clicked value.
TEST_F(DashboardView, OnlyAGrouperCellTheServerSentOpensTheDrillDownWindow) {
    // widgetsNaAba is the number of widgets expected in the drill-down tab; it defaults to 1 for a
    // Card target.
    struct Caso {
        const char* nome;
        const char* preparo;  // SQL run before the page opens
        const char* linha;
        const char* coluna;
        bool abre;
        size_t widgetsNaAba = 1;
    };
    const std::vector<Caso> casos = {
        {"the grouper's cell", "", "0", "0", true},
        {"a Progress target: its tab and title, nothing in it", "UPDATE CADINDICADOR SET TP_INDICADOR = 'Progress' WHERE ID = 20",
         "0", "0", true, 0},
        {"another column", "", "0", "1", false},
        {"a row the server did not send", "", "7", "0", false},
        {"a column the server did not send", "", "0", "9", false},
        {"drill-down off", "UPDATE CADINDICADOR SET DRILLDOWN = 0 WHERE ID = 21", "0", "0", false},
        {"the target deleted", "UPDATE CADINDICADOR SET ID_IND_DRILLDOWN = 999 WHERE ID = 21", "0", "0", false},
    };
    // The database is shared by all the cases, so each pass first restores indicator 21's
    // drill-down to 20, indicator 20's Card kind and item 31's grouper flag, undoing the previous
    // case's preparation. The session values are cleared too, so detail values from an earlier
    // case cannot leak.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        database_->exec("UPDATE CADINDICADOR SET DRILLDOWN = 1, ID_IND_DRILLDOWN = 20 WHERE ID = 21");
        database_->exec("UPDATE CADINDICADOR SET TP_INDICADOR = 'Card' WHERE ID = 20");
        database_->exec("UPDATE CADINDICADOR_ITENS SET AGRUPADOR = 1 WHERE ID = 31");
        if (*caso.preparo) database_->exec(caso.preparo);
        session_->values = {};
        session_->values.UsuarioLogado = test::kAna;
        TfmDashboard& tela = abre(test::kDashVendas, "Vendas", 700);
        std::string tabela;
        for (const auto& w : tela.host().widgets())
            if (w->definicao().id() == "21") tabela = w->elementId();
        // Row and column index the cells the server sent. The default set leaves one row (Sul), so
        // row 7 and column 9 are out of range, and column 1 is VALOR, which is not the grouper.
        envia(tela, "widget", {{"widget", tabela}, {"evento", "clique"}, {"linha", caso.linha}, {"coluna", caso.coluna}});
        const web::SessionValues& v = session_->values;
        const auto janela = std::find_if(comandos.list().begin(), comandos.list().end(),
                                         [](const nlohmann::json& c) { return c["cmd"] == "openWindow"; });
        ASSERT_EQ(janela != comandos.list().end(), caso.abre);
        // A refused click leaves IDIndicadorDetalhe empty. The tab is closed so the next case
        // opens a new one.
        if (!caso.abre) {
            EXPECT_EQ(v.IDIndicadorDetalhe, "");
            auto c = ctx();
            c.close(tela);
            continue;
        }
        EXPECT_EQ((*janela)["title"], "Análise detalhada");
        EXPECT_EQ((*janela)["percent"], 80);
        EXPECT_EQ(v.IDIndicadorDetalhe, "21");
        EXPECT_EQ(v.NomeParamDetalhe, "REGIAO");
        // Only Sul passes ID_REGIAO IN ('1'), so row 0, column 0 holds "Sul".
        EXPECT_EQ(v.ParamFiltroDetalhe, "Sul");  // the default set keeps only the south
        EXPECT_EQ(v.IDDashboardDetalhe, test::kDashVendas);
        // The dashboard's state: the list's choice quoted into its CODIGO; the click replaced it the same way.
        EXPECT_NE(v.FiltroDetalhe.find(R"x("NOME":"REGIAO","VALOR":"AND ID_REGIAO IN ('1')")x"), std::string::npos) << v.FiltroDetalhe;
        TfmChartDetail* detalhe = nullptr;
        for (web::Screen* s : session_->screens())
            if (auto* d = dynamic_cast<TfmChartDetail*>(s)) detalhe = d;
        ASSERT_NE(detalhe, nullptr);
        ASSERT_EQ(detalhe->abas().size(), 1u);
        EXPECT_EQ(detalhe->abas().front()->titulo, "Total vendido");
        // A Progress target still gets its tab and title, but with 0 widgets, as the case sets.
        EXPECT_EQ(detalhe->abas().front()->host->widgets().size(), caso.widgetsNaAba);
        // In the tab's state the clicked value replaced the list's '1': the same CODIGO quoted
        // with 'Sul'.
        EXPECT_EQ(estadoJson(detalhe->abas().front()->estado).find("'1'"), std::string::npos);
        EXPECT_NE(estadoJson(detalhe->abas().front()->estado).find("AND ID_REGIAO IN ('Sul')"), std::string::npos);
        auto c = ctx();
        // Closing the detail window clears the detail values it used from the session.
        c.close(*detalhe);
        EXPECT_EQ(v.IDIndicadorDetalhe, "");
        EXPECT_EQ(v.ParamFiltroDetalhe, "");
        c.close(tela);
    }
}

// Tab A lists the clients; X and then Y drilled from it open tabs B and C of
// their products; a click in B drills with X, as B shows, not with Y.
TEST_F(DashboardView, EachDrillDownTabDrillsFromItsOwnFilters) {
    // Query 5 uses :CLIENTE and :PRODUTO. Indicators chain 21 → 24 → 25 → 26, with the grouper on
    // CLIENTE for 24 and on PRODUTO for 25, so each click drills one level further.
    for (const char* sql : {
             "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES (5, 'Compras', 100,"
             " 'SELECT CLIENTE, PRODUTO, VALOR FROM (VALUES (''X'', ''p1'', 1), (''Y'', ''p2'', 2)) AS T (CLIENTE, PRODUTO, VALOR)"
             " WHERE CLIENTE LIKE :CLIENTE AND PRODUTO LIKE :PRODUTO ORDER BY CLIENTE')",
             "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES"
             " (11, 5, 'CLIENTE', 'Cliente', 'TEXTO', 10), (12, 5, 'PRODUTO', 'Produto', 'TEXTO', 20), (13, 5, 'VALOR', 'Valor', 'NUMERO', 30)",
             "INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, TP_INDICADOR, DRILLDOWN, ID_IND_DRILLDOWN) VALUES"
             " (24, 'Por cliente', 5, 100, 'Tabela', 1, 25), (25, 'Por produto', 5, 100, 'Tabela', 1, 26),"
             " (26, 'Compra', 5, 100, 'Card', 0, NULL)",
             "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, ATIVA_FILTRO_TABELA, ID_ORDENACAO, TXT_CARD) VALUES"
             " (36, 24, 'CLIENTE', 1, 1, 0, 10, NULL), (37, 24, 'VALOR', 1, NULL, 0, 20, NULL),"
             " (38, 25, 'PRODUTO', 1, 1, 0, 10, NULL), (39, 25, 'VALOR', 1, NULL, 0, 20, NULL), (40, 26, 'VALOR', 1, NULL, 0, 10, 'Valor')",
             "UPDATE CADINDICADOR SET DRILLDOWN = 1, ID_IND_DRILLDOWN = 24 WHERE ID = 21",
             "UPDATE CADINDICADOR_ITENS SET AGRUPADOR = 1 WHERE ID = 31",
         })
        database_->exec(sql);
    TfmDashboard& tela = abre(test::kDashVendas, "Vendas", 700);
    // Always clicks column 0, which is the grouper column of tables 21, 24 and 25.
    const auto clica = [&](web::Screen& onde, const widgets::Widget& w, const char* linha) {
        envia(onde, "widget", {{"widget", w.elementId()}, {"evento", "clique"}, {"linha", linha}, {"coluna", "0"}});
    };
    for (const auto& w : tela.host().widgets())
        if (w->definicao().id() == "21") clica(tela, *w, "0");
    TfmChartDetail* detalhe = nullptr;
    for (web::Screen* s : session_->screens())
        if (auto* d = dynamic_cast<TfmChartDetail*>(s)) detalhe = d;
    ASSERT_NE(detalhe, nullptr);
    // at() throws when the tab does not exist instead of reading past the end.
    const auto aba = [&](size_t i) -> const TfmChartDetail::Aba& { return *detalhe->abas().at(i); };
    // Returns the CLIENTE member of a tab's filter state, or "<nenhum>" when the tab has none.
    const auto cliente = [](const TfmChartDetail::Aba& a) {
        for (const MembroFiltro& m : a.estado)
            if (m.nome == "CLIENTE") return m.valor;
        return std::string("<nenhum>");
    };
    ASSERT_EQ(detalhe->abas().size(), 1u);
    ASSERT_EQ(aba(0).titulo, "Por cliente");
    // Query 5 orders by CLIENTE, so row 0 is X and row 1 is Y.
    clica(*detalhe, *aba(0).host->widgets().front(), "0");  // X
    clica(*detalhe, *aba(0).host->widgets().front(), "1");  // Y
    ASSERT_EQ(detalhe->abas().size(), 3u);
    EXPECT_EQ(cliente(aba(1)), "X");
    EXPECT_EQ(cliente(aba(2)), "Y");
    // Tab B was filtered to X, so its only row is p1. A click there must carry CLIENTE X, even
    // though tab C with Y was opened later.
    clica(*detalhe, *aba(1).host->widgets().front(), "0");  // X's only product
    ASSERT_EQ(detalhe->abas().size(), 4u);
    EXPECT_EQ(aba(3).titulo, "Compra");
    EXPECT_EQ(cliente(aba(3)), "X");
    // Only row ('X', 'p1', 1) matches both CLIENTE X and PRODUTO p1.
    EXPECT_EQ(aba(3).host->queries().front()->linhas().size(), 1) << "X bought p1";
}

}  // namespace
}  // namespace vbi::dashboard
