// "Cadastro de Categorias" driven as the browser drives it: the buttons through
// the browse / insert / edit states, the column filter, and the delete rules.
#include "designer_fixture.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

// Adds to the designer fixture a way to read what was actually written to CADCATEGORIA, separate
// from what the screen lists, so a test can tell a refused save from a hidden row.
class Categorias : public DesignerScreens {
protected:
    // Reads every stored description sorted by DESCRICAO, so comparisons do not depend on insert
    // order; an empty table gives an empty list.
    Textos gravadas() {
        Textos out;
        for (const db::Row row : db().open("SELECT DESCRICAO FROM CADCATEGORIA ORDER BY DESCRICAO")) out.push_back(row[0].str());
        return out;
    }
};

// Walks Novo, Salvar, Editar and Cancelar and checks the state name after each one; a Salvar
// pressed while browsing must neither send a message nor write a row.
TEST_F(Categorias, NewSaveEditAndCancelFollowTheStates) {
    web::Screen& tela = abre("fmCadAgrupador");
    envia(tela, "btnNovoClick");
    EXPECT_EQ(estado()["estado"], "inserindo");
    EXPECT_TRUE(mensagens().empty());
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Vendas"}});
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    EXPECT_EQ(estado()["estado"], "navegando");
    EXPECT_EQ(listadas(), Textos{"Vendas"});
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Vendas"}});  // the same click again: browsing, nothing written
    EXPECT_TRUE(mensagens().empty());
    EXPECT_EQ(gravadas(), Textos{"Vendas"});

    envia(tela, "btnEditarClick");
    EXPECT_EQ(estado()["estado"], "editando");
    // Editar fills the state's fields from the listed row, so the value here is the record saved
    // above.
    EXPECT_EQ(estado()["campos"]["DESCRICAO"], "Vendas");
    envia(tela, "btnCancelarClick");
    EXPECT_EQ(estado()["estado"], "navegando");
    // Editar is pressed again because the rename below must go through the editing state; the row
    // is replaced, not added.
    envia(tela, "btnEditarClick");
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Vendas e Marketing"}});
    EXPECT_EQ(gravadas(), Textos{"Vendas e Marketing"});
}

// An empty DESCRICAO is refused with an error, and the screen goes back to browsing instead of
// staying in insert, so nothing is listed afterwards.
TEST_F(Categorias, AnEmptyDescriptionIsNotSaved) {
    web::Screen& tela = abre("fmCadAgrupador");
    envia(tela, "btnNovoClick");
    envia(tela, "btnSalvarClick", {{"DESCRICAO", ""}});
    EXPECT_EQ(mensagens(), Textos{"erro: Erro ao salvar registro!"});
    EXPECT_EQ(estado()["estado"], "navegando");
    EXPECT_TRUE(gravadas().empty());

    envia(tela, "btnEditarClick");  // nothing listed
    EXPECT_EQ(mensagens(), Textos{"erro: Nenhum registro selecionado!"});
}

// A name is listed only when the typed text appears inside its upper-cased form: "VENDA" finds
// both "Vendas" and "Revendas", "venda" in lower case finds nothing, and accented upper-case text
// finds the accented name.
TEST_F(Categorias, TheFilterComparesTheUpperCasedNameWithTheTextAsTyped) {
    categoria("Vendas");
    categoria("Produção Agrícola");
    categoria("Revendas");
    web::Screen& tela = abre("fmCadAgrupador");
    const std::vector<std::pair<std::string, Textos>> casos = {
        {"VENDA", {"Revendas", "Vendas"}},
        {"venda", {}},
        {"PRODUÇÃO", {"Produção Agrícola"}},
        {"", {"Produção Agrícola", "Revendas", "Vendas"}},
    };
    for (const auto& [texto, esperadas] : casos) {
        // An empty text is sent as an empty filters object rather than as an empty DESCRICAO key,
        // which lists every category.
        envia(tela, "filtroColuna", {}, {{"filtros", texto.empty() ? nlohmann::json::object() : nlohmann::json{{"DESCRICAO", texto}}}});
        EXPECT_EQ(listadas(), esperadas) << texto;
    }
}

// Delete always asks first, and "nao" ends it silently; a category referenced by a consulta is
// refused, while an unused one is removed from both the table and the list.
TEST_F(Categorias, DeleteAsksFirstAndKeepsACategoryInUse) {
    const long long usada = categoria("Usada");
    const long long livre = categoria("Livre");
    consulta("Vendas por mês", usada, "SELECT 1 AS X");
    web::Screen& tela = abre("fmCadAgrupador");

    envia(tela, "linhaClick", {}, {{"id", std::to_string(usada)}});
    envia(tela, "btnExcluirClick");
    EXPECT_EQ(mensagens(), Textos{"pergunta: Excluir registro?"});
    envia(tela, "excluirResposta", {}, {{"resposta", "nao"}});
    EXPECT_TRUE(mensagens().empty());
    envia(tela, "excluirResposta", {}, {{"resposta", "sim"}});
    EXPECT_EQ(mensagens(), Textos{"erro: Erro ao excluir registro!"});
    // Both rows remain after the refusal, so the category in use was kept.
    EXPECT_EQ(gravadas(), (Textos{"Livre", "Usada"}));

    envia(tela, "linhaClick", {}, {{"id", std::to_string(livre)}});
    // The answer is sent without pressing Excluir again, and it deletes the row clicked just
    // before.
    envia(tela, "excluirResposta", {}, {{"resposta", "sim"}});
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro excluido!"});
    EXPECT_EQ(gravadas(), Textos{"Usada"});
    EXPECT_EQ(listadas(), Textos{"Usada"});

    // A filter that matches nothing leaves no current row, so confirming reports that there is
    // nothing to delete.
    envia(tela, "filtroColuna", {}, {{"filtros", {{"DESCRICAO", "NENHUMA"}}}});
    envia(tela, "btnExcluirClick");
    EXPECT_EQ(mensagens(), Textos{"pergunta: Excluir registro?"});
    envia(tela, "excluirResposta", {}, {{"resposta", "sim"}});
    EXPECT_EQ(mensagens(), Textos{"erro: Não há registro para excluir!"});
}

}  // namespace
}  // namespace vbi::test
