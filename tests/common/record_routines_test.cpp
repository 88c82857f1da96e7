// The record routines of the catalogue screens on a real table (CADCATEGORIA):
// what each does in each state, the fixed messages, and what reaches the table.
#include <gtest/gtest.h>

#include "common/record_routines.hpp"
#include "support/company.hpp"

namespace vbi {
namespace {

// Records every Alerta call as one text line in call order, so a test can compare the whole
// sequence of messages at once.
struct AlertaGravado : Alerta {
    std::vector<std::string> mensagens;  // "sucesso: ...", "erro: ...", "pergunta: ... -> evento"
    void sucesso(const std::string& t) override { mensagens.push_back("sucesso: " + t); }
    void erro(const std::string& t) override { mensagens.push_back("erro: " + t); }
    void pergunta(const std::string& t, const std::string& evento) override { mensagens.push_back("pergunta: " + t + " -> " + evento); }
};

class RecordRoutines : public ::testing::Test {
protected:
    // One database is created and prepared once for the whole suite, and every test reaches it
    // through database_.
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("record_routines");
        test::preparaEmpresa(*database_, {});
    }
    static void TearDownTestSuite() { delete database_; }
    // Clears both tables before each test. CADCONSULTA goes first because its rows point at
    // categories through ID_CATEGORIA.
    void SetUp() override { database_->exec("DELETE FROM CADCONSULTA");
        database_->exec("DELETE FROM CADCATEGORIA"); }

    // Opens a fresh QueryTela over CADCATEGORIA, with DESCRICAO as its column list and rows
    // ordered by ID, so the lowest ID is current after opening.
    static QueryTela categorias() {
        QueryTela q(database_->db(), "CADCATEGORIA", {"DESCRICAO"}, "SELECT ID, DESCRICAO FROM CADCATEGORIA ORDER BY ID");
        q.abre();
        return q;
    }
    // Reads the table straight from the database rather than through a QueryTela, so it shows only
    // what was actually written.
    static std::vector<std::string> gravadas() {
        std::vector<std::string> out;
        for (const db::Row row : database_->db().open("SELECT DESCRICAO FROM CADCATEGORIA ORDER BY ID")) out.push_back(row[0].str());
        return out;
    }
    // Inserts one category through the routines and returns the ID that the save left current.
    static long long insere(const std::string& descricao) {
        QueryTela q = categorias();
        AlertaGravado a;
        novoRegistro(q, a);
        q.define("DESCRICAO", descricao);
        salvarRegistro(q, a);
        return *q.idAtual();
    }

    static test::TestDatabase* database_;
};

test::TestDatabase* RecordRoutines::database_ = nullptr;

using Mensagens = std::vector<std::string>;

TEST_F(RecordRoutines, EachRoutineInEachStateGivesItsStateAndMessage) {
    // One stored row gives the browsing cases a current record.
    insere("Vendas");
    enum class Inicio { ListaVazia, Navegando, Inserindo, Editando };
    struct Caso {
        Inicio inicio;
        std::function<void(QueryTela&, Alerta&)> rotina;
        EstadoRegistro depois;
        Mensagens mensagens;
    };
    const auto novo = [](QueryTela& q, Alerta& a) { novoRegistro(q, a); };
    const auto editar = [](QueryTela& q, Alerta& a) { editarRegistro(q, a); };
    const auto salvar = [](QueryTela& q, Alerta& a) { salvarRegistro(q, a); };
    const auto excluirPergunta = [](QueryTela& q, Alerta& a) { excluir(q, a, "excluirResposta"); };
    // Editing with no current row reports an error and stays in browsing. Deleting only asks its
    // question, even on an empty list, naming the event that will carry the answer.
    const std::vector<Caso> casos = {
        {Inicio::Navegando, novo, EstadoRegistro::Inserindo, {}},
        {Inicio::Navegando, editar, EstadoRegistro::Editando, {}},
        {Inicio::ListaVazia, editar, EstadoRegistro::Navegando, {"erro: Nenhum registro selecionado!"}},
        {Inicio::Navegando, salvar, EstadoRegistro::Navegando, {}},
        {Inicio::Inserindo, salvar, EstadoRegistro::Navegando, {"sucesso: Registro salvo!"}},
        {Inicio::Editando, salvar, EstadoRegistro::Navegando, {"sucesso: Registro salvo!"}},
        {Inicio::Navegando, excluirPergunta, EstadoRegistro::Navegando, {"pergunta: Excluir registro? -> excluirResposta"}},
        {Inicio::ListaVazia, excluirPergunta, EstadoRegistro::Navegando, {"pergunta: Excluir registro? -> excluirResposta"}},
    };
    // Each case starts from a freshly opened QueryTela, so no state carries over between cases.
    for (size_t i = 0; i < casos.size(); ++i) {
        const Caso& c = casos[i];
        QueryTela q = categorias();
        // An empty list comes from swapping in SQL that returns no rows and reopening.
        if (c.inicio == Inicio::ListaVazia) {
            q.lista().setSql("SELECT ID, DESCRICAO FROM CADCATEGORIA WHERE 1 = 0");
            q.abre();
        }
        if (c.inicio == Inicio::Inserindo) q.insere();
        if (c.inicio == Inicio::Editando) q.edita();
        // Inserting and editing cases get a description, so their save succeeds.
        if (c.inicio == Inicio::Inserindo || c.inicio == Inicio::Editando) q.define("DESCRICAO", "Caso " + std::to_string(i));
        AlertaGravado a;
        c.rotina(q, a);
        EXPECT_EQ(q.estado(), c.depois) << "caso " << i;
        EXPECT_EQ(a.mensagens, c.mensagens) << "caso " << i;
    }
}

// salvarRegistro writes nothing and says nothing while browsing, and that keeps a repeated save
// from adding a second row.
TEST_F(RecordRoutines, SaveWhileBrowsingWritesNothingAndASecondSaveNoSecondRow) {
    QueryTela q = categorias();
    AlertaGravado a;
    salvarRegistro(q, a);
    EXPECT_TRUE(gravadas().empty());

    novoRegistro(q, a);
    q.define("DESCRICAO", "Produção");
    salvarRegistro(q, a);
    salvarRegistro(q, a);  // the double click: the first one already went back to browsing
    EXPECT_EQ(gravadas(), (std::vector<std::string>{"Produção"}));
    EXPECT_EQ(a.mensagens, Mensagens{"sucesso: Registro salvo!"});
}

TEST_F(RecordRoutines, AnInsertAlwaysDrawsAFreshIdWhateverWasTyped) {
    const long long primeiro = insere("Comercial");
    QueryTela q = categorias();
    AlertaGravado a;
    novoRegistro(q, a);
    q.define("ID", std::to_string(primeiro));  // an ID that exists: the insert would fail with it
    q.define("DESCRICAO", "Estoque");
    salvarRegistro(q, a);
    EXPECT_EQ(a.mensagens, Mensagens{"sucesso: Registro salvo!"});
    ASSERT_TRUE(q.idAtual());
    // The save draws a new ID above the existing row's ID instead of using the typed one.
    EXPECT_GT(*q.idAtual(), primeiro);
    EXPECT_EQ(q.valor("DESCRICAO"), "Estoque");  // the saved row is the current one
}

// A failed save reports the fixed error, cancels the insert or edit and returns to browsing.
TEST_F(RecordRoutines, AFailedSaveCancelsTheChange) {
    insere("Financeiro");
    QueryTela q = categorias();
    AlertaGravado a;
    novoRegistro(q, a);
    q.define("DESCRICAO", "");  // required column
    salvarRegistro(q, a);
    EXPECT_EQ(a.mensagens, Mensagens{"erro: Erro ao salvar registro!"});
    EXPECT_EQ(q.estado(), EstadoRegistro::Navegando);
    EXPECT_EQ(gravadas(), (std::vector<std::string>{"Financeiro"}));  // the new row is dropped

    editarRegistro(q, a);
    q.define("DESCRICAO", std::string(101, 'x'));  // longer than the column
    // DetalheErro::Anexado adds a space and the database's own error text after the fixed message,
    // so the message grows past the fixed prefix.
    salvarRegistro(q, a, DetalheErro::Anexado);
    ASSERT_EQ(a.mensagens.size(), 2u);
    EXPECT_EQ(a.mensagens[1].rfind("erro: Erro ao salvar registro! ", 0), 0u) << a.mensagens[1];
    EXPECT_GT(a.mensagens[1].size(), std::string("erro: Erro ao salvar registro! ").size());
    EXPECT_EQ(q.valor("DESCRICAO"), "Financeiro");  // back to the stored value
    EXPECT_EQ(gravadas(), (std::vector<std::string>{"Financeiro"}));
}

// excluirConfirmado deletes the current row. When the database refuses, here because a CADCONSULTA
// row refers to Usada, it gives the fixed error and the row stays.
TEST_F(RecordRoutines, ConfirmedDeleteRemovesTheRowOrSaysWhyNot) {
    const long long usada = insere("Usada");
    const long long livre = insere("Livre");
    database_->exec("INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA) VALUES (nextval('SEQUENCIA_ID'), 'q', " +
                    std::to_string(usada) + ")");
    QueryTela q = categorias();
    AlertaGravado a;
    // Usada has the lower ID, so it is the current row right after opening.
    ASSERT_EQ(q.idAtual(), usada);
    excluirConfirmado(q, a);
    EXPECT_EQ(a.mensagens, Mensagens{"erro: Erro ao excluir registro!"});
    EXPECT_EQ(gravadas(), (std::vector<std::string>{"Usada", "Livre"}));

    // posiciona makes the row with that ID current.
    ASSERT_TRUE(q.posiciona(livre));
    excluirConfirmado(q, a);
    EXPECT_EQ(a.mensagens.back(), "sucesso: Registro excluido!");
    EXPECT_EQ(gravadas(), (std::vector<std::string>{"Usada"}));

    QueryTela vazia(database_->db(), "CADCATEGORIA", {"DESCRICAO"}, "SELECT ID, DESCRICAO FROM CADCATEGORIA WHERE 1 = 0");
    vazia.abre();
    // A list with no rows gets its own message instead of the delete error.
    excluirConfirmado(vazia, a);
    EXPECT_EQ(a.mensagens.back(), "erro: Não há registro para excluir!");
}

}  // namespace
}  // namespace vbi
