// "Criação de consultas": running the SQL with test values and a 25-row bound,
// loading, typing, deleting and reordering the result columns, and saving.
#include "designer_fixture.hpp"

#include "database/error.hpp"
#include "designers/renumber_order.hpp"
#include "web/errors.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

// Fixture for the "fmCriaConsultas" editor. It opens the editor on a chosen query and reads the
// query's field rows back as compact text.
class EditorConsultas : public DesignerScreens {
protected:
    // The editor takes its query from the session's id and description, so both are set before the
    // page is opened.
    web::Screen& abreEditor(long long id, const std::string& descricao) {
        session_->values.IDConsultaSel = std::to_string(id);
        session_->values.DescConsultaSel = descricao;
        return abre("fmCriaConsultas");
    }
    // "CAMPO DESC_CAMPO TIPO_CAMPO ID_ORDENACAO" per row, in display order.
    Textos campos(long long consulta) {
        Textos out;
        // ID breaks ties in ID_ORDENACAO, so rows with the same number come back in a fixed order.
        db::Query q("SELECT * FROM CONSULTACAMPO WHERE ID_CONSULTA = :ID ORDER BY ID_ORDENACAO, ID");
        q.param("ID", db::SqlValue::integer(consulta));
        for (const db::Row row : db().open(q))
            out.push_back(row["CAMPO"].str() + " " + row["DESC_CAMPO"].str() + " " +
                          (row["TIPO_CAMPO"].isNull() ? "-" : row["TIPO_CAMPO"].str()) + " " + row["ID_ORDENACAO"].str());
        return out;
    }
    // Finds a field row by query and CAMPO and expects exactly one match.
    long long idCampo(long long consulta, const std::string& campo) {
        db::Query q("SELECT ID FROM CONSULTACAMPO WHERE ID_CONSULTA = :ID AND CAMPO = :C");
        q.param("ID", db::SqlValue::integer(consulta)).text("C", campo);
        return db().open(q).front()[0].asInt();
    }
    // The category id every query in these tests is filed under. It is set anew for each test by
    // SetUp.
    long long vendas_ = 0;
    void SetUp() override {
        // The base SetUp runs first because categoria needs the database it creates.
        DesignerScreens::SetUp();
        vendas_ = categoria("Vendas");
    }
};

TEST_F(EditorConsultas, RunsTheTextWithTestValuesAndAtMost25Rows) {
    const long long id = consulta("Teste", vendas_, "");
    web::Screen& editor = abreEditor(id, "Teste");
    // The test values seen in the result are: VALOR_MIN gives "0", DATA_INI gives "",
    // SEQ_PLA_USER_LOGIN gives "77", DT_FIM gives "%%" and STRING_X gives "0". The &CLIENTE macro
    // is replaced with text that still leaves valid SQL.
    envia(editor, "btnExecutarSqlClick", {{"SQL", "SELECT :VALOR_MIN AS A, :DATA_INI AS B, :SEQ_PLA_USER_LOGIN AS C, :DT_FIM AS D, "
                                                  ":STRING_X AS E FROM DUAL WHERE 1=1 &CLIENTE"}});
    EXPECT_EQ(mensagens(), Textos{"growl sucesso: Comando executado!"});
    nlohmann::json resultado = chamada("resultado");
    ASSERT_EQ(resultado["linhas"].size(), 1u);
    EXPECT_EQ(resultado["linhas"][0], (nlohmann::json{"0", "", "77", "%%", "0"}));
    // No width: the grid fits each column to its values and the window.
    EXPECT_EQ(resultado["colunas"][0], (nlohmann::json{{"title", "A"}}));

    // Row 26 would divide by zero: the database stops at 25.
    envia(editor, "btnExecutarSqlClick", {{"SQL", "SELECT G, 1 / (26 - G) AS X FROM GENERATE_SERIES(1, 1000) G"}});
    EXPECT_EQ(mensagens(), Textos{"growl sucesso: Comando executado!"});
    resultado = chamada("resultado");
    // Twenty-five rows come back, the last with G = 25. The division by zero at G = 26 is never
    // reached.
    ASSERT_EQ(resultado["linhas"].size(), 25u);
    EXPECT_EQ(resultado["linhas"][24][0], "25");

    // A failed run still sends "resultado", with no rows.
    envia(editor, "btnExecutarSqlClick", {{"SQL", "SELECT * FROM TABELA_QUE_NAO_EXISTE"}});
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_TRUE(mensagens()[0].starts_with("growl erro: Erro ao executar comando!")) << mensagens()[0];
    EXPECT_TRUE(chamada("resultado")["linhas"].empty());  // the grid was emptied first
}

// Columns are matched by CAMPO. Existing ones keep their label, type and order, and new ones are
// numbered after them.
TEST_F(EditorConsultas, LoadingFieldsAddsOnlyNewColumnsAfterTheExistingOnes) {
    const long long id = consulta("Teste", vendas_, "");
    database_->exec("INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES "
                    "(nextval('SEQUENCIA_ID'), " + std::to_string(id) + ", 'A', 'Coluna A', 'numero', 10)");
    web::Screen& editor = abreEditor(id, "Teste");
    // Unquoted names come back upper-cased (a to A, valor_total to VALOR_TOTAL), while the quoted
    // "Cc" keeps its case. The :DATA_INI parameter needs a test value for the load to run.
    const std::string sql = "SELECT 1 AS a, 2 AS valor_total, 3 AS \"Cc\" FROM DUAL WHERE :DATA_INI IS NULL";
    envia(editor, "btnCarregaCamposClick", {{"SQL", sql}});
    // A successful load sends no message, unlike a successful run.
    EXPECT_TRUE(mensagens().empty());
    // A keeps "Coluna A", "numero" and 10. The new columns take their name as label, no type, and
    // the next steps of 10: 20 and 30.
    const Textos esperados = {"A Coluna A numero 10", "VALOR_TOTAL VALOR_TOTAL - 20", "Cc Cc - 30"};
    EXPECT_EQ(campos(id), esperados);
    EXPECT_EQ(chamada("campos").size(), 3u);

    // Loading the same SQL again adds nothing, because every CAMPO is already present.
    envia(editor, "btnCarregaCamposClick", {{"SQL", sql}});
    EXPECT_EQ(campos(id), esperados);

    envia(editor, "btnCarregaCamposClick", {{"SQL", "SELECT NADA FROM LUGAR_NENHUM"}});
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_TRUE(mensagens()[0].starts_with("growl erro: Erro ao carregar campos, verifique a consulta")) << mensagens()[0];
    // A failing SQL leaves the stored fields exactly as they were.
    EXPECT_EQ(campos(id), esperados);
}

// Cell edits are held per row and written when another row is edited, on save, or on close. The
// SQL text is stored even when writing the fields fails.
TEST_F(EditorConsultas, TypedFieldsAndTheTextAreSavedAndComeBack) {
    const long long id = consulta("Vendas por cliente", vendas_, "SELECT 1 AS X");
    web::Screen& editor = abreEditor(id, "Vendas por cliente");
    envia(editor, "btnCarregaCamposClick", {{"SQL", "SELECT 'a' AS CLIENTE, 1.5 AS TOTAL"}});
    const long long cliente = idCampo(id, "CLIENTE"), total = idCampo(id, "TOTAL");
    // Two edits to the same row are held together and not yet written.
    envia(editor, "campoEditado", {}, {{"id", std::to_string(cliente)}, {"campo", "DESC_CAMPO"}, {"valor", "Cliente"}});
    envia(editor, "campoEditado", {}, {{"id", std::to_string(cliente)}, {"campo", "TIPO_CAMPO"}, {"valor", "texto"}});
    EXPECT_EQ(campos(id)[0], "CLIENTE CLIENTE - 10");  // still being edited
    envia(editor, "campoEditado", {}, {{"id", std::to_string(total)}, {"campo", "TIPO_CAMPO"}, {"valor", "numero"}});
    EXPECT_EQ(campos(id)[0], "CLIENTE Cliente texto 10");  // written when another row was edited
    // "moeda" is not an accepted type here, while "texto" and "numero" are. The refusal is a
    // UserError.
    EXPECT_THROW(envia(editor, "campoEditado", {}, {{"id", std::to_string(total)}, {"campo", "TIPO_CAMPO"}, {"valor", "moeda"}}),
                 web::UserError);
    // CAMPO itself cannot be edited from the grid.
    EXPECT_THROW(envia(editor, "campoEditado", {}, {{"id", std::to_string(total)}, {"campo", "CAMPO"}, {"valor", "X"}}),
                 web::UserError);

    envia(editor, "btnSalvarClick", {{"SQL", "SELECT 'a' AS CLIENTE, 1.5 AS TOTAL"}});
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    // The save also wrote TOTAL's pending type "numero", which no other row edit had flushed.
    EXPECT_EQ(campos(id), (Textos{"CLIENTE Cliente texto 10", "TOTAL TOTAL numero 20"}));
    EXPECT_EQ(db().open("SELECT QUERY FROM CADCONSULTA WHERE ID = " + std::to_string(id)).front()[0].str(),
              "SELECT 'a' AS CLIENTE, 1.5 AS TOTAL");

    // A text too long for its column: the message of the Part with the database's words.
    envia(editor, "campoEditado", {}, {{"id", std::to_string(total)}, {"campo", "DESC_CAMPO"}, {"valor", std::string(201, 'x')}});
    // The 201-character label makes the field write fail. The save surfaces this as a UserError
    // with the fields prefix, and the next check shows TOTAL's stored label is unchanged.
    try {
        envia(editor, "btnSalvarClick", {{"SQL", "SELECT 1"}});
        FAIL() << "saved a label longer than its column";
    } catch (const web::UserError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Erro ao salvar campos: '")) << e.what();
    }
    EXPECT_EQ(campos(id)[1], "TOTAL TOTAL numero 20");

    // A label typed and left without "Salvar" is written when the window closes.
    web::Screen& reaberto = abreEditor(id, "Vendas por cliente");
    const std::string pagina = comandos.list().back()["html"];  // after the libraries it brings
    EXPECT_NE(pagina.find(">SELECT 1</textarea>"), std::string::npos);  // the text was stored before the fields failed
    // CLIENTE's label from the earlier successful save is in the page's embedded field data.
    EXPECT_NE(pagina.find("\"DESC_CAMPO\":\"Cliente\""), std::string::npos);
    envia(reaberto, "campoEditado", {}, {{"id", std::to_string(total)}, {"campo", "DESC_CAMPO"}, {"valor", "Total (R$)"}});
    web::Context ctx(*session_, {db(), config_, module_}, comandos);
    ctx.close(reaberto);
    // Closing the window wrote the pending label, with no "Salvar" pressed.
    EXPECT_EQ(campos(id)[1], "TOTAL Total (R$) numero 20");
}

TEST_F(EditorConsultas, DeletingOneFieldOrAllAsksFirst) {
    const long long id = consulta("Teste", vendas_, "");
    web::Screen& editor = abreEditor(id, "Teste");
    envia(editor, "btnCarregaCamposClick", {{"SQL", "SELECT 1 AS A, 2 AS B, 3 AS C"}});
    // Asking to delete one field produces exactly one command: a confirm box with "Yes" and "No".
    envia(editor, "excluirCampo", {}, {{"id", std::to_string(idCampo(id, "B"))}});
    ASSERT_EQ(comandos.list().size(), 1u);
    EXPECT_EQ(comandos.list()[0]["text"], "Deseja Excluir o campo?");
    EXPECT_EQ(comandos.list()[0]["confirm"], "Yes");
    EXPECT_EQ(comandos.list()[0]["cancel"], "No");
    // "nao" deletes nothing.
    envia(editor, "excluirCampoResposta", {}, {{"resposta", "nao"}});
    EXPECT_EQ(campos(id).size(), 3u);
    envia(editor, "excluirCampo", {}, {{"id", std::to_string(idCampo(id, "B"))}});
    envia(editor, "excluirCampoResposta", {}, {{"resposta", "sim"}});
    // After B is deleted, A and C keep 10 and 30: no renumbering follows a single delete.
    EXPECT_EQ(campos(id), (Textos{"A A - 10", "C C - 30"}));

    // Deleting all fields asks its own question first. The "sim" answer empties the stored rows
    // and the list sent to the page.
    envia(editor, "btnExcluiCamposClick");
    EXPECT_EQ(mensagens(), Textos{"pergunta: Excluir todos os registro?"});
    envia(editor, "excluiCamposResposta", {}, {{"resposta", "sim"}});
    EXPECT_TRUE(campos(id).empty());
    EXPECT_TRUE(chamada("campos").empty());
}

// The position is the 0-based index of the row the moved one is dropped on, and the moved row goes
// just before it. After every move the rows are numbered again 10, 20, 30, 40.
TEST_F(EditorConsultas, RenumeraOrdenacaoPutsTheRowBeforeTheOneItWasDroppedOn) {
    const long long id = consulta("Teste", vendas_, "");
    // movida is the CAMPO to move, posicao the drop index, and ordem the CAMPO order expected
    // afterwards.
    struct Caso {
        const char* movida;
        int posicao;
        Textos ordem;
    };
    // For example, A dropped at 2 lands on C, giving B, A, C, D. An index equal to the row count,
    // 4 here, puts the row last.
    const std::vector<Caso> casos = {
        {"D", 0, {"D", "A", "B", "C"}},  // last to first
        {"A", 2, {"B", "A", "C", "D"}},  // down, over the third row
        {"C", 1, {"A", "C", "B", "D"}},  // up
        {"B", 3, {"A", "C", "B", "D"}},  // down, over the last row: just before it
        {"A", 4, {"B", "C", "D", "A"}},  // past the last row: last
    };
    for (const Caso& c : casos) {
        // Each case starts again from A, B, C and D at 10, 20, 30 and 40.
        database_->exec("DELETE FROM CONSULTACAMPO");
        const std::string idc = std::to_string(id);
        database_->exec("INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, ID_ORDENACAO) VALUES "
                        "(nextval('SEQUENCIA_ID'), " + idc + ", 'A', 'A', 10), (nextval('SEQUENCIA_ID'), " + idc +
                        ", 'B', 'B', 20), (nextval('SEQUENCIA_ID'), " + idc + ", 'C', 'C', 30), (nextval('SEQUENCIA_ID'), " +
                        idc + ", 'D', 'D', 40)");
        // The table, parent column and parent value limit which rows are renumbered.
        designers::renumeraOrdenacao(db(), {"CONSULTACAMPO", "ID_CONSULTA", idc}, idCampo(id, c.movida), c.posicao);
        Textos ordem, numeros;
        // CAMPO is a single letter, so the first character names the row, and the last token is
        // ID_ORDENACAO.
        for (const std::string& linha : campos(id)) {
            ordem.push_back(linha.substr(0, 1));
            numeros.push_back(linha.substr(linha.rfind(' ') + 1));
        }
        EXPECT_EQ(ordem, c.ordem) << c.movida << " -> " << c.posicao;
        EXPECT_EQ(numeros, (Textos{"10", "20", "30", "40"})) << c.movida << " -> " << c.posicao;
    }

    // A row of another query is not moved.
    const long long outra = consulta("Outra", vendas_, "");
    const std::string antes = campos(id).front();
    // The key names the other query, so moving C, a row of this query, changes nothing.
    designers::renumeraOrdenacao(db(), {"CONSULTACAMPO", "ID_CONSULTA", std::to_string(outra)}, idCampo(id, "C"), 0);
    EXPECT_EQ(campos(id).front(), antes);

    // The screen's drag event does the same and sends the list again.
    web::Screen& editor = abreEditor(id, "Teste");
    // A is already first, so it stays at 10. The event then sends the list to the page again.
    envia(editor, "campoMovido", {}, {{"id", std::to_string(idCampo(id, "A"))}, {"posicao", "0"}});
    EXPECT_EQ(chamada("campos")[0]["CAMPO"], "A");
    EXPECT_EQ(chamada("campos")[0]["ID_ORDENACAO"], 10);
}

// The renumbering runs as one unit: a refused write undoes every write before it, including the
// moved row's own.
TEST_F(EditorConsultas, AMoveThatFailsHalfwayLeavesTheOrderAsItWas) {
    const long long id = consulta("Teste", vendas_, "");
    const std::string idc = std::to_string(id);
    database_->exec("INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, ID_ORDENACAO) VALUES "
                    "(nextval('SEQUENCIA_ID'), " + idc + ", 'A', 'A', 10), (nextval('SEQUENCIA_ID'), " + idc +
                    ", 'B', 'B', 20), (nextval('SEQUENCIA_ID'), " + idc + ", 'C', 'C', 30)");
    // The database refuses the renumbering write that comes after the moved row's own.
    database_->exec("CREATE FUNCTION RECUSA_30() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                    " IF NEW.ID_ORDENACAO = 30 THEN RAISE EXCEPTION 'ordem recusada'; END IF; RETURN NEW; END $$");
    // Moving C to the top writes C as 10, then A as 20, and the write of B as 30 is refused.
    database_->exec("CREATE TRIGGER RECUSA_30 BEFORE UPDATE ON CONSULTACAMPO FOR EACH ROW EXECUTE FUNCTION RECUSA_30()");
    const Textos antes = campos(id);

    web::Screen& editor = abreEditor(id, "Teste");
    // The database error reaches the caller as a DbError, not as a UserError.
    EXPECT_THROW(envia(editor, "campoMovido", {}, {{"id", std::to_string(idCampo(id, "C"))}, {"posicao", "0"}}),
                 db::DbError);
    // The order read back matches the one before the move, so C's own write was undone too.
    EXPECT_EQ(campos(id), antes);
}

}  // namespace
}  // namespace vbi::test
