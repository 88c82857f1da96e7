// "Cadastro de Dashboards": the record and the menu option that follows its
// name, the delete guarded by every user's grants and done as one unit, and
// the designer windows opened for the dashboard clicked last.
#include "designer_fixture.hpp"

#include <array>

#include "common/parameters.hpp"
#include "navigation/menu.hpp"
#include "web/errors.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

// Fixture for the dashboard catalogue. It adds user 88, the default menu and a "Comercial"
// category used by every save, plus helpers that count rows, build a complete dashboard, grant its
// option and read the menu options and opened windows.
class CatalogoDashboards : public DesignerScreens {
protected:
    // The base SetUp runs first because everything after it writes through the database it
    // prepares.
    void SetUp() override {
        DesignerScreens::SetUp();
        adicionaUsuarios(*database_, {{"88", "BETO", "b", "3"}});
        nav::criaMenuPadrao(db(), [](const std::string&) {});
        comercial_ = categoria("Comercial");
    }

    // Returns the first column of the first row as an integer; used for COUNT(*) and other
    // single-value queries.
    long long conta(const std::string& sql) { return db().open(sql).front()[0].asInt(); }
    // Sends linhaClick with the id, the same event a click on a grid row sends.
    void clica(web::Screen& tela, long long id) { envia(tela, "linhaClick", {}, {{"id", std::to_string(id)}}); }
    // Presses Novo and then Salvar with the Comercial category; the default empty timer covers a
    // dashboard saved without one.
    void salvaNovo(web::Screen& tela, const std::string& descricao, const std::string& timer = "") {
        envia(tela, "btnNovoClick");
        envia(tela, "btnSalvarClick", {{"DESCRICAO", descricao}, {"ID_CATEGORIA", std::to_string(comercial_)}, {"TIMER", timer}});
    }
    // The dashboard's option texts under "Dashboards" (menu 1) and its screens.
    Textos opcoes() {
        Textos out;
        // Ordering by ID keeps the options in creation order, and joining name, form and mobile
        // form with "|" lets one comparison check all three.
        for (const db::Row row : db().open("SELECT NOME_OPCAO, FORM, FORM_MOBILE FROM MENU_OPCOES WHERE ID_MENU = 1 ORDER BY ID"))
            out.push_back(row["NOME_OPCAO"].str() + "|" + row["FORM"].str() + "|" + row["FORM_MOBILE"].str());
        return out;
    }
    long long idDe(const std::string& descricao) {
        // The description is bound through :D instead of being pasted into the SQL; the first
        // matching ID is taken, so callers use unique names.
        db::Query q("SELECT ID FROM CADDASHBOARD WHERE DESCRICAO = :D");
        q.text("D", descricao);
        return db().open(q).front()[0].asInt();
    }
    // A dashboard with an indicator and a filter placed, and its option.
    long long montada(const std::string& descricao) {
        // The id is taken from the sequence first because the filter, the placed indicator and the
        // menu option all point at it.
        const long long id = proximoID(db());
        const std::string i = std::to_string(id);
        database_->exec("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (" + i + ", '" + descricao + "', " +
                        std::to_string(comercial_) + ")");
        // The indicator sits on a new consulta in the same category, so each call adds one
        // CADINDICADOR row and one CADCONSULTA row.
        database_->exec("INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CATEGORIA, ID_CONSULTA) VALUES (nextval('SEQUENCIA_ID'), "
                        "'Faturamento', " + std::to_string(comercial_) + ", " +
                        std::to_string(consulta("Vendas", comercial_, "SELECT 1 AS VALOR")) + ")");
        // MAX(ID) picks the indicator just inserted, since every id here comes from SEQUENCIA_ID.
        database_->exec("INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR) SELECT nextval('SEQUENCIA_ID'), " + i +
                        ", MAX(ID) FROM CADINDICADOR");
        database_->exec("INSERT INTO DASHFILTROS (ID, MACRO, ID_DASHBOARD, TP_MACRO_PARAM) VALUES (nextval('SEQUENCIA_ID'), 'FILTRO', " +
                        i + ", 1)");
        // Writes the menu option with this ID_DASHBOARD, so that linhas reports 1 option and
        // concede has something to grant.
        nav::gravaOpcaoDashboard(db(), descricao, i);
        return id;
    }
    void concede(long long dashboard, const std::string& usuario) {
        // Inserts one MENU_ITENS row for each option that points at the dashboard, with the user
        // code stored as text.
        database_->exec("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) SELECT nextval('SEQUENCIA_ID'), ID, '" + usuario +
                        "' FROM MENU_OPCOES WHERE ID_DASHBOARD = " + std::to_string(dashboard));
    }
    // Its rows: the dashboard, its filters, its placed indicators, its option; and indicators kept.
    std::array<long long, 5> linhas(long long id) {
        const std::string i = std::to_string(id);
        // Order of the counts: dashboard, filters, placed indicators, menu options, and then all
        // indicators; after one montada every count is 1.
        return {conta("SELECT COUNT(*) FROM CADDASHBOARD WHERE ID = " + i), conta("SELECT COUNT(*) FROM DASHFILTROS WHERE ID_DASHBOARD = " + i),
                conta("SELECT COUNT(*) FROM DASHINDICADOR WHERE ID_DASHBOARD = " + i),
                conta("SELECT COUNT(*) FROM MENU_OPCOES WHERE ID_DASHBOARD = " + i), conta("SELECT COUNT(*) FROM CADINDICADOR")};
    }
    // A failed ASSERT inside this void helper returns only from the helper, so the calling test
    // still checks the messages and the counts.
    void excluiRespondendoSim(web::Screen& tela) {
        envia(tela, "btnExcluirClick");
        ASSERT_EQ(mensagens(), Textos{"pergunta: Excluir registro?"});
        envia(tela, "excluirResposta", {}, {{"resposta", "sim"}});
    }
    // Reads the "alterar" flag from the state's extra data; get<bool> throws if the flag is absent
    // or is not a boolean.
    bool podeAlterar() { return estado()["extra"]["alterar"].get<bool>(); }
    std::string janelaAberta() {
        // Returns the title of the first openWindow command among the recorded commands, or an
        // empty string when no window was opened.
        for (const nlohmann::json& c : comandos.list())
            if (c["cmd"] == "openWindow") return c["title"];
        return {};
    }

    // Id of the "Comercial" category created in SetUp; it is 0 until then.
    long long comercial_ = 0;
};

// Checks the rendered texts, then that a save creates a menu option pointing at fmDashboard and
// fmDashboardMobile, that a rename changes that same option, and that Editar writes the option
// back after it was deleted.
TEST_F(CatalogoDashboards, ShowsItsTextsAndSavesTheRecordWithItsMenuOption) {
    web::Screen& tela = abre("fmCadDashBoard");
    std::string html;
    // Keeps the html of the last openTab command that was sent.
    for (const nlohmann::json& c : comandos.list())
        if (c["cmd"] == "openTab") html = c["html"];
    for (const char* texto : {"Cadastro de Dashboards", "Dashboards cadastradas", "Descrição:", "Categoria:", "Timer(Min):",
                              "Incluir / Alterar dashboard", "Carrega Filtros", "Carregando dashboard aguarde....", "\"Descrição\"",
                              "\"Categoria\""})
        EXPECT_NE(html.find(texto), std::string::npos) << texto;

    salvaNovo(tela, "Vendas", "5");
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    EXPECT_EQ(opcoes(), Textos{"Vendas|fmDashboard|fmDashboardMobile"});
    const long long vendas = idDe("Vendas");
    // The timer typed as "5" is stored as the number 5.
    EXPECT_EQ(conta("SELECT TIMER FROM CADDASHBOARD WHERE ID = " + std::to_string(vendas)), 5);
    EXPECT_TRUE(podeAlterar());  // the row just saved is the chosen one

    // Renamed: the same option takes the new name; an emptied timer is stored as none.
    envia(tela, "btnEditarClick");
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Vendas 2021"}, {"ID_CATEGORIA", std::to_string(comercial_)}, {"TIMER", ""}});
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    EXPECT_EQ(opcoes(), Textos{"Vendas 2021|fmDashboard|fmDashboardMobile"});
    EXPECT_TRUE(db().open("SELECT TIMER FROM CADDASHBOARD WHERE ID = " + std::to_string(vendas)).front()["TIMER"].isNull());

    // A name as long as the record takes fits its menu option too.
    const std::string longo = std::string(98, 'x') + "çã";
    // The name is 98 "x" plus two accented letters: 100 characters but 102 UTF-8 bytes. The saves
    // below show that the record and its option both accept a name of that length.
    envia(tela, "btnEditarClick");
    // A timer of "0" is accepted, and the save succeeds.
    envia(tela, "btnSalvarClick", {{"DESCRICAO", longo}, {"ID_CATEGORIA", std::to_string(comercial_)}, {"TIMER", "0"}});
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro salvo!"});
    EXPECT_EQ(opcoes(), Textos{longo + "|fmDashboard|fmDashboardMobile"});

    // "Editar" writes the option of a dashboard that lost it.
    database_->exec("DELETE FROM MENU_OPCOES WHERE ID_MENU = 1");
    // The row is clicked again so that it is the chosen one; Editar must then write back the
    // option that was just deleted.
    clica(tela, vendas);
    envia(tela, "btnEditarClick");
    EXPECT_EQ(opcoes(), Textos{longo + "|fmDashboard|fmDashboardMobile"});
    envia(tela, "btnCancelarClick");
}

// Four refused saves: no category, a category id the screen never offered, an empty name, and a
// 101-character name. None of them leaves a dashboard or an option behind.
TEST_F(CatalogoDashboards, SavesOnlyANamedDashboardOfAnOfferedCategory) {
    web::Screen& tela = abre("fmCadDashBoard");
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"Sem categoria", ""}, {"Categoria forjada", "999999"}, {"", std::to_string(comercial_)}, {std::string(101, 'x'), std::to_string(comercial_)}};
    for (const auto& [descricao, idCategoria] : casos) {
        envia(tela, "btnNovoClick");
        envia(tela, "btnSalvarClick", {{"DESCRICAO", descricao}, {"ID_CATEGORIA", idCategoria}, {"TIMER", "1"}});
        EXPECT_EQ(mensagens(), Textos{"erro: Erro ao salvar registro!"}) << descricao;
    }
    EXPECT_EQ(conta("SELECT COUNT(*) FROM CADDASHBOARD"), 0);
    EXPECT_TRUE(opcoes().empty());
}

// The category filter ignores case: "comer" finds "Comercial". Two filters must both match, so "o"
// together with "produ" keeps only Colheita; results are listed by name.
TEST_F(CatalogoDashboards, ColumnFiltersMatchNameAndCategory) {
    const long long producao = categoria("Produção");
    web::Screen& tela = abre("fmCadDashBoard");
    salvaNovo(tela, "Comercial diário");
    salvaNovo(tela, "Faturamento");
    envia(tela, "btnNovoClick");
    // Colheita is the only dashboard outside Comercial, and it is saved without a TIMER field.
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Colheita"}, {"ID_CATEGORIA", std::to_string(producao)}});
    const std::vector<std::pair<nlohmann::json, Textos>> casos = {
        {nlohmann::json::object(), {"Colheita", "Comercial diário", "Faturamento"}},
        {{{"DESCRICAO", "COMER"}}, {"Comercial diário"}},
        {{{"DESC_CATEGORIA", "comer"}}, {"Comercial diário", "Faturamento"}},
        {{{"DESCRICAO", "o"}, {"DESC_CATEGORIA", "produ"}}, {"Colheita"}},
    };
    for (const auto& [filtros, esperados] : casos) {
        envia(tela, "filtroColuna", {}, {{"filtros", filtros}});
        EXPECT_EQ(listadas(), esperados) << filtros.dump();
    }
}

// Three rounds: the option is granted to user 77, to user 88, or to nobody. While any user holds
// it, the delete is refused and every row stays. With no grant, the dashboard, filters, placements
// and option all go, and the indicator itself stays.
TEST_F(CatalogoDashboards, DeleteAsksOnlyForAClickedDashboardAndIsRefusedWhileAnyUserHoldsItsOption) {
    struct Caso {
        const char* concedidaA;  // empty: nobody
        Textos mensagens;
    };
    const Textos vinculada = {"info: Dashboard vinculada a um usuário, não foi possível realizar a exclusão."};
    for (const Caso& c : {Caso{"77", vinculada}, Caso{"88", vinculada}, Caso{"", {"sucesso: Registro excluido!"}}}) {
        SCOPED_TRACE(c.concedidaA);
        const long long id = montada("Vendas");
        // The empty string's first character is '\0', so that round grants nothing.
        if (*c.concedidaA) concede(id, c.concedidaA);
        web::Screen& tela = abre("fmCadDashBoard");
        // Excluir before any click must not ask, even though a row is listed.
        envia(tela, "btnExcluirClick");
        EXPECT_TRUE(mensagens().empty());  // nothing clicked yet: no question

        clica(tela, id);
        excluiRespondendoSim(tela);
        EXPECT_EQ(mensagens(), c.mensagens);
        // fica becomes 1 or 0, which is the expected count of each row owned by the dashboard.
        const bool fica = *c.concedidaA;
        EXPECT_EQ(linhas(id), (std::array<long long, 5>{fica, fica, fica, fica, 1}));  // the indicator stays
        // Clears grants, menu 1's options, the dashboard tables, indicators and consultas, so the
        // next round's montada and counts start again from SetUp's state.
        database_->exec("DELETE FROM MENU_ITENS WHERE ID_MENUOPCAO IN (SELECT ID FROM MENU_OPCOES WHERE ID_MENU = 1)");
        for (const char* tabela : {"DASHFILTROS", "DASHINDICADOR", "MENU_OPCOES WHERE ID_MENU = 1", "CADDASHBOARD", "CADINDICADOR", "CADCONSULTA"})
            database_->exec(std::string("DELETE FROM ") + tabela);
    }
}

// A delete-refusing trigger is put on one table at a time. Each time, the whole delete must fail
// with that step's message and leave all five counts at 1. The same clicked dashboard is reused
// because nothing is removed.
TEST_F(CatalogoDashboards, AFailurePartWayDeletesNothingAndSaysWhichStepFailed) {
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"DASHFILTROS", "erro: Erro ao excluir os filtros da dashboard!"},
        {"DASHINDICADOR", "erro: Erro ao excluir os indicadores da dashboard!"},
        {"MENU_OPCOES", "erro: Erro ao excluir a opção de menu da dashboard!"},
        {"CADDASHBOARD", "erro: Erro ao excluir registro!"},
    };
    // One function serves every trigger; FOR EACH ROW BEFORE DELETE raises on the first row the
    // delete reaches.
    database_->exec("CREATE FUNCTION RECUSA() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'protegido'; END $$");
    const long long id = montada("Vendas");
    web::Screen& tela = abre("fmCadDashBoard");
    clica(tela, id);
    for (const auto& [protegida, mensagem] : casos) {
        SCOPED_TRACE(protegida);
        database_->exec("CREATE TRIGGER RECUSA BEFORE DELETE ON " + protegida + " FOR EACH ROW EXECUTE FUNCTION RECUSA()");
        excluiRespondendoSim(tela);
        EXPECT_EQ(mensagens(), Textos{mensagem});
        EXPECT_EQ(linhas(id), (std::array<long long, 5>{1, 1, 1, 1, 1}));
        // Dropped so the next case protects only its own table.
        database_->exec("DROP TRIGGER RECUSA ON " + protegida);
    }
}

// The catalogue keeps its own chosen dashboard. A current row without a click opens nothing. A
// click sets IDDashboardSel and DescDashboardSel, and each button puts IDDashboardSel back to the
// clicked dashboard after another screen changed it. Once the dashboard is deleted elsewhere, both
// buttons refuse.
TEST_F(CatalogoDashboards, DesignerWindowsOpenForTheDashboardClickedLastWhileItExists) {
    const long long vendas = montada("Vendas"), estoque = montada("Estoque");
    web::Screen& tela = abre("fmCadDashBoard");
    // Listing every row makes one of them current without a click.
    envia(tela, "filtroColuna", {}, {{"filtros", nlohmann::json::object()}});
    EXPECT_FALSE(podeAlterar());  // a row is current, but none was clicked
    envia(tela, "btnCarregaFiltrosClick");
    EXPECT_EQ(mensagens(), Textos{"info: Nenhuma dashboard selecionada!"});
    EXPECT_EQ(janelaAberta(), "");

    clica(tela, vendas);
    EXPECT_TRUE(podeAlterar());
    EXPECT_EQ(session_->values.IDDashboardSel, std::to_string(vendas));
    EXPECT_EQ(session_->values.DescDashboardSel, "Vendas");
    // Another screen choosing a dashboard does not change the one this catalogue opens.
    session_->values.IDDashboardSel = std::to_string(estoque);
    envia(tela, "btnCarregaFiltrosClick");
    EXPECT_EQ(janelaAberta(), "Configuração dos filtros");
    EXPECT_EQ(session_->values.IDDashboardSel, std::to_string(vendas));
    // Changed again so that the second button must also restore the clicked dashboard.
    session_->values.IDDashboardSel = std::to_string(estoque);
    try {
        envia(tela, "btnCriaDashboardClick");
        EXPECT_EQ(janelaAberta(), "Criação de dashboard");
    } catch (const web::ClassNotFound&) {
        // the editor is not part of this build
    }
    // These checks sit outside the try, so they hold whether or not the creation window could
    // open.
    EXPECT_EQ(session_->values.IDDashboardSel, std::to_string(vendas));
    EXPECT_EQ(session_->values.DescDashboardSel, "Vendas");

    // Deleted from elsewhere: neither window opens, and the buttons close.
    for (const char* tabela : {"DASHFILTROS", "DASHINDICADOR", "MENU_OPCOES"})
        database_->exec(std::string("DELETE FROM ") + tabela + " WHERE ID_DASHBOARD = " + std::to_string(vendas));
    // The rows that point at the dashboard are removed first, then the record itself.
    database_->exec("DELETE FROM CADDASHBOARD WHERE ID = " + std::to_string(vendas));
    for (const char* botao : {"btnCarregaFiltrosClick", "btnCriaDashboardClick"}) {
        envia(tela, botao);
        EXPECT_EQ(mensagens(), Textos{"info: Nenhuma dashboard selecionada!"}) << botao;
        EXPECT_EQ(janelaAberta(), "") << botao;
    }
    // After relisting, the deleted dashboard is no longer clicked, so changing is not allowed.
    envia(tela, "filtroColuna", {}, {{"filtros", nlohmann::json::object()}});
    EXPECT_FALSE(podeAlterar());
}

}  // namespace
}  // namespace vbi::test
