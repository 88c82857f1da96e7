// The widgets of one screen and the queries behind them: one query per
// catalogue query, every widget on it updated by one run, the table's column
// filters and their clearing, clicks checked against what was sent, and a
// query that fails or runs out of time.
#include <gtest/gtest.h>

#include "server/main_module.hpp"
#include "support/company.hpp"
#include "widgets/widget_host.hpp"

namespace vbi::widgets {
namespace {

// Each test gets a fresh database with user 77 logged in. Query 1 filters REGIAO and SEGMENTO with
// LIKE and keeps only rows whose DONO equals the user parameter. That leaves user 77 with Sul 10
// and Norte 20, while Sul 5 belongs to 99. Query 13 reads a missing table, and query 14 sleeps 3
// s.
class WidgetHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = std::make_unique<test::TestDatabase>("widgets_host");
        // The company is registered with one user row whose id, 77, is the value the queries'
        // owner column is compared with.
        test::preparaEmpresa(*database_, {{"77", "ANA", "a", "3"}});
        // Indicator 20 is a table whose REGIAO (column 0) and SEGMENTO (column 2) have filter
        // boxes. Indicator 21 is a card and 22 a chart, all on query 1. Indicator 26 has no type.
        for (const char* sql : {
                 "INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (100, 'Comercial')",
                 "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES"
                 " (1, 'Vendas', 100, 'SELECT * FROM (VALUES (''Sul'', ''A'', 10, ''77''), (''Norte'', ''B'', 20, ''77''),"
                 " (''Sul'', ''A'', 5, ''99'')) AS T (REGIAO, SEGMENTO, VALOR, DONO)"
                 " WHERE REGIAO LIKE :REGIAO AND SEGMENTO LIKE :SEGMENTO AND DONO = :SEQ_PLA_USER_LOGIN ORDER BY VALOR'),"
                 " (12, 'Outra', 100, 'SELECT 1 AS VALOR'),"
                 " (13, 'Quebrada', 100, 'SELECT * FROM TABELA_QUE_NAO_EXISTE'),"
                 " (14, 'Lenta', 100, 'SELECT pg_sleep(3) AS VALOR')",
                 "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES"
                 " (2, 1, 'REGIAO', 'Região', 'TEXTO', 10), (3, 1, 'VALOR', 'Valor', 'NUMERO', 20),"
                 " (4, 1, 'SEGMENTO', 'Segmento', 'TEXTO', 30), (5, 12, 'VALOR', 'Valor', 'NUMERO', 10)",
                 "INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, TP_INDICADOR) VALUES"
                 " (20, 'Tabela', 1, 100, 'Tabela'), (21, 'Card', 1, 100, 'Card'), (22, 'Gráfico', 1, 100, 'Grafico'),"
                 " (23, 'Outra', 12, 100, 'Card'), (24, 'Quebrada', 13, 100, 'Card'), (25, 'Lenta', 14, 100, 'Card'),"
                 " (26, 'Sem tipo', 1, 100, NULL)",
                 "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, ATIVA_FILTRO_TABELA, ID_ORDENACAO) VALUES"
                 " (30, 20, 'REGIAO', 1, NULL, 1, 10), (31, 20, 'VALOR', 1, NULL, 0, 20), (32, 20, 'SEGMENTO', 1, NULL, 1, 30),"
                 " (33, 21, 'VALOR', 1, NULL, 0, 10), (34, 22, 'REGIAO', NULL, 1, 0, 10), (35, 22, 'VALOR', 1, NULL, 0, 20)",
             })
            database_->exec(sql);
        session_ = std::make_unique<web::Session>("sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "teste"});
        // This id is what SEQ_PLA_USER_LOGIN receives, as the first test checks.
        session_->values.UsuarioLogado = "77";
        // A one-second limit: it produces the "tempo limite de 1 s excedido" text for query 14,
        // which sleeps 3 s.
        config_.values["TEMPOLIMITETESTESQL"] = "1";
    }

    // Resetting comandos on each new context makes atualizados and alertas report only the
    // commands of the last call.
    web::Context ctx() {
        comandos = web::Commands();
        return web::Context(*session_, {database_->db(), config_, module_}, comandos);
    }
    // The definition is read fresh from the database, and the host returns null for a type it does
    // not know.
    Widget* abre(WidgetHost& host, const std::string& id) {
        auto c = ctx();
        return host.abreIndicador(c, *leIndicador(database_->db(), id), {});
    }
    // Every widget event uses the name "widget". The params carry the target element id and the
    // evento, and the host checks them before acting.
    void envia(WidgetHost& host, const nlohmann::json& params) {
        auto c = ctx();
        web::Event e;
        e.name = "widget";
        e.params = params;
        host.evento(c, e);
    }
    // The ids of the widgets the last answer updated.
    std::vector<std::string> atualizados() const {
        // Only commands with cmd "widget" and op "update" count, so load, init and alert commands
        // are left out.
        std::vector<std::string> ids;
        for (const nlohmann::json& c : comandos.list())
            if (c["cmd"] == "widget" && c["op"] == "update") ids.push_back(c["id"]);
        return ids;
    }
    std::vector<std::string> alertas() const {
        std::vector<std::string> textos;
        for (const nlohmann::json& c : comandos.list())
            if (c["cmd"] == "alert") textos.push_back(c["text"]);
        return textos;
    }
    // Each row becomes its region followed by its value, for example "Sul10".
    static std::vector<std::string> regioes(const QueryIndicador& q) {
        std::vector<std::string> out;
        for (const db::Row row : q.linhas()) out.push_back(row["REGIAO"].str() + row["VALOR"].str());
        return out;
    }

    // database_ is declared first, so it is destroyed after the module, session and commands that
    // use it.
    std::unique_ptr<test::TestDatabase> database_;
    ServerConfig config_;
    MainModule module_;
    std::unique_ptr<web::Session> session_;
    web::Commands comandos;
};

TEST_F(WidgetHostTest, OneQueryPerCatalogueQueryAndOneElementIdPerWidget) {
    WidgetHost host("tela1");
    Widget* tabela = abre(host, "20");
    Widget* outra = abre(host, "23");
    Widget* card = abre(host, "21");
    Widget* deNovo = abre(host, "21");
    // Table 20 and card 21 both run catalogue query 1 and share one query object. Indicator 23
    // runs query 12 and gets its own. Names combine the catalogue id with an opening sequence
    // number.
    ASSERT_EQ(host.queries().size(), 2u) << "query 1 is not taken for query 12, nor 12 for 1";
    EXPECT_EQ(host.queries()[0]->nome(), "query_1_1");
    EXPECT_EQ(host.queries()[1]->nome(), "query_12_2");
    EXPECT_EQ(tabela->query(), card->query());
    EXPECT_NE(tabela->query(), outra->query());
    // Opening indicator 21 twice shares the query but gives two distinct element ids.
    EXPECT_NE(card->elementId(), deNovo->elementId()) << "the same indicator twice on a page";
    // ORDER BY VALOR puts Sul 10 before Norte 20. User 99's Sul 5 is excluded.
    EXPECT_EQ(regioes(*tabela->query()), (std::vector<std::string>{"Sul10", "Norte20"}))
        << "defaults: LIKE parameters match everything, the user's parameter is the user";
    // A null type yields nullptr, not an exception.
    EXPECT_EQ(abre(host, "26"), nullptr) << "no widget for an indicator without a known type";
}

TEST_F(WidgetHostTest, AQueryThatFailsOrRunsOutOfTimeSaysSoAndKeepsNothing) {
    WidgetHost host("tela1");
    // Query 24 fails on the missing table. Query 25 runs past the one-second limit.
    for (const std::string id : {"24", "25"}) {
        try {
            abre(host, id);
            ADD_FAILURE() << id << " opened";
        } catch (const ErroQueryIndicador& erro) {
            EXPECT_TRUE(std::string(erro.what()).starts_with("Erro ao abrir query do indicador: ")) << erro.what();
            if (id == "25") {
                EXPECT_NE(std::string(erro.what()).find("tempo limite de 1 s excedido"), std::string::npos) << erro.what();
            }
        }
    }
    // A failed opening adds neither a query nor a widget to the host.
    EXPECT_TRUE(host.queries().empty());
    EXPECT_TRUE(host.widgets().empty());
}

TEST_F(WidgetHostTest, AColumnFilterRunsTheSharedQueryOnceAndUpdatesEveryWidgetOnIt) {
    WidgetHost host("tela1");
    Widget* tabela = abre(host, "20");
    Widget* card = abre(host, "21");
    abre(host, "23");
    // PostgreSQL LIKE is case-sensitive, so "nor" matches no region. Both widgets on query 1 are
    // updated, in opening order, while the widget on query 12 is not.
    envia(host, {{"widget", tabela->elementId()}, {"evento", "filtro"}, {"coluna", "0"}, {"texto", "nor"}});
    EXPECT_EQ(atualizados(), (std::vector<std::string>{tabela->elementId(), card->elementId()}));
    EXPECT_EQ(regioes(*tabela->query()), (std::vector<std::string>{}));
    envia(host, {{"widget", tabela->elementId()}, {"evento", "filtro"}, {"coluna", "0"}, {"texto", "Nor"}});
    EXPECT_EQ(regioes(*tabela->query()), (std::vector<std::string>{"Norte20"}));

    // A column without a filter box, a column never sent, a widget that is not there.
    for (const nlohmann::json& forjado : {nlohmann::json{{"widget", tabela->elementId()}, {"evento", "filtro"}, {"coluna", "1"}, {"texto", "x"}},
                                          nlohmann::json{{"widget", tabela->elementId()}, {"evento", "filtro"}, {"coluna", "7"}, {"texto", "x"}},
                                          nlohmann::json{{"widget", "widget999"}, {"evento", "filtro"}, {"coluna", "0"}, {"texto", "x"}}}) {
        // Column 1 (VALOR) has no filter box, column 7 does not exist and widget999 is unknown.
        // Each request is ignored, and nothing is updated.
        envia(host, forjado);
        EXPECT_TRUE(atualizados().empty()) << forjado.dump();
    }
    // The rows still reflect the earlier "Nor" filter.
    EXPECT_EQ(regioes(*tabela->query()), (std::vector<std::string>{"Norte20"}));
}

// A column named like the user's parameter, its box ticked by the analyst:
// the table offers no box for it and a forged filter leaves the user's rows.
TEST_F(WidgetHostTest, NoColumnFilterSetsTheUsersParameter) {
    // The query now shows the owner as a column named like the user parameter and compares it with
    // LIKE. Letting a filter box set that parameter would therefore widen the rows.
    database_->exec("UPDATE CADCONSULTA SET QUERY = REPLACE(REPLACE(QUERY, 'SELECT *', 'SELECT *, DONO AS SEQ_PLA_USER_LOGIN'),"
                    " 'DONO = :SEQ_PLA_USER_LOGIN', 'DONO LIKE :SEQ_PLA_USER_LOGIN') WHERE ID = 1");
    database_->exec("INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES"
                    " (6, 1, 'SEQ_PLA_USER_LOGIN', 'Dono', 'TEXTO', 40)");
    // The ticked item at position 40 becomes the table's column 3.
    database_->exec("INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, ATIVA_FILTRO_TABELA, ID_ORDENACAO)"
                    " VALUES (36, 20, 'SEQ_PLA_USER_LOGIN', 1, NULL, 1, 40)");
    WidgetHost host("tela1");
    Widget* tabela = abre(host, "20");
    // dados returns the widget's data as JSON text, which lists the columns with a filtro flag
    // each.
    const auto dados = nlohmann::json::parse(tabela->dados());
    ASSERT_EQ(dados.at("colunas").size(), 4u);
    EXPECT_EQ(dados["colunas"][3]["filtro"], false) << "no box on the user's column";
    EXPECT_EQ(dados["colunas"][0]["filtro"], true);
    // A forged filter on column 3 is refused without an update.
    envia(host, {{"widget", tabela->elementId()}, {"evento", "filtro"}, {"coluna", "3"}, {"texto", "9"}});
    EXPECT_TRUE(atualizados().empty());
    EXPECT_EQ(regioes(*tabela->query()), (std::vector<std::string>{"Sul10", "Norte20"})) << "still only the user's rows";
    // The user parameter keeps the logged-in id.
    EXPECT_EQ(tabela->query()->query().paramValue("SEQ_PLA_USER_LOGIN").wireText(), "77");
}

TEST_F(WidgetHostTest, AFilterColumnWithoutItsParameterSaysSoAndKeepsTheRows) {
    // With :SEGMENTO removed from the query, the SEGMENTO filter box on column 2 has no parameter
    // to set.
    database_->exec("UPDATE CADCONSULTA SET QUERY = REPLACE(QUERY, 'SEGMENTO LIKE :SEGMENTO', '1 = 1') WHERE ID = 1");
    WidgetHost host("tela1");
    Widget* tabela = abre(host, "20");
    envia(host, {{"widget", tabela->elementId()}, {"evento", "filtro"}, {"coluna", "2"}, {"texto", "A"}});
    // The host answers with one alert naming the missing parameter, sends no update and reruns
    // nothing.
    EXPECT_EQ(alertas(), (std::vector<std::string>{"Parâmetro 'SEGMENTO' não encontrado na consulta do indicador."}));
    EXPECT_TRUE(atualizados().empty());
    EXPECT_EQ(regioes(*tabela->query()), (std::vector<std::string>{"Sul10", "Norte20"}));
}

TEST_F(WidgetHostTest, ClearingATablesFiltersKeepsThePageFiltersTheUserAndTheOtherTables) {
    WidgetHost host("tela1");
    // aplicaFiltrosDaPagina sets SEGMENTO to "A" on each query the host runs, which leaves only
    // Sul 10.
    host.aplicaFiltrosDaPagina = [](web::Context&, QueryIndicador& q) { q.query().text("SEGMENTO", "A"); };
    Widget* tabela = abre(host, "20");
    // Both tables show indicator 20 on the same shared query, so their REGIAO boxes act together.
    // "Su" from one box and "Nor" from the other together match nothing.
    Widget* outraTabela = abre(host, "20");
    EXPECT_EQ(regioes(*tabela->query()), (std::vector<std::string>{"Sul10"})) << "the page's filter";
    envia(host, {{"widget", outraTabela->elementId()}, {"evento", "filtro"}, {"coluna", "0"}, {"texto", "Su"}});
    envia(host, {{"widget", tabela->elementId()}, {"evento", "filtro"}, {"coluna", "0"}, {"texto", "Nor"}});
    EXPECT_TRUE(regioes(*tabela->query()).empty());
    // limpaFiltros clears only this table's boxes. The query reruns with the other table's "Su",
    // the page's "A" and the user parameter.
    envia(host, {{"widget", tabela->elementId()}, {"evento", "limpaFiltros"}});
    EXPECT_EQ(regioes(*tabela->query()), (std::vector<std::string>{"Sul10"}))
        << "the other table's box still holds Su, the page still filters A, and the user's rows stay the user's";
    EXPECT_EQ(tabela->query()->query().paramValue("SEQ_PLA_USER_LOGIN").wireText(), "77");
}

TEST_F(WidgetHostTest, ClicksAreCheckedAgainstWhatWasSent) {
    WidgetHost host("tela1");
    std::vector<std::string> cliques;
    // aoClicar receives the field, the value and the series value of each accepted click.
    host.aoClicar = [&](web::Context&, Widget&, const Clique& c) { cliques.push_back(c.campo + "=" + c.valor + " " + c.valorSerie); };
    Widget* grafico = abre(host, "22");
    Widget* tabela = abre(host, "20");
    // The chart's series 0 at index 1 is the Norte point, with value 20.
    envia(host, {{"widget", grafico->elementId()}, {"evento", "serie"}, {"serie", "0"}, {"indice", "1"}});
    // Index 2 is past the two rows, and series 1 does not exist because the chart has one series,
    // so both requests are dropped.
    envia(host, {{"widget", grafico->elementId()}, {"evento", "serie"}, {"serie", "0"}, {"indice", "2"}});
    envia(host, {{"widget", grafico->elementId()}, {"evento", "serie"}, {"serie", "1"}, {"indice", "0"}});
    // A table cell gives its field and value with an empty series value. A row of -1 and a column
    // "x" are rejected.
    envia(host, {{"widget", tabela->elementId()}, {"evento", "clique"}, {"linha", "0"}, {"coluna", "0"}});
    envia(host, {{"widget", tabela->elementId()}, {"evento", "clique"}, {"linha", "-1"}, {"coluna", "0"}});
    envia(host, {{"widget", tabela->elementId()}, {"evento", "clique"}, {"linha", "0"}, {"coluna", "x"}});
    EXPECT_EQ(cliques, (std::vector<std::string>{"REGIAO=Norte 20", "REGIAO=Sul "}));
}

TEST_F(WidgetHostTest, StartingAPageLoadsEachKindOnceThenGivesEveryWidgetItsData) {
    WidgetHost host("tela1");
    abre(host, "20");
    abre(host, "21");
    abre(host, "21");
    auto c = ctx();
    // iniciaTodos sends one load command naming the library files for each widget kind once, even
    // though two cards are open. It then sends one init per widget in opening order, each tagged
    // with the screen name.
    host.iniciaTodos(c);
    const nlohmann::json& lista = comandos.list();
    ASSERT_EQ(lista.size(), 4u);
    EXPECT_EQ(lista[0]["cmd"], "load");
    EXPECT_EQ(lista[0]["files"], web::libraryFiles({web::Library::TableWidget, web::Library::CardWidget}));
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(lista[i]["op"], "init");
        EXPECT_EQ(lista[i]["id"], host.widgets()[i - 1]->elementId());
        EXPECT_EQ(lista[i]["screen"], "tela1");
    }
    // The first card's init carries its value already formatted with a decimal comma.
    EXPECT_EQ(lista[2]["data"], nlohmann::json::parse(R"(["10,00"])"));
}

TEST_F(WidgetHostTest, AFilterCardSendsItsValueAndOtherCardsCannot) {
    WidgetHost host("tela1");
    std::vector<std::string> valores;
    host.aoFiltrarCard = [&](web::Context&, TCardBI& card, const std::string& valor) {
        valores.push_back(card.definicao().id() + "=" + valor);
    };
    auto c = ctx();
    // abreCardFiltro opens a filter card with id 55 and title "Cliente" for the parameter
    // "&CLIENTE".
    TCardBI& filtro = host.abreCardFiltro(c, "55", "Cliente", "&CLIENTE", {});
    Widget* card = abre(host, "21");
    // The frame's HTML escapes the parameter name in the title attribute. It shows an empty
    // "Valor:" label, uses steel blue by default and has no value lines.
    const std::string html = filtro.moldura();
    EXPECT_NE(html.find(">Valor:  </span>"), std::string::npos);
    EXPECT_NE(html.find("title=\"&amp;CLIENTE\""), std::string::npos);
    EXPECT_NE(html.find("background:#4682B4"), std::string::npos) << "steel blue";
    EXPECT_EQ(html.find("data-valor>"), std::string::npos) << "no lines";
    // Only a filtra event on the filter card reaches aoFiltrarCard. The same event on ordinary
    // card 21 is ignored, as is a "click" event on the filter card.
    envia(host, {{"widget", filtro.elementId()}, {"evento", "filtra"}, {"valor", "Agro"}});
    envia(host, {{"widget", card->elementId()}, {"evento", "filtra"}, {"valor", "x"}});
    envia(host, {{"widget", filtro.elementId()}, {"evento", "click"}});
    EXPECT_EQ(valores, (std::vector<std::string>{"55=Agro"}));
}

}  // namespace
}  // namespace vbi::widgets
