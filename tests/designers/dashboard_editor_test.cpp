// The dashboard editor on a real database: what the canvas places, where a
// drop lands, and the layout "Salvar" and "Limpar tudo" leave stored.
#include <gtest/gtest.h>

#include "common/parameters.hpp"
#include "designer_fixture.hpp"
#include "dashboard/chart_detail.hpp"
#include "designers/cria_dashboard.hpp"
#include "web/errors.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

// Fixture for the dashboard editor. SetUp gives each test one category, one query returning a
// single row (PRODUTO 'Soja', VALOR 10) and an empty dashboard row. The helpers add indicators,
// filters and stored layout rows on that dashboard, open the editor on it, and read back what the
// canvas shows and what DASHINDICADOR holds.
class EditorDeDashboard : public DesignerScreens {
protected:
    void SetUp() override {
        DesignerScreens::SetUp();
        categoria_ = categoria("Comercial");
        // Shared by every indicator made with the one-argument indicador(), so those widgets run
        // on this query unless a test passes another.
        consulta_ = consulta("Vendas", categoria_, "SELECT 'Soja' AS PRODUTO, 10 AS VALOR FROM DUAL");
        dashboard_ = proximoID(db());
        database_->exec("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (" + std::to_string(dashboard_) +
                        ", 'Comercial', " + std::to_string(categoria_) + ")");
    }

    // Inserts an indicator of kind `tipo` in the fixture's category. Its description joins the
    // kind and the new ID, so two indicators of the same kind never share a name.
    long long indicador(const std::string& tipo, long long consulta) {
        const long long id = proximoID(db());
        db::Query q("INSERT INTO CADINDICADOR (ID, DESCRICAO, TP_INDICADOR, ID_CONSULTA, ID_CATEGORIA) VALUES (:ID, :D, :T, :C, :CAT)");
        q.param("ID", db::SqlValue::integer(id)).text("D", tipo + " " + std::to_string(id)).text("T", tipo);
        q.param("C", db::SqlValue::integer(consulta)).param("CAT", db::SqlValue::integer(categoria_));
        db().execute(q);
        return id;
    }
    long long indicador(const std::string& tipo) { return indicador(tipo, consulta_); }

    // A dashboard macro filter; `realtime`: offered in "Filtros visuais" as a card.
    long long filtro(const std::string& macro, bool realtime, const std::string& codigo = "") {
        const long long id = proximoID(db());
        // The realtime type, filter type, macro parameter type and visibility are fixed, so only
        // the macro name, the realtime flag and CODIGO vary between tests. The tests pass CODIGO
        // as a SQL fragment with a {MACRO} placeholder.
        db::Query q("INSERT INTO DASHFILTROS (ID, MACRO, DESC_MACRO, ID_DASHBOARD, REALTIME, TIPO_REALTIME, TIPO_FILTRO,"
                    " TP_MACRO_PARAM, VISIVEL, CODIGO) VALUES (:ID, :M, :D, :DASH, :R, 'Card', 'TEXTO', 1, 1, :C)");
        q.param("ID", db::SqlValue::integer(id)).text("M", macro).text("D", "Busca " + macro).text("C", codigo);
        q.param("DASH", db::SqlValue::integer(dashboard_)).param("R", db::SqlValue::integer(realtime ? 1 : 0));
        db().execute(q);
        return id;
    }

    // A stored row of the layout.
    void posicionado(long long id, int filtro, int left, int top) {
        // Every stored row gets a fixed 300x200 size and an ID from SEQUENCIA_ID, so rows inserted
        // later sort after earlier ones in layout(). The tests pass `filtro` as 0 for an indicator
        // and 1 for a filter card.
        database_->exec("INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR, IND_FILTRO, \"LEFT\", TOP, LARGURA, ALTURA)"
                        " VALUES (nextval('SEQUENCIA_ID'), " + std::to_string(dashboard_) + ", " + std::to_string(id) + ", " +
                        std::to_string(filtro) + ", " + std::to_string(left) + ", " + std::to_string(top) + ", 300, 200)");
    }

    designers::TfmCriaDashboard& abreEditor() {
        // The editor opens on the dashboard selected in the session, so both values must be set
        // before the screen is created.
        session_->values.IDDashboardSel = std::to_string(dashboard_);
        session_->values.DescDashboardSel = "Comercial";
        return dynamic_cast<designers::TfmCriaDashboard&>(abre("fmCriaDashboard"));
    }

    void solta(web::Screen& editor, const std::string& lista, long long id, const std::string& x, const std::string& y) {
        // Coordinates go as strings, as the browser sends them, so tests can pass fractional,
        // negative-producing or malformed values such as "1,5".
        envia(editor, "soltou", {}, {{"lista", lista}, {"id", std::to_string(id)}, {"x", x}, {"y", y}});
    }

    // The frames the last answer put in their error state, and the text shown.
    std::pair<Textos, std::string> framesEmErro() const {
        std::pair<Textos, std::string> out;
        // Scans every command of the last answer. When several frames are in error, all their IDs
        // are collected but only the last frame's text is kept.
        for (const nlohmann::json& c : comandos.list())
            if (c["cmd"] == "widget" && c["op"] == "estado" && c["data"]["estado"] == "erro") {
                out.first.push_back(c["id"]);
                out.second = c["data"]["texto"];
            }
        return out;
    }

    // "ID_INDICADOR IND_FILTRO LEFT TOP LARGURA ALTURA" of the stored rows, in ID order.
    Textos layout() {
        Textos out;
        // Reads only this dashboard's rows. A save writes new rows in canvas order, so ID order
        // here follows the canvas after a save.
        for (const db::Row row : db().open("SELECT ID_INDICADOR, IND_FILTRO, \"LEFT\", TOP, LARGURA, ALTURA FROM DASHINDICADOR"
                                           " WHERE ID_DASHBOARD = " + std::to_string(dashboard_) + " ORDER BY ID"))
            out.push_back(row["ID_INDICADOR"].str() + " " + row["IND_FILTRO"].str() + " " + row["LEFT"].str() + " " +
                          row["TOP"].str() + " " + row["LARGURA"].str() + " " + row["ALTURA"].str());
        return out;
    }
    Textos idsGuardados() {
        Textos out;
        // Spans every dashboard, so the test can see whether a save replaced the row IDs.
        for (const db::Row row : db().open("SELECT ID FROM DASHINDICADOR ORDER BY ID")) out.push_back(row["ID"].str());
        return out;
    }

    // "ID left top" of the canvas' widgets, in canvas order.
    static Textos canvas(const designers::TfmCriaDashboard& editor) {
        Textos out;
        for (const auto& w : editor.host().widgets())
            out.push_back(w->definicao().id() + " " + std::to_string(w->geometria.left) + " " + std::to_string(w->geometria.top));
        return out;
    }

    long long categoria_ = 0, consulta_ = 0, dashboard_ = 0;
};

// The top is the drop point's y minus 100, clamped at 0, and both coordinates round half to even.
// Traced: 512.5 rounds to 512 and 300.5 to 300, giving top 200. 513.5 rounds to 514. 150.5 rounds
// to 150, giving top 50. y 60 gives -40, which clamps to 0.
TEST_F(EditorDeDashboard, ADropLandsAtTheCanvasPointRoundedHalfToEven) {
    const long long card = indicador("Card");
    const long long filtroCard = filtro("CLIENTE", true);
    struct Caso {
        const char *x, *y;
        int left, top;
    };
    // The widget's top stands 100 px above the point, never above the canvas.
    const Caso casos[] = {{"512.5", "300.5", 512, 200}, {"513.5", "300", 514, 200}, {"0.4", "150.5", 0, 50}, {"40", "60", 40, 0}};
    designers::TfmCriaDashboard& editor = abreEditor();
    for (const Caso& c : casos) {
        // The same indicator is dropped again in each case, and each drop appends a new widget, so
        // back() is always the latest drop.
        solta(editor, "indicadores", card, c.x, c.y);
        const widgets::Widget& w = *editor.host().widgets().back();
        EXPECT_EQ(w.geometria.left, c.left) << c.x;
        EXPECT_EQ(w.geometria.top, c.top) << c.y;
        EXPECT_GT(w.geometria.largura, 0) << "the kind's own size";
    }
    // Dropping an indicator also selects it in the session.
    EXPECT_EQ(session_->values.IDIndicadorSel, std::to_string(card));
    // A filter card ignores the drop point (600, 400) and lands at 0 0.
    solta(editor, "filtros", filtroCard, "600", "400");
    EXPECT_EQ(canvas(editor).back(), std::to_string(filtroCard) + " 0 0") << "a filter card starts at the top left";
    // The first command of the filter drop carries the frame's code, which shows the filter's
    // description built in filtro().
    const std::string moldura = comandos.list().front()["code"];
    EXPECT_NE(moldura.find("Busca CLIENTE"), std::string::npos) << "the frame goes onto the canvas";
}

// Each kind is stored with its own default size: Grafico 600x400, Card 300x200, Tabela 600x350,
// Progress 300x300. The filter card is stored as 300x200 with IND_FILTRO 1.
TEST_F(EditorDeDashboard, SavingStoresEveryKindOnceWithTheFilterCardMarked) {
    const long long ids[] = {indicador("Grafico"), indicador("Card"), indicador("Tabela"), indicador("Progress")};
    const long long filtroCard = filtro("CLIENTE", true);
    designers::TfmCriaDashboard& editor = abreEditor();
    int x = 0;
    // x becomes 100, 200, 300 and 400, and y 500 less 100 gives top 400 for each indicator.
    for (long long id : ids) solta(editor, "indicadores", id, std::to_string(x += 100), "500");
    solta(editor, "filtros", filtroCard, "0", "0");
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(mensagens(), Textos{"growl sucesso: Dashboard salva!"});
    EXPECT_EQ(layout(), (Textos{std::to_string(ids[0]) + " 0 100 400 600 400", std::to_string(ids[1]) + " 0 200 400 300 200",
                                std::to_string(ids[2]) + " 0 300 400 600 350", std::to_string(ids[3]) + " 0 400 400 300 300",
                                std::to_string(filtroCard) + " 1 0 0 300 200"}));
}

TEST_F(EditorDeDashboard, SavingAgainGivesNewIdsAndKeepsWhereWidgetsWereMoved) {
    const long long card = indicador("Card");
    // The stored row starts at 10,20; the move below must replace that position.
    posicionado(card, 0, 10, 20);
    {
        designers::TfmCriaDashboard& editor = abreEditor();
        const std::string widget = editor.host().widgets().front()->elementId();
        // 250.5 rounds half to even to 250, and 81.5 to 82, which gives the "250 82" stored and
        // shown below.
        envia(editor, "widget", {}, {{"widget", widget}, {"evento", "move"}, {"x", "250.5"}, {"y", "81.5"}});
        envia(editor, "widget", {}, {{"widget", widget}, {"evento", "resize"}, {"w", "320"}, {"h", "240"}});
        // The inner scope ends with the first editor, so the reopening below starts from what was
        // stored, not from live widgets.
        envia(editor, "btnSalvarClick");
    }
    const Textos primeiro = idsGuardados();
    EXPECT_EQ(layout(), Textos{std::to_string(card) + " 0 250 82 320 240"});
    designers::TfmCriaDashboard& reaberto = abreEditor();
    EXPECT_EQ(canvas(reaberto), Textos{std::to_string(card) + " 250 82"});
    // Saving again without changes rewrites the same layout under fresh IDs, which is what the
    // last two checks expect.
    envia(reaberto, "btnSalvarClick");
    EXPECT_EQ(layout(), Textos{std::to_string(card) + " 0 250 82 320 240"});
    EXPECT_NE(idsGuardados(), primeiro);
}

// The stored row of a deleted indicator is skipped on load, so it is missing from the canvas and
// the save rewrites only the rows the canvas still holds.
TEST_F(EditorDeDashboard, RowsOfDeletedIndicatorsAreLeftOutAndDroppedAtTheNextSave) {
    const long long fica = indicador("Card");
    const long long apagado = indicador("Tabela");
    posicionado(apagado, 0, 0, 0);
    posicionado(fica, 0, 300, 0);
    database_->exec("DELETE FROM CADINDICADOR WHERE ID = " + std::to_string(apagado));
    designers::TfmCriaDashboard& editor = abreEditor();
    EXPECT_EQ(canvas(editor), Textos{std::to_string(fica) + " 300 0"});
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(layout(), Textos{std::to_string(fica) + " 0 300 0 300 200"});
}

TEST_F(EditorDeDashboard, AFilterCardPlacementNamingAnotherDashboardsFilterIsLeftOut) {
    const long long proprio = filtro("BUSCA", true);
    const long long alheio = filtro("OUTRA", true);
    const long long outra = proximoID(db());
    database_->exec("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (" + std::to_string(outra) + ", 'Outra', " +
                    std::to_string(categoria_) + ")");
    // Moves the second filter to another dashboard, so its stored placement on this dashboard
    // points at a filter this dashboard no longer owns.
    database_->exec("UPDATE DASHFILTROS SET ID_DASHBOARD = " + std::to_string(outra) + " WHERE ID = " + std::to_string(alheio));
    posicionado(alheio, 1, 0, 0);
    posicionado(proprio, 1, 300, 0);
    designers::TfmCriaDashboard& editor = abreEditor();
    EXPECT_EQ(canvas(editor), Textos{std::to_string(proprio) + " 300 0"});
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(layout(), Textos{std::to_string(proprio) + " 1 300 0 300 200"});
}

// A failing query does not stop a widget from loading: the widget is placed and its frame shows
// the error. The canvas lists the working card before the failing indicator, although the failing
// row was stored first, and the save then keeps that canvas order.
TEST_F(EditorDeDashboard, AnIndicatorWhoseQueryFailsIsPlacedWithItsErrorAndSaved) {
    const long long quebrada = consulta("Quebrada", categoria_, "SELECT * FROM TABELA_QUE_NAO_EXISTE");
    const long long falha1 = indicador("Grafico", quebrada);
    const long long falha2 = indicador("Tabela", quebrada);
    const long long bom = indicador("Card");
    posicionado(falha1, 0, 10, 10);
    posicionado(bom, 0, 700, 10);
    designers::TfmCriaDashboard& editor = abreEditor();
    EXPECT_EQ(canvas(editor), (Textos{std::to_string(bom) + " 700 10", std::to_string(falha1) + " 10 10"}));
    const widgets::Widget& falho = *editor.host().widgets().back();
    const auto [emErro, texto] = framesEmErro();
    EXPECT_EQ(emErro, Textos{falho.elementId()});
    EXPECT_TRUE(texto.starts_with("Erro ao abrir query do indicador: ")) << texto;
    // The text carries the database's message, which names the missing table in lower case.
    EXPECT_NE(texto.find("tabela_que_nao_existe"), std::string::npos) << texto;

    // Dropped later, the second widget on that query shows the same error.
    solta(editor, "indicadores", falha2, "100", "600");
    // The error state is answered again for the widget dropped later, while the frame that already
    // failed stays listed.
    EXPECT_EQ(framesEmErro().first, (Textos{falho.elementId(), editor.host().widgets().back()->elementId()}));
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(mensagens(), Textos{"growl sucesso: Dashboard salva!"});
    // falha2 dropped at y 600 gets top 500, and as a Tabela it is stored at 600x350.
    EXPECT_EQ(layout(), (Textos{std::to_string(bom) + " 0 700 10 300 200", std::to_string(falha1) + " 0 10 10 300 200",
                                std::to_string(falha2) + " 0 100 500 600 350"}));
}

// Two indicators on consulta_ and one on another query give three widgets but two queries on the
// host, and every widget's query is open after load.
TEST_F(EditorDeDashboard, IndicatorsOnOneQueryShareOneRun) {
    const long long outra = consulta("Outra", categoria_, "SELECT 'Milho' AS PRODUTO, 5 AS VALOR FROM DUAL");
    const long long ids[] = {indicador("Card"), indicador("Tabela"), indicador("Progress", outra)};
    for (long long id : ids) posicionado(id, 0, 0, 0);
    designers::TfmCriaDashboard& editor = abreEditor();
    ASSERT_EQ(editor.host().widgets().size(), 3u);
    EXPECT_EQ(editor.host().queries().size(), 2u);
    for (const auto& w : editor.host().widgets()) EXPECT_TRUE(w->query() && w->query()->aberta());
}

// Each case names a row outside what the lists offer: an indicator already on the stored layout, a
// filter ID sent as an indicator, a filter that is not realtime, an indicator ID sent as a filter,
// an ID with extra text, an unknown list, a decimal comma in x, and an empty ID. Every one must
// raise UserError and add nothing.
TEST_F(EditorDeDashboard, DropsNameOnlyRowsTheListsOffered) {
    const long long livre = indicador("Card");
    const long long guardado = indicador("Tabela");  // on the stored layout: not offered
    const long long escondido = filtro("SEGMENTO", false);
    const long long visivel = filtro("CLIENTE", true);
    posicionado(guardado, 0, 0, 0);
    designers::TfmCriaDashboard& editor = abreEditor();
    struct Caso {
        std::string lista, id, x;
    };
    const Caso casos[] = {{"indicadores", std::to_string(guardado), "1"},    {"indicadores", std::to_string(visivel), "1"},
                          {"filtros", std::to_string(escondido), "1"},       {"filtros", std::to_string(livre), "1"},
                          {"indicadores", std::to_string(livre) + " OR 1=1", "1"}, {"grade", std::to_string(livre), "1"},
                          {"indicadores", std::to_string(livre), "1,5"},     {"indicadores", "", "1"}};
    for (const Caso& c : casos)
        EXPECT_THROW(envia(editor, "soltou", {}, {{"lista", c.lista}, {"id", c.id}, {"x", c.x}, {"y", "1"}}), web::UserError)
            << c.lista << " " << c.id << " " << c.x;
    // The single widget is the stored one loaded on open; no rejected drop added another.
    EXPECT_EQ(editor.host().widgets().size(), 1u);
    // Deleting a widget ID that is not on the canvas raises no error and changes nothing.
    envia(editor, "deletaIndicador", {}, {{"widget", "widget-que-nao-existe"}});
    EXPECT_EQ(editor.host().widgets().size(), 1u);
}

TEST_F(EditorDeDashboard, DeletingAndClearingTheCanvas) {
    const long long card = indicador("Card");
    const long long tabela = indicador("Tabela");
    const long long filtroCard = filtro("CLIENTE", true);
    posicionado(card, 0, 0, 0);
    posicionado(tabela, 0, 0, 300);
    posicionado(filtroCard, 1, 400, 0);
    designers::TfmCriaDashboard& editor = abreEditor();
    ASSERT_EQ(editor.host().widgets().size(), 3u);
    // Deleting a widget changes only the canvas; the stored rows stay until btnSalvarClick.
    envia(editor, "deletaIndicador", {}, {{"widget", editor.host().widgets().front()->elementId()}});
    EXPECT_EQ(layout().size(), 3u) << "the stored layout changes only at the next save";
    envia(editor, "btnSalvarClick");
    EXPECT_EQ(layout().size(), 2u);

    // "Limpar tudo" only asks first. A "nao" answer leaves both widgets, and a "sim" answer
    // empties the canvas and deletes the stored rows without a save.
    envia(editor, "btnLimparClick");
    EXPECT_EQ(mensagens(), Textos{"pergunta: Deseja excluir todos os indicadores da tela?"});
    envia(editor, "limparResposta", {}, {{"resposta", "nao"}});
    EXPECT_EQ(editor.host().widgets().size(), 2u);
    envia(editor, "limparResposta", {}, {{"resposta", "sim"}});
    EXPECT_TRUE(editor.host().widgets().empty());
    EXPECT_TRUE(layout().empty()) << "cleared at once";
}

TEST_F(EditorDeDashboard, TheCanvasGrowsAndTheFilterConfigurationOpensForThisDashboard) {
    designers::TfmCriaDashboard& editor = abreEditor();
    // After two expansions the last command sets the canvas height to 1400.
    envia(editor, "btnExpandirClick");
    envia(editor, "btnExpandirClick");
    EXPECT_NE(comandos.list().back()["code"].get<std::string>().find(".altura(1400)"), std::string::npos);
    // Opens the filter configuration window, and the selected dashboard in the session is still
    // this one.
    envia(editor, "btnCarregaFiltrosClick");
    std::string janela;
    for (const nlohmann::json& c : comandos.list())
        if (c["cmd"] == "openWindow") janela = c["title"];
    EXPECT_EQ(janela, "Configuração dos filtros");
    EXPECT_EQ(session_->values.IDDashboardSel, std::to_string(dashboard_));
}

TEST_F(EditorDeDashboard, AFilterCardRunsTheCanvasQueriesWithItsTextAsAPlainValue) {
    // The &BUSCA macro is where the filter card's CODIGO goes. With no text the macro adds
    // nothing, and both products come back ordered by name.
    const long long produtos = consulta("Produtos", categoria_,
                                        "SELECT PRODUTO FROM (VALUES ('Soja'), ('Milho')) AS T (PRODUTO) WHERE 1=1 &BUSCA ORDER BY 1");
    const long long card = indicador("Card", produtos);
    const long long tabela = indicador("Tabela", produtos);
    const long long busca = filtro("BUSCA", true, "AND PRODUTO = {BUSCA}");
    posicionado(card, 0, 0, 0);
    posicionado(tabela, 0, 0, 300);
    posicionado(busca, 1, 400, 0);
    designers::TfmCriaDashboard& editor = abreEditor();
    // The card and the table share one query, so filtering must change the rows of that one run.
    ASSERT_EQ(editor.host().queries().size(), 1u);
    const widgets::QueryIndicador& query = *editor.host().queries().front();
    const auto linhas = [&] {
        Textos out;
        for (const db::Row row : query.linhas()) out.push_back(row["PRODUTO"].str());
        return out;
    };
    EXPECT_EQ(linhas(), (Textos{"Milho", "Soja"}));
    const std::string cardFiltro = editor.host().widgets().back()->elementId();
    struct Caso {
        const char* texto;
        Textos esperadas;
    };
    // The text is compared as a plain value. Texts carrying quotes and SQL keywords match no
    // product and show no message, and the empty text brings back both rows.
    const Caso casos[] = {{"Milho", {"Milho"}}, {"x' OR '1'='1", {}}, {"'); DELETE FROM CADCONSULTA; --", {}}, {"", {"Milho", "Soja"}}};
    for (const Caso& c : casos) {
        envia(editor, "widget", {}, {{"widget", cardFiltro}, {"evento", "filtra"}, {"valor", c.texto}});
        EXPECT_EQ(linhas(), c.esperadas) << c.texto;
        EXPECT_TRUE(mensagens().empty()) << c.texto << ": " << mensagens().front();
    }
    // The count stays at the two queries this test made (Vendas and Produtos), so no text sent
    // through the card deleted any row.
    EXPECT_EQ(db().open("SELECT COUNT(*) FROM CADCONSULTA").front()[0].asInt(), 2);

    envia(editor, "widget", {}, {{"widget", cardFiltro}, {"evento", "filtra"}, {"valor", "Soja"}});
    // btnFiltrarClick reruns the queries with the card's last text, "Soja", as well.
    envia(editor, "btnFiltrarClick");
    EXPECT_EQ(linhas(), Textos{"Soja"}) << "the panel applies the card's text too";
}


// A drill-down from the canvas opens over the editor with the dashboard being edited and its filter state in
// the view's shape: the window then fills the dashboard's macro through its CODIGO.
TEST_F(EditorDeDashboard, ACanvasClickDrillsDownWithThisDashboardAndItsFilters) {
    const long long alvo = indicador("Card");
    const long long tabela = indicador("Tabela");
    // The table drills down into the card; its items group by PRODUTO and show VALOR, and
    // CONSULTACAMPO types both columns of the query.
    database_->exec("UPDATE CADINDICADOR SET DRILLDOWN = 1, ID_IND_DRILLDOWN = " + std::to_string(alvo) + " WHERE ID = " +
                    std::to_string(tabela));
    database_->exec("INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, ID_ORDENACAO) VALUES"
                    " (nextval('SEQUENCIA_ID'), " + std::to_string(tabela) + ", 'PRODUTO', 1, 1, 10),"
                    " (nextval('SEQUENCIA_ID'), " + std::to_string(tabela) + ", 'VALOR', 1, NULL, 20)");
    database_->exec("INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES"
                    " (nextval('SEQUENCIA_ID'), " + std::to_string(consulta_) + ", 'PRODUTO', 'Produto', 'TEXTO', 10),"
                    " (nextval('SEQUENCIA_ID'), " + std::to_string(consulta_) + ", 'VALOR', 'Valor', 'NUMERO', 20)");
    // This filter is not realtime, so it reaches the drill-down only through its CODIGO, filled
    // with the clicked value.
    filtro("PRODUTO", false, "AND PRODUTO = {PRODUTO}");
    posicionado(tabela, 0, 0, 0);
    designers::TfmCriaDashboard& editor = abreEditor();
    ASSERT_EQ(editor.host().widgets().size(), 1u);
    // Row 0, column 0 is the PRODUTO of the query's single row, 'Soja'.
    envia(editor, "widget", {}, {{"widget", editor.host().widgets().front()->elementId()}, {"evento", "clique"},
                                 {"linha", "0"}, {"coluna", "0"}});
    const web::SessionValues& v = session_->values;
    EXPECT_EQ(v.IDDashboardDetalhe, std::to_string(dashboard_));
    EXPECT_EQ(v.ParamFiltroDetalhe, "Soja");
    EXPECT_TRUE(nlohmann::json::parse(v.FiltroDetalhe).is_array()) << v.FiltroDetalhe;
    dashboard::TfmChartDetail* detalhe = nullptr;
    // The drill-down window is found among the session's screens; it is opened over the editor.
    for (web::Screen* tela : session_->screens())
        if (auto* d = dynamic_cast<dashboard::TfmChartDetail*>(tela)) detalhe = d;
    ASSERT_NE(detalhe, nullptr);
    ASSERT_EQ(detalhe->abas().size(), 1u);
    const std::string estado = dashboard::estadoJson(detalhe->abas().front()->estado);
    // The tab's state holds the CODIGO with {PRODUTO} replaced by the quoted clicked value.
    EXPECT_NE(estado.find("AND PRODUTO = 'Soja'"), std::string::npos) << estado;
}

}  // namespace
}  // namespace vbi::test
