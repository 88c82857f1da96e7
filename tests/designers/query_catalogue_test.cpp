// "Cadastro de consultas": the record with its category and filter flag, the
// column filters, the SQL viewer, the way into the editor, the delete guards
// and the test run of a row.
#include "designer_fixture.hpp"
#include "web/errors.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

// Fixture for the "fmCadastrarConsultas" tests. It adds a counting helper and a row-click helper
// over DesignerScreens, whose database, session and command helpers every test here uses.
class CatalogoConsultas : public DesignerScreens {
protected:
    // Returns the first column of the first row as an integer. The tests use it for COUNT(*),
    // which always yields one row, and for an ID lookup that is expected to match exactly one row.
    long long conta(const std::string& sql) { return db().open(sql).front()[0].asInt(); }
    // Sends the grid's row-click event with no form values and the row id, as text, in the event
    // parameters. It is the only way the tests make a row current.
    void clica(web::Screen& tela, long long id) { envia(tela, "linhaClick", {}, {{"id", std::to_string(id)}}); }
};

// Categories reach the page only with "Novo". A save with FILTRO "1" stores 1, and QUERY stays
// null because this form sends no SQL text at all.
TEST_F(CatalogoConsultas, SavesTheRecordWithItsCategoryAndFilterFlag) {
    const long long vendas = categoria("Vendas");
    web::Screen& tela = abre("fmCadastrarConsultas");
    EXPECT_EQ(estado(), nlohmann::json());  // nothing sent before the first action: the page has it
    envia(tela, "btnNovoClick");
    // One entry per category in the database. Only "Vendas" exists here, so exactly one entry is
    // expected, with the description as its "text".
    const nlohmann::json categorias = estado()["extra"]["categorias"];
    ASSERT_EQ(categorias.size(), 1u);
    EXPECT_EQ(categorias[0]["text"], "Vendas");
    // Every form value travels as text, so the category id is stringified and the flag is "1", not
    // a boolean.
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Clientes"}, {"ID_CATEGORIA", std::to_string(vendas)}, {"FILTRO", "1"}});
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    // QUERY is read back as well, to prove that saving from the catalogue never fills in an SQL
    // text.
    const db::ResultSet gravada = db().open("SELECT DESCRICAO, ID_CATEGORIA, FILTRO, QUERY FROM CADCONSULTA");
    ASSERT_EQ(gravada.size(), 1);
    EXPECT_EQ(gravada.front()["ID_CATEGORIA"].asInt(), vendas);
    EXPECT_EQ(gravada.front()["FILTRO"].asInt(), 1);
    EXPECT_TRUE(gravada.front()["QUERY"].isNull());

    // Without a category the database refuses, and says why.
    envia(tela, "btnNovoClick");
    // An empty ID_CATEGORIA reaches the insert as a missing category rather than being rejected by
    // the form.
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Sem categoria"}, {"ID_CATEGORIA", ""}, {"FILTRO", "0"}});
    ASSERT_EQ(mensagens().size(), 1u);
    // The message must carry the fixed prefix. The next check requires more text after it: the
    // database's own reason.
    EXPECT_TRUE(mensagens()[0].starts_with("erro: Erro ao salvar registro! ")) << mensagens()[0];
    EXPECT_GT(mensagens()[0].size(), std::string("erro: Erro ao salvar registro! ").size());
    // Still one row: the failed insert left nothing behind, and the first record was not touched.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADCONSULTA"), 1);
}

// Matching is a case-insensitive substring test on DESCRICAO and DESC_CATEGORIA. "VEND" finds
// "Vendas", and "mens" finds "Faturamento mensal".
TEST_F(CatalogoConsultas, ColumnFiltersMatchAnyPartOfNameAndCategoryInAnyCase) {
    const long long vendas = categoria("Vendas"), producao = categoria("Produção");
    consulta("Faturamento mensal", vendas, "SELECT 1 AS X");
    consulta("Clientes ativos", vendas, "SELECT 1 AS X");
    consulta("Colheita por safra", producao, "SELECT 1 AS X");
    web::Screen& tela = abre("fmCadastrarConsultas");
    // Each case pairs a filter object with the descriptions expected, in alphabetical order. The
    // third case shows that two filters combine as AND: "c" alone matches "Clientes ativos" and
    // "Colheita por safra", but "produ" keeps only the latter.
    const std::vector<std::pair<nlohmann::json, Textos>> casos = {
        {{{"DESCRICAO", "mens"}}, {"Faturamento mensal"}},
        {{{"DESC_CATEGORIA", "VEND"}}, {"Clientes ativos", "Faturamento mensal"}},
        {{{"DESCRICAO", "c"}, {"DESC_CATEGORIA", "produ"}}, {"Colheita por safra"}},
        {nlohmann::json::object(), {"Clientes ativos", "Colheita por safra", "Faturamento mensal"}},
    };
    // The whole filter object is sent each time, so each case replaces the last one. The empty
    // object at the end brings back all three rows.
    for (const auto& [filtros, esperadas] : casos) {
        envia(tela, "filtroColuna", {}, {{"filtros", filtros}});
        // The dumped filters name the failing case, since the loop has no other label.
        EXPECT_EQ(listadas(), esperadas) << filtros.dump();
    }
}

// A row click is what both the SQL viewer and "Alterar" go by. The session values it sets are
// written for other screens and are not read back by this one.
TEST_F(CatalogoConsultas, ARowClickSelectsTheQueryForTheViewerAndTheEditor) {
    const long long vendas = categoria("Vendas");
    const long long comSql = consulta("Faturamento", vendas, "SELECT SUM(1) AS TOTAL FROM DUAL");
    const long long semSql = consulta("Rascunho", vendas, "");
    web::Screen& tela = abre("fmCadastrarConsultas");

    // With no row clicked yet, "Alterar" answers with an info message and opens nothing.
    envia(tela, "btnAlterarConsultaClick");
    EXPECT_EQ(mensagens(), Textos{"info: Nenhuma consulta selecionada!"});

    // One click sets the session's id and description, the state's "atual", the SQL shown in the
    // viewer, and the "alterar" flag that enables the editor button.
    clica(tela, comSql);
    EXPECT_EQ(session_->values.IDConsultaSel, std::to_string(comSql));
    EXPECT_EQ(session_->values.DescConsultaSel, "Faturamento");
    EXPECT_EQ(estado()["atual"], comSql);
    EXPECT_EQ(estado()["extra"]["sql"], "SELECT SUM(1) AS TOTAL FROM DUAL");
    EXPECT_TRUE(estado()["extra"]["alterar"].get<bool>());
    clica(tela, semSql);
    // A query whose SQL text is empty shows the placeholder "Preview da consulta" instead of an
    // empty viewer.
    EXPECT_EQ(estado()["extra"]["sql"], "Preview da consulta");

    // Another screen choosing a query changes neither what this one shows nor what it opens.
    session_->values.IDConsultaSel = std::to_string(comSql);
    // The session now names "Faturamento", while this screen's current row is still "Rascunho".
    session_->values.DescConsultaSel = "Faturamento";
    envia(tela, "filtroColuna", {}, {{"filtros", nlohmann::json::object()}});
    // Reading the list again keeps the viewer on this screen's own row, so the placeholder stays.
    EXPECT_EQ(estado()["extra"]["sql"], "Preview da consulta");
    envia(tela, "btnAlterarConsultaClick");
    // The loop keeps the last "openWindow" command in the list. Commands of any other kind are
    // ignored.
    const nlohmann::json* janela = nullptr;
    for (const nlohmann::json& c : comandos.list())
        if (c["cmd"] == "openWindow") janela = &c;
    ASSERT_TRUE(janela);
    EXPECT_EQ((*janela)["title"], "Criação de consultas");
    EXPECT_TRUE((*janela)["maximised"].get<bool>());
    // The editor window's HTML names "Rascunho": it opened on this screen's current row, not on
    // the session's "Faturamento".
    EXPECT_NE((*janela)["html"].get<std::string>().find("Rascunho"), std::string::npos);

    // Closing the editor clears the selection and reads the list again.
    web::Screen* editor = session_->find((*janela)["screen"]);
    // The window command carries the editor's screen id, which the session resolves to the open
    // screen.
    ASSERT_TRUE(editor);
    // The command list is reset so that the list read again by the close is the only "linhas"
    // state present.
    comandos = web::Commands();
    // A context is built by hand to close the editor outside any event, as the web layer would
    // when the window shuts.
    web::Context ctx(*session_, {db(), config_, module_}, comandos);
    ctx.close(*editor);
    EXPECT_TRUE(session_->values.IDConsultaSel.empty());
    EXPECT_TRUE(session_->values.DescConsultaSel.empty());
    // Both queries are listed again, so closing the editor made the catalogue read its rows
    // afresh.
    EXPECT_EQ(estado()["linhas"].size(), 2u);
}

// The guard is checked in the database before anything is deleted. Both the query row and its
// field row must survive, and only the unlinked query goes.
TEST_F(CatalogoConsultas, AQueryUsedByAnIndicatorIsNotDeleted) {
    const long long vendas = categoria("Vendas");
    const long long usada = consulta("Usada", vendas, "SELECT 1 AS X");
    const long long livre = consulta("Livre", vendas, "SELECT 1 AS X");
    // The indicator row points at "Usada" through ID_CONSULTA. That link is what the delete
    // refuses.
    database_->exec("INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA) VALUES (nextval('SEQUENCIA_ID'), 'Card', " +
                    std::to_string(usada) + ", " + std::to_string(vendas) + ")");
    // Each query gets one field row, so the CONSULTACAMPO count shows whether the fields went with
    // their query.
    for (long long id : {usada, livre})
        database_->exec("INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, ID_ORDENACAO) VALUES (nextval('SEQUENCIA_ID'), " +
                        std::to_string(id) + ", 'X', 10)");
    web::Screen& tela = abre("fmCadastrarConsultas");

    clica(tela, usada);
    // The delete button only asks the question. Nothing is removed until "excluirResposta" arrives
    // with "sim".
    envia(tela, "btnExcluirClick");
    EXPECT_EQ(mensagens(), Textos{"pergunta: Excluir registro?"});
    envia(tela, "excluirResposta", {}, {{"resposta", "sim"}});
    // After the refusal both queries and both field rows are still counted, so the fields were not
    // removed ahead of the check.
    EXPECT_EQ(mensagens(), Textos{"erro: Consulta vinculada a um indicador não pode ser excluída"});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADCONSULTA"), 2);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CONSULTACAMPO"), 2);

    clica(tela, livre);
    // The answer event alone deletes the current row: here no delete button was pressed after
    // clicking "Livre".
    envia(tela, "excluirResposta", {}, {{"resposta", "sim"}});
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro excluido!"});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADCONSULTA"), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CONSULTACAMPO"), 1);
    // The list read after deleting keeps only "Usada", the row that the guard refused to delete.
    EXPECT_EQ(listadas(), Textos{"Usada"});

    // The deleted query was the one chosen: the editor refuses to open on it
    // (the web layer shows the refusal in an error box).
    try {
        // Unlike an empty selection, which gets an info message, a selection naming a deleted
        // query raises a UserError.
        envia(tela, "btnAlterarConsultaClick");
        ADD_FAILURE() << "the editor opened on a deleted query";
    } catch (const web::UserError& e) {
        EXPECT_STREQ(e.what(), "Nenhuma consulta selecionada!");
    }
    // No "TfmCriaConsultas" screen was left behind in the session by the refused attempt.
    for (const web::Screen* s : session_->screens()) EXPECT_NE(s->className(), "TfmCriaConsultas");
}

// The fields and their query go together or not at all. Whichever step fails, the query row and
// its single field row are both still there.
TEST_F(CatalogoConsultas, DeletingAQueryDeletesItsOwnFieldsWithItOrNothing) {
    const long long vendas = categoria("Vendas");
    // Adds one CONSULTACAMPO row for the given query, with CAMPO 'X' and order 10.
    const auto campoDe = [&](long long id) {
        database_->exec("INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, ID_ORDENACAO) VALUES (nextval('SEQUENCIA_ID'), " +
                        std::to_string(id) + ", 'X', 10)");
    };
    // Counts the field rows of one query only, so rows of other queries do not affect the checks.
    const auto camposDe = [&](long long id) {
        return conta("SELECT COUNT(*) FROM CONSULTACAMPO WHERE ID_CONSULTA = " + std::to_string(id));
    };
    const long long clicada = consulta("Clicada", vendas, "SELECT 1 AS X");
    campoDe(clicada);
    web::Screen& tela = abre("fmCadastrarConsultas");

    // A row clicked, then a new one saved: the new row is the current one, and it is the one deleted.
    clica(tela, clicada);
    envia(tela, "btnNovoClick");
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Nova"}, {"ID_CATEGORIA", std::to_string(vendas)}, {"FILTRO", "0"}});
    // The new row's id is looked up by its unique description, since the save only reports
    // success.
    const long long nova = conta("SELECT ID FROM CADCONSULTA WHERE DESCRICAO = 'Nova'");
    campoDe(nova);
    // No click comes before this answer: the delete acts on the row just saved, not on "Clicada".
    envia(tela, "excluirResposta", {}, {{"resposta", "sim"}});
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro excluido!"});
    EXPECT_EQ(listadas(), Textos{"Clicada"});
    EXPECT_EQ(camposDe(nova), 0);
    // "Clicada" keeps its field, so only the fields of the deleted query were removed.
    EXPECT_EQ(camposDe(clicada), 1);

    // When a later step fails, the fields stay with their query.
    struct Caso {
        const char* titulo;
        std::function<std::vector<std::string>(const std::string& id)> fixture;
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"a dashboard filter lists its options",
         [&](const std::string& id) {
             return std::vector<std::string>{
                 "INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (" + id + ", 'Painel', " +
                     std::to_string(vendas) + ")",
                 "INSERT INTO DASHFILTROS (ID, MACRO, ID_CONSULTA, ID_DASHBOARD) VALUES (nextval('SEQUENCIA_ID'), 'CLIENTE', " +
                     id + ", " + id + ")"};
         },
         "erro: Erro ao excluir registro!"},
        {"the fields cannot be deleted",
         [](const std::string&) {
             // This trigger makes every delete on CONSULTACAMPO raise, so the fields step itself
             // fails and reports its own message. It stays in place for any later case.
             return std::vector<std::string>{
                 "CREATE FUNCTION RECUSA() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'protegido'; END $$",
                 "CREATE TRIGGER RECUSA BEFORE DELETE ON CONSULTACAMPO FOR EACH ROW EXECUTE FUNCTION RECUSA()"};
         },
         "erro: Erro ao excluir campo da consulta"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.titulo);
        // Each case uses a query of its own, titled with the case label, so earlier cases cannot
        // affect it.
        const long long protegida = consulta(std::string("Protegida: ") + c.titulo, vendas, "SELECT 1 AS X");
        campoDe(protegida);
        for (const std::string& sql : c.fixture(std::to_string(protegida))) database_->exec(sql);
        // The list is read again so the newly inserted query is among the rows the click can
        // select.
        envia(tela, "filtroColuna", {}, {{"filtros", nlohmann::json::object()}});
        clica(tela, protegida);
        envia(tela, "excluirResposta", {}, {{"resposta", "sim"}});
        EXPECT_EQ(mensagens(), Textos{c.mensagem});
        EXPECT_EQ(conta("SELECT COUNT(*) FROM CADCONSULTA WHERE ID = " + std::to_string(protegida)), 1);
        // One field still there proves that whatever the failed delete had done was undone.
        EXPECT_EQ(camposDe(protegida), 1);
    }
}

// The test run must leave data untouched and stop at the configured limit. The last steps show
// that the writing function really writes when called outside a test run.
TEST_F(CatalogoConsultas, TheTestRunChangesNothingAndEndsAtTheTimeOut) {
    const long long vendas = categoria("Vendas");
    // A function that writes, so that a plain SELECT would change data.
    database_->exec(
        "CREATE FUNCTION RENOMEIA_CATEGORIAS() RETURNS INTEGER LANGUAGE SQL AS "
        "$$ UPDATE CADCATEGORIA SET DESCRICAO = 'Alterada'; SELECT 1 $$");
    // The :CLIENTE parameter must be given a test value, or this run could not succeed.
    const long long boa = consulta("Boa", vendas, "SELECT ID, DESCRICAO FROM CADCATEGORIA WHERE DESCRICAO LIKE :CLIENTE");
    const long long grava = consulta("Grava", vendas, "SELECT RENOMEIA_CATEGORIAS() AS X");
    // The sleep lasts five seconds, well past the one-second limit set below.
    const long long lenta = consulta("Lenta", vendas, "SELECT PG_SLEEP(5) AS X");
    const long long errada = consulta("Errada", vendas, "SELECT FROM ONDE");
    // The limit is read in seconds, as the message "tempo limite de 1 s" shows. It is set before
    // the screen opens.
    config_.values["TEMPOLIMITETESTESQL"] = "1";
    web::Screen& tela = abre("fmCadastrarConsultas");

    envia(tela, "testaConsulta", {}, {{"id", std::to_string(boa)}});
    EXPECT_EQ(mensagens(), Textos{"growl sucesso: Comando executado!"});

    // The run that calls the writing function fails, and the category keeps its name, so the
    // update did not persist.
    envia(tela, "testaConsulta", {}, {{"id", std::to_string(grava)}});
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_TRUE(mensagens()[0].starts_with("growl erro: Erro ao executar comando!")) << mensagens()[0];
    EXPECT_EQ(db().open("SELECT DESCRICAO FROM CADCATEGORIA").front()[0].str(), "Vendas");

    envia(tela, "testaConsulta", {}, {{"id", std::to_string(lenta)}});
    // The time-out reason follows the fixed prefix with no separator between them.
    EXPECT_EQ(mensagens(), Textos{"growl erro: Erro ao executar comando!tempo limite de 1 s excedido"});

    envia(tela, "testaConsulta", {}, {{"id", std::to_string(errada)}});
    ASSERT_EQ(mensagens().size(), 1u);
    // A syntax error also gets the generic prefix, followed by whatever the database reported.
    EXPECT_TRUE(mensagens()[0].starts_with("growl erro: Erro ao executar comando!")) << mensagens()[0];

    // The connection is usable afterwards: nothing stays open on it.
    envia(tela, "testaConsulta", {}, {{"id", std::to_string(boa)}});
    EXPECT_EQ(mensagens(), Textos{"growl sucesso: Comando executado!"});

    // Outside a test run the same function does write: the guard above is real.
    db().open("SELECT RENOMEIA_CATEGORIAS()");
    // The category name changes here, so the earlier "Vendas" came from the test run's guard and
    // not from a function that never wrote.
    EXPECT_EQ(db().open("SELECT DESCRICAO FROM CADCATEGORIA").front()[0].str(), "Alterada");
}

}  // namespace
}  // namespace vbi::test
