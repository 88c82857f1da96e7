// "Configuração dos filtros": the filter rows derived from the macros and
// parameters of a dashboard's queries, and the grid that completes, orders and
// deletes them, taking only what it offered.
#include "designer_fixture.hpp"

#include "common/parameters.hpp"
#include "designers/filter_rows_scan.hpp"
#include "web/errors.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

// Adds a category and a dashboard "Painel" to the fixture. All helpers below create their rows in
// that category.
class ConfiguracaoFiltros : public DesignerScreens {
protected:
    void SetUp() override {
        DesignerScreens::SetUp();
        categoria_ = categoria("Comercial");
        painel_ = dashboard("Painel");
    }

    long long dashboard(const std::string& descricao) {
        const long long id = proximoID(db());
        db::Query q("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (:ID, :D, :C)");
        q.param("ID", db::SqlValue::integer(id)).text("D", descricao).param("C", db::SqlValue::integer(categoria_));
        db().execute(q);
        return id;
    }
    // An indicator over a new query with that text, optionally drilling down to another.
    long long indicador(const std::string& sql, long long drilldown = 0) {
        const long long id = proximoID(db());
        db::Query q("INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CATEGORIA, ID_CONSULTA, ID_IND_DRILLDOWN) VALUES (:ID, 'I', :C, :Q, :DD)");
        q.param("ID", db::SqlValue::integer(id)).param("C", db::SqlValue::integer(categoria_));
        q.param("Q", db::SqlValue::integer(consulta("Q" + std::to_string(id), categoria_, sql)));
        // Without a drill-down, ID_IND_DRILLDOWN is stored as NULL.
        q.param("DD", drilldown ? db::SqlValue::integer(drilldown) : db::SqlValue::null());
        db().execute(q);
        return id;
    }
    void coloca(long long dashboard, long long indicador) {
        database_->exec("INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR) VALUES (nextval('SEQUENCIA_ID'), " +
                        std::to_string(dashboard) + ", " + std::to_string(indicador) + ")");
    }
    long long listaDeFiltro(const std::string& descricao) {
        // A filter list offering one option, ID 1.
        const long long id = consulta(descricao, categoria_, "SELECT 1 AS ID, 'a' AS DESCRICAO");
        // FILTRO = 1 is what lets a filter row point to it. A query left at 0 is refused as
        // ID_CONSULTA.
        database_->exec("UPDATE CADCONSULTA SET FILTRO = 1 WHERE ID = " + std::to_string(id));
        return id;
    }
    web::Screen& abreJanela(long long dashboard) {
        // The window takes the dashboard from the session as it opens. Later changes to the
        // session do not move it.
        session_->values.IDDashboardSel = std::to_string(dashboard);
        return abre("fmAddFiltros");
    }
    // "MACRO tipo ordem" of the dashboard's rows in display order.
    Textos filtros(long long dashboard) {
        Textos out;
        for (const db::Row row : db().open("SELECT * FROM DASHFILTROS WHERE ID_DASHBOARD = " + std::to_string(dashboard) +
                                           " ORDER BY ID_ORDENACAO, ID"))
            out.push_back(row["MACRO"].str() + " " + row["TP_MACRO_PARAM"].str() + " " + row["ID_ORDENACAO"].str());
        return out;
    }
    long long idFiltro(const std::string& macro) {
        db::Query q("SELECT ID FROM DASHFILTROS WHERE MACRO = :M AND ID_DASHBOARD = :D");
        q.text("M", macro).param("D", db::SqlValue::integer(painel_));
        // Looks only at painel_, so a macro of the same name on another dashboard is never picked.
        return db().open(q).front()[0].asInt();
    }
    std::string coluna(const std::string& macro, const std::string& coluna) {
        return db().open("SELECT " + coluna + " FROM DASHFILTROS WHERE ID = " + std::to_string(idFiltro(macro))).front()[0].str();
    }
    void edita(web::Screen& tela, const std::string& macro, const std::string& campo, const std::string& valor) {
        // The new value goes in the params; the fields are empty, as the grid sends them.
        envia(tela, "filtroEditado", {}, {{"id", std::to_string(idFiltro(macro))}, {"campo", campo}, {"valor", valor}});
    }

    long long categoria_ = 0, painel_ = 0;
};

TEST(PontosDaConsulta, FindsMacrosThenParametersAsWrittenOutsideLiteralsCommentsAndCasts) {
    using P = designers::PontoSubstituicao;
    // Macros come before parameters, each in written order. Quoted texts and identifiers, comments
    // and the "::" cast are skipped, and case is kept.
    const std::vector<std::pair<std::string, std::vector<P>>> casos = {
        {"SELECT * FROM V WHERE 1=1 &FILTRO AND D BETWEEN :DATA_INI AND :DATA_FIM",
         {{"FILTRO", 1}, {"DATA_INI", 0}, {"DATA_FIM", 0}}},
        {"SELECT '&NAO', ':NAO' AS \":TAMBEM\", X::numeric -- :COMENTARIO\n/* &BLOCO */ FROM T WHERE C = :Cliente &Extra",
         {{"Extra", 1}, {"Cliente", 0}}},
        {"SELECT 1 FROM DUAL", {}},
    };
    for (const auto& [sql, esperados] : casos) EXPECT_EQ(designers::pontosDaConsulta(sql), esperados) << sql;
}

TEST_F(ConfiguracaoFiltros, LoadingAddsOneRowPerNewNameOfThePlacedAndDrillDownQueries) {
    web::Screen& tela = abreJanela(painel_);
    envia(tela, "btnCarregaFiltrosClick");
    EXPECT_TRUE(filtros(painel_).empty());  // no indicators: no rows
    EXPECT_TRUE(chamada("linhas").empty());

    coloca(painel_, indicador("SELECT * FROM V WHERE 1=1 &FILTRO AND D BETWEEN :DATA_INI AND :DATA_FIM"));
    envia(tela, "btnCarregaFiltrosClick");
    // New rows are numbered in steps of 10.
    EXPECT_EQ(filtros(painel_), (Textos{"FILTRO 1 10", "DATA_INI 0 20", "DATA_FIM 0 30"}));
    ASSERT_EQ(chamada("linhas").size(), 3u);
    EXPECT_EQ(chamada("linhas")[0]["MACRO"], "FILTRO");

    // Names compare exactly and per kind; a drill-down target counts though it is not placed.
    const long long detalhe = indicador("SELECT * FROM V WHERE :FILTRO = 1 &Filtro &REGIAO");
    coloca(painel_, indicador("SELECT * FROM V WHERE 1=1 &FILTRO AND E = :EMPRESA", detalhe));
    // A row moved last and one deleted: new rows still follow the highest order.
    database_->exec("UPDATE DASHFILTROS SET ID_ORDENACAO = 50 WHERE MACRO = 'DATA_INI'");
    database_->exec("DELETE FROM DASHFILTROS WHERE MACRO = 'DATA_FIM'");
    envia(tela, "btnCarregaFiltrosClick");
    // "Filtro" differs from "FILTRO", and ":FILTRO" from "&FILTRO". The drill-down's query was
    // created first, so its names come before those of the placed query.
    EXPECT_EQ(filtros(painel_), (Textos{"FILTRO 1 10", "DATA_INI 0 50", "DATA_FIM 0 60", "Filtro 1 70", "REGIAO 1 80",
                                        "FILTRO 0 90", "EMPRESA 0 100"}))
        << "queries are read in ID order";

    // Loading again adds nothing; another dashboard's rows are its own.
    envia(tela, "btnCarregaFiltrosClick");
    // A second load finds no new name.
    EXPECT_EQ(filtros(painel_).size(), 7u);
    EXPECT_TRUE(filtros(dashboard("Outro")).empty());
}

TEST_F(ConfiguracaoFiltros, AFailedLoadShowsTheDatabaseMessageAndAddsNothing) {
    coloca(painel_, indicador("SELECT * FROM V WHERE :CURTO = 1"));
    // The long parameter name is longer than the MACRO column holds. The load fails, and "20" in
    // the message shows the database's words.
    coloca(painel_, indicador("SELECT * FROM V WHERE :NOME_LONGO_DEMAIS_PARA_A_COLUNA = 1"));
    web::Screen& tela = abreJanela(painel_);
    envia(tela, "btnCarregaFiltrosClick");
    const Textos lidas = mensagens();
    ASSERT_EQ(lidas.size(), 1u);
    EXPECT_TRUE(lidas[0].starts_with("growl erro: Erro ao carregar filtros: ")) << lidas[0];
    EXPECT_NE(lidas[0].find("20"), std::string::npos) << "the database's own words: " << lidas[0];
    // Not even CURTO is kept, so a failed load adds no row at all.
    EXPECT_TRUE(filtros(painel_).empty());
}

TEST_F(ConfiguracaoFiltros, CellsAreWrittenWhenTheRowIsLeftOrTheWindowClosesAndCheckBoxesAtOnce) {
    coloca(painel_, indicador("SELECT * FROM V WHERE 1=1 &FILTRO AND D = :DATA_INI AND E = :EMPRESA"));
    const long long clientes = listaDeFiltro("Lista de clientes");
    web::Screen& tela = abreJanela(painel_);
    envia(tela, "btnCarregaFiltrosClick");

    edita(tela, "FILTRO", "DESC_MACRO", "Clientes");
    edita(tela, "FILTRO", "ID_CONSULTA", std::to_string(clientes));
    edita(tela, "FILTRO", "CODIGO", "AND C.ID IN ({valores})");
    // Text cells wait until the row is left.
    EXPECT_EQ(coluna("FILTRO", "DESC_MACRO"), "");  // not yet: the row is still being edited
    envia(tela, "filtroLinhaDeixada");
    EXPECT_EQ(coluna("FILTRO", "DESC_MACRO"), "Clientes");
    EXPECT_EQ(coluna("FILTRO", "ID_CONSULTA"), std::to_string(clientes));
    EXPECT_EQ(coluna("FILTRO", "CODIGO"), "AND C.ID IN ({valores})");
    edita(tela, "FILTRO", "MULTISELECAO", "1");
    // A check box is written at once.
    EXPECT_EQ(coluna("FILTRO", "MULTISELECAO"), "1");  // at once

    // Editing another row writes the one left.
    edita(tela, "DATA_INI", "TIPO_FILTRO", "DATA");
    edita(tela, "DATA_INI", "VLR_PADRAO_DATA", "Primeiro dia do mes");
    // 48 "x" and "é" make 49 characters, accepted. The refused case later has 51, so the limit
    // counts characters, not bytes.
    edita(tela, "EMPRESA", "VALOR_PADRAO", std::string(48, 'x') + "é");
    EXPECT_EQ(coluna("DATA_INI", "TIPO_FILTRO"), "DATA");
    EXPECT_EQ(coluna("DATA_INI", "VLR_PADRAO_DATA"), "Primeiro dia do mes");
    // A check box on another row writes that row and the one left.
    edita(tela, "DATA_INI", "VISIVEL", "1");
    EXPECT_EQ(coluna("DATA_INI", "VISIVEL"), "1");
    EXPECT_EQ(coluna("EMPRESA", "VALOR_PADRAO"), std::string(48, 'x') + "é");

    // Typed and left without leaving the row: written when the window closes.
    edita(tela, "EMPRESA", "DESC_MACRO", "Empresa");
    // Closing the window through a Context writes the pending edit.
    web::Context ctx(*session_, {db(), config_, module_}, comandos);
    ctx.close(tela);
    EXPECT_EQ(coluna("EMPRESA", "DESC_MACRO"), "Empresa");

    // Reopened, the grid shows what was written.
    abreJanela(painel_);
    // The last command of the reopening carries the page with the grid's data.
    const std::string pagina = comandos.list().back()["html"];
    EXPECT_NE(pagina.find("\"DESC_MACRO\":\"Empresa\""), std::string::npos);
    EXPECT_NE(pagina.find("\"DESCRICAO\":\"Lista de clientes\""), std::string::npos);
}

TEST_F(ConfiguracaoFiltros, OnlyRowsColumnsAndValuesTheWindowOfferedAreTaken) {
    coloca(painel_, indicador("SELECT * FROM V WHERE 1=1 &FILTRO"));
    const long long outro = dashboard("Outro");
    coloca(outro, indicador("SELECT * FROM V WHERE 1=1 &ALHEIO"));
    const long long catalogo = consulta("Vendas", categoria_, "SELECT 1");  // not a filter list
    web::Screen& alheia = abreJanela(outro);
    envia(alheia, "btnCarregaFiltrosClick");
    web::Screen& tela = abreJanela(painel_);
    envia(tela, "btnCarregaFiltrosClick");
    const std::string filtro = std::to_string(idFiltro("FILTRO"));
    const std::string alheio = db().open("SELECT ID FROM DASHFILTROS WHERE MACRO = 'ALHEIO'").front()[0].str();

    struct Caso {
        std::string id, campo, valor;
    };
    // Each case must be refused: another dashboard's row, a bad ID, a column the grid does not
    // offer, a value outside its list, or a text over its length.
    const std::vector<Caso> recusados = {
        {alheio, "DESC_MACRO", "de outra dashboard"},
        {"abc", "DESC_MACRO", "x"},
        {filtro, "ID_DASHBOARD", std::to_string(outro)},
        {filtro, "TP_MACRO_PARAM", "0"},
        {filtro, "ID_ORDENACAO", "1"},
        {filtro, "ID_CONSULTA", std::to_string(catalogo)},
        {filtro, "ID_CONSULTA", "1 OR 1=1"},
        {filtro, "TIPO_FILTRO", "DATE"},
        {filtro, "VLR_PADRAO_DATA", "Amanhã"},
        {filtro, "TIPO_REALTIME", "Grafico"},
        {filtro, "VISIVEL", "2"},
        {filtro, "MACRO", std::string(21, 'M')},
        {filtro, "DESC_MACRO", std::string(51, 'd')},
        {filtro, "VALOR_PADRAO", std::string(50, 'v') + "é"},
        {filtro, "CODIGO", std::string(2001, 'c')},
    };
    for (const Caso& c : recusados) {
        EXPECT_THROW(envia(tela, "filtroEditado", {}, {{"id", c.id}, {"campo", c.campo}, {"valor", c.valor}}), web::UserError)
            << c.campo << " " << c.valor.substr(0, 30);
    }
    // Leaving the row writes nothing, since every edit was refused.
    envia(tela, "filtroLinhaDeixada");
    EXPECT_EQ(filtros(painel_), Textos{"FILTRO 1 10"});
    EXPECT_EQ(db().open("SELECT COUNT(*) FROM DASHFILTROS WHERE DESC_MACRO IS NOT NULL OR ID_CONSULTA IS NOT NULL OR "
                        "TIPO_FILTRO IS NOT NULL OR VISIVEL <> 0").front()[0].asInt(), 0);
    for (const char* evento : {"excluirFiltro", "filtroMovido"})
        EXPECT_THROW(envia(tela, evento, {}, {{"id", alheio}, {"posicao", "0"}}), web::UserError) << evento;
    // Deleting or moving another dashboard's row is refused too.
    EXPECT_EQ(db().open("SELECT COUNT(*) FROM DASHFILTROS WHERE MACRO = 'ALHEIO'").front()[0].asInt(), 1);

    // A value the column accepts but the database refuses: its message, and the row as stored.
    edita(tela, "FILTRO", "MACRO", "");
    try {
        envia(tela, "filtroLinhaDeixada");
        FAIL() << "wrote a row without its macro";
    } catch (const web::UserError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Erro ao salvar filtro: '")) << e.what();
    }
    EXPECT_EQ(chamada("linhas")[0]["MACRO"], "FILTRO");
}

TEST_F(ConfiguracaoFiltros, DeletingOneRowOrAllAsksFirstTakesTheirCardsAlongAndAFailureIsShown) {
    coloca(painel_, indicador("SELECT * FROM V WHERE &A &B &C"));
    const long long outro = dashboard("Outro");
    coloca(outro, indicador("SELECT * FROM V WHERE &D"));
    envia(abreJanela(outro), "btnCarregaFiltrosClick");
    web::Screen& tela = abreJanela(painel_);
    envia(tela, "btnCarregaFiltrosClick");

    // Real-time cards of A and B on the dashboard, of D on the other one.
    const auto cartao = [&](long long dashboard, long long filtro) {
        // A filter card is a DASHINDICADOR row with IND_FILTRO = 1 pointing to the filter's ID.
        database_->exec("INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR, IND_FILTRO) VALUES (nextval('SEQUENCIA_ID'), " +
                        std::to_string(dashboard) + ", " + std::to_string(filtro) + ", 1)");
    };
    const auto cartoes = [&](long long dashboard) {
        return db().open("SELECT COUNT(*) FROM DASHINDICADOR WHERE IND_FILTRO = 1 AND ID_DASHBOARD = " + std::to_string(dashboard))
            .front()[0]
            .asInt();
    };
    cartao(painel_, idFiltro("A"));
    cartao(painel_, idFiltro("B"));
    cartao(outro, db().open("SELECT ID FROM DASHFILTROS WHERE MACRO = 'D'").front()[0].asInt());

    envia(tela, "excluirFiltro", {}, {{"id", std::to_string(idFiltro("B"))}});
    // Deleting only asks at first; the answer carries the question and its two buttons.
    ASSERT_EQ(comandos.list().size(), 1u);
    EXPECT_EQ(comandos.list()[0]["text"], "Deseja Excluir o filtro?");
    EXPECT_EQ(comandos.list()[0]["confirm"], "Yes");
    EXPECT_EQ(comandos.list()[0]["cancel"], "No");
    envia(tela, "excluirFiltroResposta", {}, {{"resposta", "nao"}});
    EXPECT_EQ(filtros(painel_).size(), 3u);
    envia(tela, "excluirFiltro", {}, {{"id", std::to_string(idFiltro("B"))}});
    envia(tela, "excluirFiltroResposta", {}, {{"resposta", "sim"}});
    // Rows are not renumbered after a delete, so C keeps order 30.
    EXPECT_EQ(filtros(painel_), (Textos{"A 1 10", "C 1 30"}));
    EXPECT_EQ(cartoes(painel_), 1) << "B's card went with its row";

    // The trigger refuses every delete on DASHFILTROS, so deleting all must fail with the
    // trigger's message.
    database_->exec("CREATE FUNCTION RECUSA() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'protegido'; END $$");
    database_->exec("CREATE TRIGGER RECUSA BEFORE DELETE ON DASHFILTROS FOR EACH ROW EXECUTE FUNCTION RECUSA()");
    envia(tela, "btnExcluiFiltrosClick");
    EXPECT_EQ(mensagens(), Textos{"pergunta: Excluir todos os registro?"});
    envia(tela, "excluiFiltrosResposta", {}, {{"resposta", "sim"}});
    const Textos lidas = mensagens();
    ASSERT_EQ(lidas.size(), 1u);
    EXPECT_TRUE(lidas[0].starts_with("growl erro: Erro ao excluir filtros: ") && lidas[0].find("protegido") != std::string::npos) << lidas[0];
    // Both rows and their cards remain, so no row is deleted when one is refused.
    EXPECT_EQ(chamada("linhas").size(), 2u);
    EXPECT_EQ(cartoes(painel_), 1) << "the refused rows keep their cards";
    database_->exec("DROP TRIGGER RECUSA ON DASHFILTROS");

    envia(tela, "btnExcluiFiltrosClick");
    envia(tela, "excluiFiltrosResposta", {}, {{"resposta", "sim"}});
    EXPECT_TRUE(filtros(painel_).empty());
    EXPECT_TRUE(chamada("linhas").empty());
    // The other dashboard keeps its row and its card.
    EXPECT_EQ(filtros(outro), Textos{"D 1 10"});
    EXPECT_EQ(cartoes(painel_), 0);
    EXPECT_EQ(cartoes(outro), 1);
}

TEST_F(ConfiguracaoFiltros, ARowDraggedGoesBeforeTheRowItWasDroppedOnWithItsEditsWritten) {
    coloca(painel_, indicador("SELECT * FROM V WHERE &A &B &C"));
    web::Screen& tela = abreJanela(painel_);
    envia(tela, "btnCarregaFiltrosClick");
    edita(tela, "A", "DESC_MACRO", "Primeiro");
    // Position 0 puts C first, and the orders are renumbered to 10, 20, 30. A's pending
    // description is written as well.
    envia(tela, "filtroMovido", {}, {{"id", std::to_string(idFiltro("C"))}, {"posicao", "0"}});
    EXPECT_EQ(filtros(painel_), (Textos{"C 1 10", "A 1 20", "B 1 30"}));
    EXPECT_EQ(coluna("A", "DESC_MACRO"), "Primeiro");
    EXPECT_EQ(chamada("linhas")[0]["MACRO"], "C");
}

TEST_F(ConfiguracaoFiltros, ARealTimeRowWithoutASlotInItsCodeTellsTheAnalystWhereItWorks) {
    coloca(painel_, indicador("SELECT * FROM V WHERE 1=1 &BUSCA &CLIENTE"));
    web::Screen& tela = abreJanela(painel_);
    // The help text is already shown as the window opens.
    std::string pagina = comandos.list().back()["html"];
    EXPECT_NE(pagina.find("só substitui a macro onde ela está dentro de um texto entre aspas"), std::string::npos);
    envia(tela, "btnCarregaFiltrosClick");
    const auto avisou = [&] {
        for (const std::string& m : mensagens())
            if (m.starts_with("growl info: Filtro em tempo real sem \"{...}\" no Codigo")) return true;
        return false;
    };
    // BUSCA has no "{...}" in its CODIGO, so turning on real-time warns.
    edita(tela, "BUSCA", "REALTIME", "1");
    EXPECT_TRUE(avisou());
    edita(tela, "CLIENTE", "CODIGO", "AND C.NOME LIKE {texto}");
    edita(tela, "CLIENTE", "REALTIME", "1");
    // CLIENTE has a slot before real-time is turned on, so there is no warning.
    EXPECT_FALSE(avisou());
    edita(tela, "CLIENTE", "CODIGO", "AND C.NOME LIKE texto");
    envia(tela, "filtroLinhaDeixada");
    // The code loses its slot, and the warning comes when the row is left.
    EXPECT_TRUE(avisou());
}

TEST_F(ConfiguracaoFiltros, TheWindowKeepsItsDashboardAndRefusesOneThatIsGone) {
    coloca(painel_, indicador("SELECT * FROM V WHERE &A"));
    web::Screen& tela = abreJanela(painel_);
    // The session now names another dashboard, but the open window still loads into Painel.
    session_->values.IDDashboardSel = std::to_string(dashboard("Outro"));  // another catalogue click
    envia(tela, "btnCarregaFiltrosClick");
    EXPECT_EQ(filtros(painel_), Textos{"A 1 10"});

    // Empty, unknown and non-numeric choices are all refused with the same message.
    for (const std::string& escolhida : {std::string(), std::string("999999"), std::string("1 OR 1=1")}) {
        session_->values.IDDashboardSel = escolhida;
        try {
            abre("fmAddFiltros");
            FAIL() << "opened for '" << escolhida << "'";
        } catch (const web::UserError& e) {
            EXPECT_STREQ(e.what(), "Nenhuma dashboard selecionada!");
        }
    }
}

}  // namespace
}  // namespace vbi::test
