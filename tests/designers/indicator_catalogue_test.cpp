// "Cadastro de indicadores": its texts and drop-downs, the column filters (the
// type filter included), the way into the editor, and the delete: the
// indicator clicked, with its items and ranges, in one unit, or nothing.
#include "designer_fixture.hpp"

#include <array>

#include "common/parameters.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

// Each test starts from a fresh base with one category, "Comercial", and one query, "Vendas", in
// it. The helpers below use these two IDs as their defaults, so tests never have to create them.
class CatalogoIndicadores : public DesignerScreens {
protected:
    void SetUp() override {
        // The base SetUp runs first so that the database is ready before the category and the
        // query are inserted.
        DesignerScreens::SetUp();
        comercial_ = categoria("Comercial");
        vendas_ = consulta("Vendas", comercial_, "SELECT 1 AS VALOR, 'A' AS CLIENTE");
    }

    // Reads the first column of the first row as an integer. It is meant for COUNT(*) statements,
    // which return exactly one row even when nothing matches.
    long long conta(const std::string& sql) { return db().open(sql).front()[0].asInt(); }
    // The row click is what the tests treat as choosing an indicator. A row that is only current
    // in the list, as after a filter, does not count.
    void clica(web::Screen& tela, long long id) { envia(tela, "linhaClick", {}, {{"id", std::to_string(id)}}); }
    // The delete takes two round trips: the button raises the question, and a separate event
    // carries the answer "sim". A failing ASSERT here returns only from this helper, so the
    // calling test keeps running.
    void excluiRespondendoSim(web::Screen& tela) {
        envia(tela, "btnExcluirClick");
        ASSERT_EQ(mensagens(), Textos{"pergunta: Excluir registro?"});
        envia(tela, "excluirResposta", {}, {{"resposta", "sim"}});
    }

    // Inserts the row directly, bypassing the screen. An empty tipo is stored as NULL (an untyped
    // indicator, which the type-filter test needs), and idCategoria 0 falls back to comercial_.
    // For example, indicador("Rascunho", "") gives TP_INDICADOR NULL in Comercial, always over the
    // Vendas query.
    long long indicador(const std::string& descricao, const std::string& tipo, long long idCategoria = 0) {
        const long long id = proximoID(db());
        db::Query q("INSERT INTO CADINDICADOR (ID, DESCRICAO, TP_INDICADOR, ID_CONSULTA, ID_CATEGORIA) VALUES (:ID, :D, :T, :Q, :C)");
        q.param("ID", db::SqlValue::integer(id)).text("D", descricao).text("Q", std::to_string(vendas_));
        q.param("T", tipo.empty() ? db::SqlValue::null() : db::SqlValue::text(tipo));
        q.param("C", db::SqlValue::integer(idCategoria ? idCategoria : comercial_));
        db().execute(q);
        return id;
    }
    // Series VALOR with `faixas` ranges and grouper CLIENTE.
    void itens(long long idIndicador, int faixas) {
        const std::string ind = std::to_string(idIndicador);
        // The series row takes its ID from proximoID because the ranges must point at it. The
        // grouper row and the ranges take IDs straight from the sequence, since nothing refers to
        // them. Each call adds exactly two items and `faixas` ranges: range i spans i*10 to
        // i*10+9, so faixas = 3 gives 0–9, 10–19 and 20–29.
        const long long serie = proximoID(db());
        database_->exec("INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, ID_ORDENACAO) VALUES (" +
                        std::to_string(serie) + ", " + ind + ", 'VALOR', 1, 10)");
        database_->exec("INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, AGRUPADOR, ID_ORDENACAO) VALUES "
                        "(nextval('SEQUENCIA_ID'), " + ind + ", 'CLIENTE', 1, 10)");
        for (int i = 0; i < faixas; ++i)
            database_->exec("INSERT INTO IND_ITENS_PARAM (ID, ID_IND_ITENS, TIPO, VALOR_INI, VALOR_FIM) VALUES "
                            "(nextval('SEQUENCIA_ID'), " + std::to_string(serie) + ", 'FAIXA', " + std::to_string(i * 10) +
                            ", " + std::to_string(i * 10 + 9) + ")");
    }
    void naDashboard(long long idIndicador) {
        // Each call makes a new dashboard called "Painel" in Comercial and links the indicator to
        // it once.
        const long long dash = proximoID(db());
        database_->exec("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (" + std::to_string(dash) + ", 'Painel', " +
                        std::to_string(comercial_) + ")");
        database_->exec("INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR) VALUES (nextval('SEQUENCIA_ID'), " +
                        std::to_string(dash) + ", " + std::to_string(idIndicador) + ")");
    }
    // Rows of one indicator's definition: itself, its items, their ranges.
    std::array<long long, 3> definicao(long long id) {
        // The third count joins the ranges to their items, so only ranges that hang off this
        // indicator's items are counted. For example, {1, 2, 3} means the indicator, its series
        // and grouper, and three ranges.
        const std::string i = std::to_string(id);
        return {conta("SELECT COUNT(*) FROM CADINDICADOR WHERE ID = " + i),
                conta("SELECT COUNT(*) FROM CADINDICADOR_ITENS WHERE ID_INDICADOR = " + i),
                conta("SELECT COUNT(*) FROM IND_ITENS_PARAM P, CADINDICADOR_ITENS I WHERE P.ID_IND_ITENS = I.ID AND I.ID_INDICADOR = " + i)};
    }
    // The "alterar" flag in the last state's extra block. It is read as a bool, so the flag must
    // be present and boolean.
    bool podeAlterar() { return estado()["extra"]["alterar"].get<bool>(); }

    // Both stay 0 until SetUp fills them.
    long long comercial_ = 0, vendas_ = 0;
};

TEST_F(CatalogoIndicadores, ShowsItsTextsAndOffersCategoriesAndTheQueriesThatAreNotFilters) {
    // A query marked FILTRO = 1 in the same category. The expected query list below contains only
    // "Vendas", which shows that filter queries are left out of the drop-down.
    database_->exec("INSERT INTO CADCONSULTA (ID, DESCRICAO, QUERY, ID_CATEGORIA, FILTRO) VALUES (nextval('SEQUENCIA_ID'), "
                    "'Lista de clientes', 'SELECT 1 AS ID', " + std::to_string(comercial_) + ", 1)");
    web::Screen& tela = abre("fmCadIndicador");
    std::string html;
    // The page HTML is taken from the last openTab command sent.
    for (const nlohmann::json& c : comandos.list())
        if (c["cmd"] == "openTab") html = c["html"];
    // The last three texts include their quotes, so they must appear as quoted strings (the column
    // headers), not merely as words somewhere in the page.
    for (const char* texto : {"Cadastro de indicadores", "Indicadores cadastrados", "Descrição:", "Categoria:", "Consultas",
                              "Incluir / Alterar Indicadores", "\"Tipo Indicador\"", "\"Descrição\"", "\"Categoria\""})
        EXPECT_NE(html.find(texto), std::string::npos) << texto;

    envia(tela, "btnNovoClick");
    const nlohmann::json extra = estado()["extra"];
    // Each drop-down entry carries its ID as a string in "value" and the description in "text".
    EXPECT_EQ(extra["categorias"], nlohmann::json::parse(R"([{"value":")" + std::to_string(comercial_) + R"(","text":"Comercial"}])"));
    EXPECT_EQ(extra["consultas"], nlohmann::json::parse(R"([{"value":")" + std::to_string(vendas_) + R"(","text":"Vendas"}])"));
    envia(tela, "btnSalvarClick",
          {{"DESCRICAO", "Faturamento"}, {"ID_CATEGORIA", std::to_string(comercial_)}, {"ID_CONSULTA", std::to_string(vendas_)}});
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    const db::ResultSet gravado = db().open("SELECT DESCRICAO, ID_CATEGORIA, ID_CONSULTA, TP_INDICADOR FROM CADINDICADOR");
    ASSERT_EQ(gravado.size(), 1);
    EXPECT_EQ(gravado.front()["ID_CATEGORIA"].asInt(), comercial_);
    EXPECT_EQ(gravado.front()["ID_CONSULTA"].asInt(), vendas_);
    EXPECT_TRUE(gravado.front()["TP_INDICADOR"].isNull());  // the editor sets the type
}

TEST_F(CatalogoIndicadores, SavesOnlyACategoryAndAQueryTheDropDownsOffered) {
    // The fixed ID 900001 lets the forged save below name this filter query's ID.
    database_->exec("INSERT INTO CADCONSULTA (ID, DESCRICAO, QUERY, ID_CATEGORIA, FILTRO) VALUES (900001, "
                    "'Lista de clientes', 'SELECT 1 AS ID', " + std::to_string(comercial_) + ", 1)");
    web::Screen& tela = abre("fmCadIndicador");
    // Each pair is a category ID and a query ID that the drop-downs never offered. Every one must
    // be refused, and the count at the end proves that none of the three saves wrote a row.
    const std::vector<std::pair<std::string, std::string>> forjados = {
        {std::to_string(comercial_), "900001"},            // a filter list
        {std::to_string(comercial_), ""},                  // nothing chosen
        {std::to_string(vendas_), std::to_string(vendas_)},  // a query's ID as the category
    };
    for (const auto& [idCategoria, idConsulta] : forjados) {
        envia(tela, "btnNovoClick");
        envia(tela, "btnSalvarClick", {{"DESCRICAO", "Forjado"}, {"ID_CATEGORIA", idCategoria}, {"ID_CONSULTA", idConsulta}});
        EXPECT_EQ(mensagens(), Textos{"erro: Erro ao salvar registro!"}) << idCategoria << " " << idConsulta;
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADINDICADOR"), 0);
}

TEST_F(CatalogoIndicadores, ColumnFiltersAndTheTypeFilterThatListsUntypedIndicatorsWhenEmpty) {
    // There are four indicators: two Tabela (in different categories), one Grafico, and "Rascunho"
    // with a NULL type.
    const long long producao = categoria("Produção");
    indicador("Faturamento mensal", "Grafico");
    indicador("Clientes por segmento", "Tabela");
    indicador("Colheita por safra", "Tabela", producao);
    indicador("Rascunho", "");
    web::Screen& tela = abre("fmCadIndicador");
    const Textos todos = {"Clientes por segmento", "Colheita por safra", "Faturamento mensal", "Rascunho"};
    // Matching is by substring and ignores case: "tab" finds Tabela, "GRAF" finds Grafico, "produ"
    // finds Produção. An empty type filter lists every indicator, including the untyped one. The
    // last case combines three filters with AND: "c" alone matches three descriptions, "tabela"
    // narrows these to two, and "comer" leaves only "Clientes por segmento". Every expected list
    // is in alphabetical order, not in insertion order.
    const std::vector<std::pair<nlohmann::json, Textos>> casos = {
        {nlohmann::json::object(), todos},
        {{{"TP_INDICADOR", ""}}, todos},
        {{{"TP_INDICADOR", "tab"}}, {"Clientes por segmento", "Colheita por safra"}},
        {{{"TP_INDICADOR", "GRAF"}}, {"Faturamento mensal"}},
        {{{"DESCRICAO", "SAFRA"}}, {"Colheita por safra"}},
        {{{"DESC_CATEGORIA", "produ"}}, {"Colheita por safra"}},
        {{{"DESCRICAO", "c"}, {"TP_INDICADOR", "tabela"}, {"DESC_CATEGORIA", "comer"}}, {"Clientes por segmento"}},
    };
    for (const auto& [filtros, esperados] : casos) {
        envia(tela, "filtroColuna", {}, {{"filtros", filtros}});
        EXPECT_EQ(listadas(), esperados) << filtros.dump();
    }
}

TEST_F(CatalogoIndicadores, TheEditorButtonWaitsForAClickedIndicator) {
    const long long faturamento = indicador("Faturamento", "Card");
    web::Screen& tela = abre("fmCadIndicador");
    // An empty filter only lists the rows, which leaves a current row without a click.
    envia(tela, "filtroColuna", {}, {{"filtros", nlohmann::json::object()}});
    EXPECT_FALSE(podeAlterar());  // a row is current, but none was clicked
    envia(tela, "btnIndicadoresClick");
    EXPECT_EQ(mensagens(), Textos{"info: Nenhum indicador selecionado!"});

    // The click enables the editor button and records the indicator's ID and description in the
    // session, where the editor screen reads them.
    clica(tela, faturamento);
    EXPECT_TRUE(podeAlterar());
    // The browser marks the current row by comparing the listed IDs with it.
    const nlohmann::json lido = estado();
    // The first listed row holds the only indicator, so its ID must equal "atual".
    EXPECT_EQ(lido["linhas"].at(0)["ID"], lido["atual"]);
    EXPECT_EQ(session_->values.IDIndicadorSel, std::to_string(faturamento));
    EXPECT_EQ(session_->values.DescIndicadorSel, "Faturamento");

    // The indicator deleted, nothing is chosen any more.
    excluiRespondendoSim(tela);
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro excluido!"});
    EXPECT_FALSE(podeAlterar());
    EXPECT_TRUE(session_->values.IDIndicadorSel.empty());
    EXPECT_TRUE(session_->values.DescIndicadorSel.empty());
    envia(tela, "btnIndicadoresClick");
    EXPECT_EQ(mensagens(), Textos{"info: Nenhum indicador selecionado!"});

    // A new indicator saved is the one shown, and the one the button and the delete act on.
    envia(tela, "btnNovoClick");
    envia(tela, "btnSalvarClick",
          {{"DESCRICAO", "Toneladas"}, {"ID_CATEGORIA", std::to_string(comercial_)}, {"ID_CONSULTA", std::to_string(vendas_)}});
    EXPECT_TRUE(podeAlterar());
    EXPECT_EQ(session_->values.DescIndicadorSel, "Toneladas");
    EXPECT_EQ(estado()["atual"].get<long long>(), std::stoll(session_->values.IDIndicadorSel));
}

TEST_F(CatalogoIndicadores, NothingIsDeletedBeforeARowIsClicked) {
    const long long faturamento = indicador("Faturamento", "Card");
    web::Screen& tela = abre("fmCadIndicador");
    // The delete is attempted right after opening, with no row clicked. It must refuse, and the
    // indicator's row stays.
    excluiRespondendoSim(tela);
    EXPECT_EQ(mensagens(), Textos{"erro: Não há registro para excluir!"});
    EXPECT_EQ(definicao(faturamento)[0], 1);
}

TEST_F(CatalogoIndicadores, DeletingRemovesTheRangesAndItemsOfTheClickedIndicatorOnly) {
    // "Clientes" gets 2 items and 3 ranges from itens plus an extra series at order 20, hence {1,
    // 3, 3}. "Faturamento" gets 2 items and 1 range, hence {1, 2, 1}.
    const long long tabela = indicador("Clientes", "Tabela");
    const long long outro = indicador("Faturamento", "Grafico");
    itens(tabela, 3);
    database_->exec("INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, ID_ORDENACAO) VALUES (nextval('SEQUENCIA_ID'), " +
                    std::to_string(tabela) + ", 'VALOR', 1, 20)");
    itens(outro, 1);
    // Used only as the drill-down target of another: it still goes, the other keeps the ID.
    database_->exec("UPDATE CADINDICADOR SET DRILLDOWN = 1, ID_IND_DRILLDOWN = " + std::to_string(tabela) +
                    " WHERE ID = " + std::to_string(outro));
    ASSERT_EQ(definicao(tabela), (std::array<long long, 3>{1, 3, 3}));
    web::Screen& tela = abre("fmCadIndicador");
    clica(tela, tabela);
    excluiRespondendoSim(tela);
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro excluido!"});
    // The clicked indicator loses every row of its definition, while the other keeps all of its
    // rows and its drill-down ID. The list is refreshed and shows only the one that is left.
    EXPECT_EQ(definicao(tabela), (std::array<long long, 3>{0, 0, 0}));
    EXPECT_EQ(definicao(outro), (std::array<long long, 3>{1, 2, 1}));
    EXPECT_EQ(listadas(), Textos{"Faturamento"});
}

TEST_F(CatalogoIndicadores, AnIndicatorOnADashboardIsNotDeleted) {
    // Two items and two ranges, and a link to a dashboard. The refused delete must leave all of
    // them, {1, 2, 2}, in place.
    const long long card = indicador("Faturamento", "Card");
    itens(card, 2);
    naDashboard(card);
    web::Screen& tela = abre("fmCadIndicador");
    clica(tela, card);
    excluiRespondendoSim(tela);
    EXPECT_EQ(mensagens(), Textos{"erro: Indicador vinculado a uma dashboard não pode ser excluído"});
    EXPECT_EQ(definicao(card), (std::array<long long, 3>{1, 2, 2}));
}

TEST_F(CatalogoIndicadores, ADeleteAfterAColumnFilterDeletesTheIndicatorThatWasClicked) {
    // The filter leaves another indicator as the list's current row; the one
    // on a dashboard must be checked and kept whichever of the two it is.
    struct Caso {
        bool clicadoNaDashboard;
        const char* mensagem;
    };
    for (const Caso& c : {Caso{false, "sucesso: Registro excluido!"},
                          Caso{true, "erro: Indicador vinculado a uma dashboard não pode ser excluído"}}) {
        SCOPED_TRACE(c.clicadoNaDashboard ? "the clicked one is on a dashboard" : "the listed one is on a dashboard");
        const long long clicado = indicador("Faturamento", "Card");
        const long long listado = indicador("Colheita", "Card");
        itens(clicado, 1);
        itens(listado, 1);
        // Only one of the two is linked to a dashboard, so the outcome shows which indicator the
        // delete actually checked.
        naDashboard(c.clicadoNaDashboard ? clicado : listado);
        web::Screen& tela = abre("fmCadIndicador");
        clica(tela, clicado);
        // The filter makes the listed indicator the current row; the clicked one is no longer
        // shown.
        envia(tela, "filtroColuna", {}, {{"filtros", {{"DESCRICAO", "colh"}}}});
        ASSERT_EQ(listadas(), Textos{"Colheita"});
        ASSERT_EQ(estado()["atual"], listado);
        // Another screen choosing an indicator does not change this one's.
        session_->values.IDIndicadorSel = std::to_string(listado);

        excluiRespondendoSim(tela);
        EXPECT_EQ(mensagens(), Textos{c.mensagem});
        // The clicked indicator is gone only when it was free, and the listed one always keeps its
        // row, its 2 items and its 1 range.
        EXPECT_EQ(definicao(clicado)[0], c.clicadoNaDashboard ? 1 : 0);
        EXPECT_EQ(definicao(listado), (std::array<long long, 3>{1, 2, 1}));
        // Dependent rows are cleared before the rows they point to, so the next case starts from
        // empty tables.
        database_->exec("DELETE FROM DASHINDICADOR");
        database_->exec("DELETE FROM IND_ITENS_PARAM");
        database_->exec("DELETE FROM CADINDICADOR_ITENS");
        database_->exec("DELETE FROM CADINDICADOR");
    }
}

TEST_F(CatalogoIndicadores, AFailurePartWayLeavesTheWholeDefinitionAndNamesTheStep) {
    // Each case makes one table refuse deletes and gives the message that must name that step.
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"IND_ITENS_PARAM", "erro: Erro ao excluir parâmetros das faixas"},
        {"CADINDICADOR_ITENS", "erro: Erro ao excluir serie/agrupador"},
        {"CADINDICADOR", "erro: Erro ao excluir registro!"},
    };
    // One function, created once, raises an error from a trigger. Each case attaches it BEFORE
    // DELETE to one table and drops it at the end, so only one table refuses at a time.
    database_->exec("CREATE FUNCTION RECUSA() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'protegido'; END $$");
    const long long tabela = indicador("Clientes", "Tabela");
    itens(tabela, 3);
    web::Screen& tela = abre("fmCadIndicador");
    clica(tela, tabela);
    for (const auto& [protegida, mensagem] : casos) {
        SCOPED_TRACE(protegida);
        database_->exec("CREATE TRIGGER RECUSA BEFORE DELETE ON " + protegida + " FOR EACH ROW EXECUTE FUNCTION RECUSA()");
        excluiRespondendoSim(tela);
        EXPECT_EQ(mensagens(), Textos{mensagem});
        // Whichever step fails, the whole definition (the indicator, 2 items, 3 ranges) is still
        // there, and the indicator stays chosen for the next attempt.
        EXPECT_EQ(definicao(tabela), (std::array<long long, 3>{1, 2, 3}));
        EXPECT_TRUE(podeAlterar());
        database_->exec("DROP TRIGGER RECUSA ON " + protegida);
    }
}

}  // namespace
}  // namespace vbi::test
