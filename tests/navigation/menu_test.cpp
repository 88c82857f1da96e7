// The menu model on a real database: the built-in rows re-asserted at login,
// the administrator's grants, the tree for desktop and phone, and the options
// of dashboards.
#include <gtest/gtest.h>

#include "database/error.hpp"
#include "navigation/menu.hpp"
#include "support/company.hpp"

namespace vbi::nav {
namespace {

// Collects the messages the menu builder reports. It is a global so the lambda from guarda needs
// no capture, and SetUp clears it for each test.
std::vector<std::string> semErros;

MostraErro guarda() {
    return [](const std::string& m) { semErros.push_back(m); };
}

class Menu : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = std::make_unique<test::TestDatabase>("menu");
        // Users 1 and 3 share the value "9" in the last field, and the tests treat both as
        // administrators; 2 is not.
        test::preparaEmpresa(*database_, {{"1", "ADMIN", "a", "9"}, {"2", "ANA", "a", "1"}, {"3", "CHEFE", "a", "9"}});
        semErros.clear();
    }
    db::Database& db() { return database_->db(); }

    // "menu/option caption" per row of the tree, in order.
    static std::vector<std::string> linhas(const std::vector<MenuNode>& tree) {
        std::vector<std::string> out;
        for (const MenuNode& entry : tree) {
            out.push_back(entry.caption);
            for (const MenuNode& option : entry.options) out.push_back("  " + option.caption + " -> " + option.form);
        }
        return out;
    }

    // Option IDs are sorted numerically by the database and only then turned into strings.
    std::vector<std::string> grants(const std::string& usuario) {
        db::Query q("SELECT MI.ID_MENUOPCAO FROM MENU_ITENS MI WHERE MI.SEQ_PLA_USUARIO = :U ORDER BY 1");
        q.text("U", usuario);
        std::vector<std::string> out;
        for (const db::Row row : db().open(q)) out.push_back(row["ID_MENUOPCAO"].str());
        return out;
    }

    std::unique_ptr<test::TestDatabase> database_;
};

TEST_F(Menu, CriaMenuPadraoRestoresBuiltInRowsButNotTheirActiveFlag) {
    criaMenuPadrao(db(), guarda());
    EXPECT_EQ(db().open("SELECT COUNT(*) AS N FROM MENUS").front()["N"].asInt(), 5);
    EXPECT_EQ(db().open("SELECT COUNT(*) AS N FROM MENU_OPCOES").front()["N"].asInt(), 9);

    // Hand edits of captions and screens are undone; ATIVO is left as it was.
    database_->exec("UPDATE MENUS SET NOME_MENU = 'Outro' WHERE ID = 99");
    database_->exec("UPDATE MENU_OPCOES SET NOME_OPCAO = 'X', FORM = 'fmX', FORM_MOBILE = 'fmY', ID_DASHBOARD = 7, ATIVO = 'N' WHERE ID = 100");
    database_->exec("DELETE FROM MENU_OPCOES WHERE ID = 112");
    criaMenuPadrao(db(), guarda());
    EXPECT_TRUE(semErros.empty());

    const db::ResultSet menus = db().open("SELECT ID, NOME_MENU FROM MENUS ORDER BY ID");
    std::vector<std::string> got;
    for (const db::Row r : menus) got.push_back(r["ID"].str() + " " + r["NOME_MENU"].str());
    EXPECT_EQ(got, (std::vector<std::string>{"1 Dashboards", "2 Cadastros", "3 Notificações", "99 Configuração", "100 Logout"}));

    const db::ResultSet options = db().open("SELECT * FROM MENU_OPCOES ORDER BY ID");
    got.clear();
    for (const db::Row r : options)
        got.push_back(r["ID"].str() + " " + r["ID_MENU"].str() + " " + r["NOME_OPCAO"].str() + " " + r["FORM"].str() + " [" +
                      r["FORM_MOBILE"].str() + "] [" + r["ID_DASHBOARD"].str() + "] " + r["ATIVO"].str());
    // FORM_MOBILE and ID_DASHBOARD come back empty even though the edit set them, and the deleted
    // option 112 is inserted again.
    EXPECT_EQ(got, (std::vector<std::string>{
                       "1 3 Cadastro fmNotificacao [] [] S",
                       "50 2 Categoria fmCadAgrupador [] [] S",
                       "51 2 Consultas fmCadastrarConsultas [] [] S",
                       "52 2 Indicadores fmCadIndicador [] [] S",
                       "53 2 Dashboards fmCadDashBoard [] [] S",
                       "99 99 Controle de acessos fmConfiguraAcessos [] [] S",
                       "100 99 Controle de sessão fmControleSessao [] [] N",
                       "110 99 Exportação/Importação fmExportacao [] [] S",
                       "112 99 Parâmetros fmParametros [] [] S",
                   }));
}

TEST_F(Menu, AdministratorsGetTheFourConfigurationOptionsOnceAndNobodyElse) {
    criaMenuPadrao(db(), guarda());
    // Two logins for each user. Grants must not be duplicated, and a non-administrator gets
    // nothing however often this runs.
    for (int login = 0; login < 2; ++login) {
        liberaMenuAdministrador(db(), "1");
        liberaMenuAdministrador(db(), "2");
    }
    EXPECT_EQ(grants("1"), (std::vector<std::string>{"99", "100", "110", "112"}));
    EXPECT_TRUE(grants("2").empty());
    EXPECT_TRUE(grants("3").empty());  // an administrator who has not logged in yet

    // A withdrawn option comes back at the next login.
    database_->exec("DELETE FROM MENU_ITENS WHERE SEQ_PLA_USUARIO = '1' AND ID_MENUOPCAO = 110");
    liberaMenuAdministrador(db(), "1");
    EXPECT_EQ(grants("1"), (std::vector<std::string>{"99", "100", "110", "112"}));
}

TEST_F(Menu, LiberaMenuAdministradorPassesDatabaseErrorsOn) {
    criaMenuPadrao(db(), guarda());
    // With this check every MENU_ITENS insert fails; the call takes no error callback and throws
    // the database error instead.
    database_->exec("ALTER TABLE MENU_ITENS ADD CONSTRAINT SEM_ITENS CHECK (ID < 0)");
    EXPECT_THROW(liberaMenuAdministrador(db(), "1"), db::DbError);
}

TEST_F(Menu, MontaMenuForDesktopAndPhone) {
    criaMenuPadrao(db(), guarda());
    liberaMenuAdministrador(db(), "1");
    gravaOpcaoDashboard(db(), "Vendas", "501");
    gravaOpcaoDashboard(db(), "Estoque", "502");
    const long long vendas = db().open("SELECT ID FROM MENU_OPCOES WHERE ID_DASHBOARD = 501").front()["ID"].asInt();
    const long long estoque = db().open("SELECT ID FROM MENU_OPCOES WHERE ID_DASHBOARD = 502").front()["ID"].asInt();
    // Every granted option is shown whatever its ATIVO flag; Estoque stays in both trees below.
    database_->exec("UPDATE MENU_OPCOES SET ATIVO = 'N' WHERE ID = " + std::to_string(estoque));  // still shown
    for (const auto& [usuario, opcao] : std::vector<std::pair<std::string, long long>>{{"1", vendas}, {"1", estoque}, {"2", vendas}, {"2", 52}})
        database_->exec("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) VALUES (nextval('SEQUENCIA_ID'), " +
                        std::to_string(opcao) + ", '" + usuario + "')");

    // The desktop tree wraps the menus in the "Menu" and "Logout" entries and shows only menus
    // holding a granted option; for user 1, Cadastros is absent.
    EXPECT_EQ(linhas(montaMenu(db(), "1", false)), (std::vector<std::string>{
                                                        "Menu", "Dashboards", "  Vendas -> fmDashboard", "  Estoque -> fmDashboard",
                                                        "Configuração", "  Controle de acessos -> fmConfiguraAcessos",
                                                        "  Controle de sessão -> fmControleSessao",
                                                        "  Exportação/Importação -> fmExportacao", "  Parâmetros -> fmParametros",
                                                        "Logout"}));
    // The phone tree has no "Menu" or "Logout" entries. Of the options granted here, only the
    // dashboard ones carry a FORM_MOBILE, and only the Dashboards menu remains.
    EXPECT_EQ(linhas(montaMenu(db(), "1", true)),
              (std::vector<std::string>{"Dashboards", "  Vendas -> fmDashboard", "  Estoque -> fmDashboard"}));
    EXPECT_EQ(linhas(montaMenu(db(), "2", false)),
              (std::vector<std::string>{"Menu", "Dashboards", "  Vendas -> fmDashboard", "Cadastros", "  Indicadores -> fmCadIndicador", "Logout"}));
    EXPECT_EQ(linhas(montaMenu(db(), "2", true)), (std::vector<std::string>{"Dashboards", "  Vendas -> fmDashboard"}));
    // A user without grants, and no user at all.
    EXPECT_EQ(linhas(montaMenu(db(), "3", false)), (std::vector<std::string>{"Menu", "Logout"}));
    // A blank user key is treated like a user with no grants: just the two fixed entries on the
    // desktop.
    EXPECT_EQ(linhas(montaMenu(db(), "  ", false)), (std::vector<std::string>{"Menu", "Logout"}));
    EXPECT_TRUE(montaMenu(db(), "3", true).empty());

    const std::vector<MenuNode> tree = montaMenu(db(), "1", false);
    // Vendas is the first option of the Dashboards menu, the second entry after "Menu".
    const MenuNode& option = tree[1].options[0];
    EXPECT_EQ(option.opcaoId, vendas);
    EXPECT_EQ(option.formMobile, "fmDashboardMobile");
    EXPECT_EQ(option.idDashboard, "501");
    EXPECT_EQ(option.icon, kIconeOpcao);
    EXPECT_EQ(tree[0].icon, iconeDoMenu("Menu"));
    EXPECT_NE(iconeDoMenu("Configuração"), iconeDoMenu("Logout"));
}

TEST_F(Menu, DashboardOptionsAreCreatedOnceAndRenamedEverywhere) {
    criaMenuPadrao(db(), guarda());
    // With no option yet for dashboard 700, the rename call creates one.
    gravaNomeOpcaoDashboard(db(), "700", "Safra");   // no option yet: created
    gravaOpcaoDashboard(db(), "Safra 2026", "700");  // found: renamed, screens re-asserted
    database_->exec("UPDATE MENU_OPCOES SET FORM = 'fmOutro' WHERE ID_DASHBOARD = 700");
    // A second save finds the row by ID_DASHBOARD, so there is still one row, and its screens are
    // put back after the hand edit.
    gravaOpcaoDashboard(db(), "Safra 2026", "700");
    const db::ResultSet rows = db().open("SELECT * FROM MENU_OPCOES WHERE ID_DASHBOARD = 700");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.front()["ID_MENU"].asInt(), 1);
    EXPECT_EQ(rows.front()["NOME_OPCAO"].str(), "Safra 2026");
    EXPECT_EQ(rows.front()["FORM"].str(), "fmDashboard");
    EXPECT_EQ(rows.front()["FORM_MOBILE"].str(), "fmDashboardMobile");
    EXPECT_EQ(rows.front()["ATIVO"].str(), "S");

    // The caption is stored as written, apostrophe included.
    gravaNomeOpcaoDashboard(db(), "700", "Safra d'água");
    EXPECT_EQ(db().open("SELECT NOME_OPCAO FROM MENU_OPCOES WHERE ID_DASHBOARD = 700").front()["NOME_OPCAO"].str(), "Safra d'água");
}

TEST_F(Menu, ADashboardOptionWhoseNewIdIsAFixedOneIsSilentlyNotCreated) {
    criaMenuPadrao(db(), guarda());
    // setval(…, 99) makes the next nextval return 100, the ID of a fixed option, so the insert
    // collides.
    database_->exec("SELECT setval('SEQUENCIA_ID', 99)");  // the next ID is 100, a fixed option's
    EXPECT_NO_THROW(gravaOpcaoDashboard(db(), "Colide", "800"));
    EXPECT_TRUE(db().open("SELECT * FROM MENU_OPCOES WHERE ID_DASHBOARD = 800").empty());
    // The failed attempt has already used 100, so the second save draws a new ID and succeeds.
    gravaOpcaoDashboard(db(), "Colide", "800");  // saved again: a new ID
    EXPECT_EQ(db().open("SELECT * FROM MENU_OPCOES WHERE ID_DASHBOARD = 800").size(), 1);
}

TEST_F(Menu, GrantsOpenScreensByOptionAndByName) {
    criaMenuPadrao(db(), guarda());
    liberaMenuAdministrador(db(), "1");
    EXPECT_TRUE(possuiOpcao(db(), "1", 100));
    EXPECT_FALSE(possuiOpcao(db(), "2", 100));
    // An empty user key holds no option.
    EXPECT_FALSE(possuiOpcao(db(), "", 100));
    // Found by screen name: only an option granted to that user and opened by that screen counts.
    const auto opcao = opcaoLiberada(db(), "1", "fmControleSessao", false);
    ASSERT_TRUE(opcao);
    EXPECT_EQ(opcao->opcaoId, 100);
    EXPECT_EQ(opcao->caption, "Controle de sessão");
    EXPECT_FALSE(opcaoLiberada(db(), "2", "fmControleSessao", false));
    EXPECT_FALSE(opcaoLiberada(db(), "1", "fmControleSessao", true));  // phones open FORM_MOBILE screens
}

TEST_F(Menu, GravaMenuShowsInsertErrors) {
    // The check lets only menu 1 in, so the other four built-in menus fail to insert.
    database_->exec("ALTER TABLE MENUS ADD CONSTRAINT SO_UM CHECK (ID = 1)");
    criaMenuPadrao(db(), guarda());
    // Each failed insert is reported through the callback rather than thrown, one message per
    // menu.
    ASSERT_EQ(semErros.size(), 4u);  // entries 2, 3, 99 and 100
    // rfind at position 0 checks that the message starts with "Erro: ".
    EXPECT_EQ(semErros[0].rfind("Erro: ", 0), 0u) << semErros[0];
}

}  // namespace
}  // namespace vbi::nav
