// The panel's controls and what the browser learns of them, dependent lists,
// saved sets and "Limpar filtros", and an option query that fails.
#include "filter_fixture.hpp"

#include "web/errors.hpp"

namespace vbi::dashboard::test {
namespace {

using Ids = std::vector<std::string>;
using Pares = std::vector<std::pair<std::string, std::string>>;

class FilterPanel : public FilterFixture {
protected:
    // Searches the controls in display order and throws runtime_error when no name matches, so a
    // wrong name fails the test.
    static const ControleFiltro& controle(const PainelFiltros& painel, const std::string& nome) {
        for (const ControleFiltro& c : painel.controles())
            if (c.nome == nome) return c;
        throw std::runtime_error("no control " + nome);
    }
    // The keys of the options the control offers now, in the order the panel holds them.
    static Ids opcoes(const PainelFiltros& painel, const std::string& nome) {
        Ids ids;
        for (const Opcao& o : controle(painel, nome).opcoes) ids.push_back(o.id);
        return ids;
    }
    // Parsed so that the comparisons ignore key order and spacing; keys are DASHFILTROS IDs.
    static nlohmann::json valores(const PainelFiltros& painel) { return nlohmann::json::parse(painel.valoresFiltroUsuario()); }
    // Item IDs are the set ID followed by a running count, so set 501 gets items 5011, 5012 and so
    // on. The ID, user and filter are pasted into the SQL as they are, and only the value goes
    // through db::sqlLiteral.
    void salvaConjunto(const std::string& id, const std::string& usuario, int padrao,
                       const std::vector<std::pair<std::string, std::string>>& itens) {
        database_->exec("INSERT INTO FILTRO_USUARIO (ID, SEQ_PLA_USUARIO, ID_DASHBOARD, DESCRICAO, PADRAO) VALUES (" + id +
                        ", '" + usuario + "', 1, 'Conjunto " + id + "', " + std::to_string(padrao) + ")");
        int n = 0;
        for (const auto& [filtro, valor] : itens)
            database_->exec("INSERT INTO FILTRO_USUARIO_ITENS (ID, ID_FILTRO_USER, ID_DASHFILTROS, VALOR_FILTRO) VALUES (" + id +
                            std::to_string(++n) + ", " + id + ", " + filtro + ", " + db::sqlLiteral(valor) + ")");
    }
};

TEST_F(FilterPanel, ControlsCarryNamesHintsAndValuesButNeverTheState) {
    PainelFiltros painel = abrePainel();
    Ids nomes;
    for (const ControleFiltro& c : painel.controles()) nomes.push_back(c.nome);
    // The order follows ID_ORDENACAO, so REGIAO (1) comes before CLIENTE (2). Names join the kind,
    // the order number and the DASHFILTROS ID, so 107 with order 7 becomes combo7_107.
    EXPECT_EQ(nomes, (Ids{"combo1_102", "combo2_101", "dataPicker3_103", "combo4_104", "combo7_107", "combo8_108", "dataPicker10_110"}))
        << "in display order; no control for real-time rows or the user's key";
    // Query 13 bound to user 77 keeps only the row whose DONO is '77', so the list offers just N.
    EXPECT_EQ(opcoes(painel, "combo7_107"), Ids{"N"}) << "the option query has the user bound";

    const std::string html = painel.html();
    // The default '1, 2' marks Bia as selected, and the date shows the 'Data Atual' keyword
    // already resolved against the fixed clock.
    for (const char* trecho : {R"(name="combo2_101")", R"(title="CLIENTE")", ">Cliente</label>", R"(name="dataPicker3_103")",
                               R"(value="20/12/2021")", R"(<option value="2" selected>Bia</option>)", "width:90%",
                               R"(data-filtro-limpa="combo8_108")"})
        EXPECT_NE(html.find(trecho), std::string::npos) << trecho;
    EXPECT_NE(html.find(R"(<div class="vbi-filtro" data-filtro="lista" hidden)"), std::string::npos) << "hidden rows";

    // Labels replace keys: the default '1, 2' reads "Ana, Bia", and EXCLUI's default 3 reads
    // "Caio".
    EXPECT_EQ(painel.resumo(), (Pares{{"Cliente", "Ana, Bia"}, {"Desde", "20/12/2021"}, {"Exceto", "Caio"}}))
        << "a hidden parameter is not applied, so it is not shown as active";
    // The multi-select's keys come back quoted and joined by commas. 107 still holds its default N
    // here even though the summary leaves it out.
    EXPECT_EQ(valores(painel), nlohmann::json::parse(R"({"101":"'1','2'","103":"20/12/2021","107":"N","108":"3"})"));

    // ordered_json keeps keys in the order the panel wrote them, so the dump comparison also
    // checks member key order.
    const nlohmann::ordered_json detalhe = nlohmann::ordered_json::parse(painel.filtroDetalhamento());
    EXPECT_EQ(detalhe.front().dump(),
              R"j({"NOME":"CLIENTE","VALOR":"AND V.ID_CLIENTE IN ('1','2')","TIPO_FILTRO":"TEXTO","VISIVEL":"1","TP_MACRO_PARAM":"1"})j");
    Pares membros;
    for (const auto& m : detalhe) membros.emplace_back(m["NOME"].get<std::string>(), m["VALOR"].get<std::string>());
    // Each macro carries its CODIGO with every slot filled by a quoted value, including both {X}
    // in EXCLUI. REGIAO_OCULTA carries its option's VALOR, Norte, not its key N, and the user
    // arrives quoted.
    EXPECT_EQ(membros, (Pares{{"CLIENTE", "AND V.ID_CLIENTE IN ('1','2')"},
                              {"DATA_INI", "AND V.DATA >= TO_DATE('20/12/2021','DD/MM/YYYY')"},
                              {"REGIAO_OCULTA", "Norte"},
                              {"EXCLUI", "AND V.ID_CLIENTE <> '3' AND V.ID_CLIENTE + 0 <> '3'"},
                              {"SEQ_PLA_USER_LOGIN", "'77'"}}))
        << "the drill-down state: controls with a value and the user, no real-time text";

    // limpa issues scripts through this context. Neither those scripts nor the first HTML may
    // contain pieces of a CODIGO.
    auto c = ctx();
    painel.limpa(c, "tela1");
    for (const std::string& texto : {html, scripts()})
        for (const char* codigo : {"V.ID_CLIENTE", "TO_DATE", "DELETE"}) EXPECT_EQ(texto.find(codigo), std::string::npos) << codigo;
}

// Choosing Sul makes query 10's &REGIAO return clients 1 and 3. Client 2 was ticked but is no
// longer offered, so it is dropped. EXCLUI reads the same query and keeps 3. The run then leaves
// sale 10: client 1, no date, owner 77.
TEST_F(FilterPanel, ADependentListIsReadAgainWithItsParentsKeyQuoted) {
    PainelFiltros painel = abrePainel();
    painel.recebe(evento({{"combo1_102", "Sul"}, {"combo2_101", R"(["1","2"])"}, {"dataPicker3_103", ""}}));
    auto c = ctx();
    painel.dependentes(c, "tela1", "combo1_102");
    EXPECT_EQ(opcoes(painel, "combo2_101"), (Ids{"1", "3"}));
    EXPECT_EQ(controle(painel, "combo2_101").chaves, Ids{"1"}) << "a tick still offered stays";
    EXPECT_EQ(controle(painel, "combo8_108").chaves, Ids{"3"});
    EXPECT_NE(scripts().find("combo2_101"), std::string::npos) << "the browser gets the new options";
    EXPECT_EQ(executa(painel.estado({})), Ids{"10"});

    // Emptying the region removes the &REGIAO condition, so all four clients return.
    painel.recebe(evento({{"combo1_102", ""}}));
    painel.dependentes(c, "tela1", "combo1_102");
    EXPECT_EQ(opcoes(painel, "combo2_101"), (Ids{"1", "2", "3", "4"}));
    // Asking for the dependents of the date control raises UserError.
    EXPECT_THROW(painel.dependentes(c, "tela1", "dataPicker3_103"), web::UserError);
}

// Set 501 belongs to user 77, who opens the panel; set 502 belongs to user 88.
TEST_F(FilterPanel, ASavedSetSetsEveryControlAndClearingFollowsTheDefaultSet) {
    salvaConjunto("501", "77", 0, {{"101", "'3','4'"}, {"103", "01/01/2022"}, {"102", "Sul"}});
    salvaConjunto("502", "88", 0, {{"101", "'1'"}});
    PainelFiltros painel = abrePainel();
    auto c = ctx();

    painel.recebe(evento({{"combo1_102", "Norte"}, {"combo2_101", R"(["2"])"}, {"dataPicker3_103", "01/05/2021"}}));
    painel.dependentes(c, "tela1", "combo1_102");
    // The set replaces every control. Its region Sul narrows the client list, so client 4 (Norte)
    // is dropped and '3' stays. With 'since 01/01/2022' only sale 12 (client 3, 2022-01-04)
    // passes.
    painel.carregaSalvo(c, "tela1", "501");
    EXPECT_EQ(valores(painel), nlohmann::json::parse(R"({"101":"'3'","102":"Sul","103":"01/01/2022"})"));
    EXPECT_EQ(executa(painel.estado({})), Ids{"12"}) << "every control from the set: client 4 is not in the south";
    EXPECT_THROW(painel.carregaSalvo(c, "tela1", "502"), web::UserError) << "another user's set";

    // With no default set, limpa empties the single-select region; the multi-select and the date
    // keep what the set gave.
    painel.limpa(c, "tela1");
    EXPECT_EQ(valores(painel), nlohmann::json::parse(R"({"101":"'3'","103":"01/01/2022"})")) << "without a default set only the single lists empty";

    // Once 501 is the default, limpa restores the whole set over the values just sent, and a new
    // panel starts from it too.
    database_->exec("UPDATE FILTRO_USUARIO SET PADRAO = 1 WHERE ID = 501");
    painel.recebe(evento({{"combo2_101", R"(["1"])"}, {"dataPicker3_103", ""}}));
    painel.limpa(c, "tela1");
    EXPECT_EQ(valores(painel), nlohmann::json::parse(R"({"101":"'3'","102":"Sul","103":"01/01/2022"})"));
    EXPECT_EQ(valores(abrePainel()), nlohmann::json::parse(R"({"101":"'3'","102":"Sul","103":"01/01/2022"})")) << "a new panel starts from the default set";
}

// Breaking query 11, the region options, makes the panel's opening fail. The message carries the
// table name in lower case, as the database writes it.
TEST_F(FilterPanel, AnOptionQueryThatFailsIsReportedWithTheDatabasesMessage) {
    database_->exec("UPDATE CADCONSULTA SET QUERY = 'SELECT * FROM TABELA_INEXISTENTE' WHERE ID = 11");
    try {
        abrePainel();
        ADD_FAILURE() << "opened";
    } catch (const web::UserError& erro) {
        const std::string texto = erro.what();
        EXPECT_TRUE(texto.starts_with("Erro ao abrir query do filtro: '")) << texto;
        EXPECT_NE(texto.find("tabela_inexistente"), std::string::npos) << texto;
    }
}

}  // namespace
}  // namespace vbi::dashboard::test
