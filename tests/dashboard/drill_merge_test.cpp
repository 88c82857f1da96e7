// A drill-down click joined to the dashboard's filter state, run through the
// real catalogue query: the clicked value must arrive as one value (bound, or
// quoted in the macro's CODIGO), replace what the dashboard had for that name,
// keep the earlier levels' clicks, and never touch the user's key.
#include "filter_fixture.hpp"

#include "dashboard/drill_merge.hpp"

namespace vbi::dashboard::test {
namespace {

using Ids = std::vector<std::string>;
using Clique = std::pair<std::string, std::string>;  // column, value

class DrillMerge : public FilterFixture {};

TEST_F(DrillMerge, ClicksJoinTheStateAsValues) {
    struct Caso {
        const char* nome;
        std::map<std::string, std::string> campos;  // the dashboard's controls
        std::vector<Clique> cliques;                // one per level
        Ids linhas;
        std::vector<std::string> trechos;           // parts of the SQL as run
    };
    const std::map<std::string, std::string> todos = {{"combo2_101", R"(["1","2","3","4"])"}, {"dataPicker3_103", ""}};
    auto com = [&](std::map<std::string, std::string> mais) {
        mais.insert(todos.begin(), todos.end());
        return mais;
    };
    const std::vector<Caso> casos = {
        {"before any click", todos, {}, {"11", "13"}, {}},
        {"a parameter takes the value, bound", todos, {{"REGIAO_OCULTA", "Sul"}}, {"10"}, {}},
        {"a macro takes it through its CODIGO, quoted", todos, {{"REGIAO", "Norte"}}, {"11", "13"},
         {"AND REGIAO = 'Norte'"}},
        {"the dashboard's choice for that name is replaced", com({{"combo1_102", "Sul"}}), {{"REGIAO", "Norte"}},
         {"11", "13"}, {"AND REGIAO = 'Norte'"}},
        {"a second level keeps the first", todos, {{"REGIAO", "Norte"}, {"CLIENTE", "2"}}, {"11"},
         {"AND REGIAO = 'Norte'", "AND V.ID_CLIENTE IN ('2')"}},
        {"a value cannot end its literal", todos, {{"REGIAO", "x' OR '1'='1"}}, {},
         {"AND REGIAO = 'x'' OR ''1''=''1'"}},
        {"a statement stays inside its literal", todos, {{"REGIAO", "'); DELETE FROM VENDAS; --"}}, {},
         {"AND REGIAO = '''); DELETE FROM VENDAS; --'"}},
        {"the user's key is never replaced", todos, {{"SEQ_PLA_USER_LOGIN", "88"}, {"seq_pla_user_login", "'88'"}},
         {"11", "13"}, {"V.DONO = '77'"}},
        {"a column no filter has becomes a text parameter", todos, {{"DATA_FIM_TEXTO", "x"}}, {"11", "13"}, {}},
    };
    const std::vector<LinhaFiltro> linhas = leLinhasFiltro(database_->db(), "1");
    const std::string antes = vendas();
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        PainelFiltros painel = abrePainel();
        painel.recebe(evento(caso.campos));
        EstadoFiltros estado = estadoDeJson(painel.filtroDetalhamento());
        for (const auto& [coluna, valor] : caso.cliques) mesclaClique(estado, linhas, coluna, valor);
        std::string sql;
        EXPECT_EQ(executa(estado, "1", &sql), caso.linhas);
        for (const std::string& trecho : caso.trechos) EXPECT_NE(sql.find(trecho), std::string::npos) << sql;
    }
    EXPECT_EQ(vendas(), antes);
}

TEST_F(DrillMerge, NewMembersAndTheStateText) {
    EstadoFiltros estado;
    mesclaClique(estado, {}, "REGIAO", "Sul");
    mesclaClique(estado, {}, "REGIAO", "Norte");
    ASSERT_EQ(estado.size(), 1u);
    EXPECT_EQ(estadoJson(estado), R"([{"NOME":"REGIAO","VALOR":"Norte","TIPO_FILTRO":"TEXTO","VISIVEL":"1","TP_MACRO_PARAM":"0"}])");
    EXPECT_EQ(estadoJson(estadoDeJson(estadoJson(estado))), estadoJson(estado));
    for (const char* ilegivel : {"", "{", "{}", "[1, \"x\"]"}) EXPECT_TRUE(estadoDeJson(ilegivel).empty()) << ilegivel;
}

}  // namespace
}  // namespace vbi::dashboard::test
