// "Controle de acessos" driven as the browser would: the users it shows, the
// rules a grant or withdrawal must pass, and what one click changes.
#include <gtest/gtest.h>

#include <algorithm>

#include "database/error.hpp"
#include "designers/designer_fixture.hpp"
#include "navigation/menu.hpp"
#include "web/errors.hpp"

namespace vbi::test {
namespace {

// True when item occurs anywhere in lista; a linear search, so the order of the list and any
// duplicates do not matter.
bool tem(const std::vector<std::string>& lista, const std::string& item) { return std::ranges::find(lista, item) != lista.end(); }

// Every test here starts from the default menu, with user "88" (BRUNO) and an option for dashboard
// 600 whose caption is also "Dashboards", the caption of the catalogue option in "Cadastros".
class AccessScreen : public DesignerScreens {
protected:
    void SetUp() override {
        // The base SetUp has to run first, since db() and the screens it opens depend on it.
        DesignerScreens::SetUp();
        // Messages from the menu builder are dropped here, so a built-in row that fails to insert
        // only shows up later as an option missing from the lists.
        nav::criaMenuPadrao(db(), [](const std::string&) {});
        adicionaUsuarios(*database_, {{"88", "BRUNO", "senha-do-bruno-42", "1", "Bruno Lima"}});
        // Because of this, the available list holds two entries with the same caption, and they
        // differ only by their menu, as the second test checks.
        nav::gravaOpcaoDashboard(db(), "Dashboards", "600");  // a dashboard named as the catalogue option
    }

    // Opens the screen and sends "usuarioEscolhido" so the lists are sent for that user; an empty
    // key leaves no user chosen, which the refusal cases rely on.
    web::Screen& abreComUsuario(const std::string& usuario) {
        web::Screen& tela = abre("fmConfiguraAcessos");
        envia(tela, "usuarioEscolhido", {}, {{"usuario", usuario}});
        return tela;
    }

    // "option (menu)" of one list, as last sent.
    std::vector<std::string> lista(const std::string& qual) const {
        // Each entry becomes "opcao (menu)"; for example, option "Consultas" in menu "Cadastros"
        // reads "Consultas (Cadastros)".
        std::vector<std::string> out;
        const nlohmann::json listas = chamada("listas");  // the loop must not outlive what it walks
        for (const nlohmann::json& l : listas[qual]) out.push_back(l["opcao"].get<std::string>() + " (" + l["menu"].get<std::string>() + ")");
        return out;
    }
    // The ID the list shows for an option caption and menu.
    std::string idNaLista(const std::string& qual, const std::string& rotulo) const {
        const nlohmann::json listas = chamada("listas");
        for (const nlohmann::json& l : listas[qual])
            if (l["opcao"].get<std::string>() + " (" + l["menu"].get<std::string>() + ")" == rotulo) return l["id"];
        ADD_FAILURE() << rotulo << " not in " << qual;
        return "";
    }

    // Reads MENU_ITENS directly rather than the screen, so the result does not depend on what the
    // screen sent; ORDER BY makes it comparable to a fixed vector.
    std::vector<long long> concedidas(const std::string& usuario) {
        db::Query q("SELECT ID_MENUOPCAO FROM MENU_ITENS WHERE SEQ_PLA_USUARIO = :U ORDER BY 1");
        q.text("U", usuario);
        std::vector<long long> out;
        for (const db::Row r : db().open(q)) out.push_back(r[0].asInt());
        return out;
    }
    long long favoritos(const std::string& usuario) {
        db::Query q("SELECT COUNT(*) FROM FAVORITOS WHERE SEQ_PLA_USUARIO = :U");
        q.text("U", usuario);
        return db().open(q).front()[0].asInt();
    }
};

// Every command sent while the screen opens is joined into one string, so the password is checked
// against all of them, whatever field it might arrive in.
TEST_F(AccessScreen, UsersReachTheBrowserWithKeyLoginAndNameOnly) {
    abre("fmConfiguraAcessos");
    std::string enviado;
    for (const nlohmann::json& c : comandos.list()) enviado += c.dump();
    EXPECT_NE(enviado.find("BRUNO"), std::string::npos);
    EXPECT_NE(enviado.find("Bruno Lima"), std::string::npos);
    EXPECT_EQ(enviado.find("senha-do-bruno-42"), std::string::npos);
}

TEST_F(AccessScreen, OptionsShowTheirMenuAndAGrantMovesThemBetweenTheLists) {
    web::Screen& tela = abreComUsuario("88");
    const std::vector<std::string> disponiveis = lista("disponiveis");
    EXPECT_TRUE(tem(disponiveis, "Dashboards (Dashboards)"));
    EXPECT_TRUE(tem(disponiveis, "Dashboards (Cadastros)"));
    EXPECT_TRUE(lista("liberadas").empty());

    // One click grants two options, given as a comma-separated list of the IDs the lists showed.
    envia(tela, "libera", {}, {{"ids", idNaLista("disponiveis", "Consultas (Cadastros)") + "," + idNaLista("disponiveis", "Dashboards (Dashboards)")}});
    // The order here is not the order of the click, so the granted list keeps an order of its own.
    EXPECT_EQ(lista("liberadas"), (std::vector<std::string>{"Dashboards (Dashboards)", "Consultas (Cadastros)"}));
    EXPECT_FALSE(tem(lista("disponiveis"), "Consultas (Cadastros)"));
}

TEST_F(AccessScreen, RefusesWhatTheListsDidNotShowOrWithoutAChosenUser) {
    struct Caso {
        const char* nome;
        const char* usuario;  // chosen before the click; "" none
        const char* evento;
        const char* ids;
        bool semUsuario;      // refused for want of a user (else: a forged ID)
    };
    // User 88 starts with option 50 granted through MENU_ITENS row 7001. "libera" takes option IDs
    // and "retira" takes these row IDs, which is why "50" sent as a withdrawal is refused.
    db().execute(db::Query("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) VALUES (7001, 50, '88')"));
    const std::vector<Caso> casos = {
        {"grant with no user", "", "libera", "51", true},
        {"withdraw with no user", "", "retira", "7001", true},
        {"an option granted already", "88", "libera", "50", false},
        {"an option that does not exist", "88", "libera", "999999", false},
        {"a listed one with a forged one", "88", "libera", "51,abc", false},
        {"an option ID as a withdrawal", "88", "retira", "50", false},
        {"another user's grant", "77", "retira", "7001", false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case reopens the screen, so no case depends on the user or lists left by the
        // previous one.
        web::Screen& tela = abreComUsuario(caso.usuario);
        try {
            envia(tela, caso.evento, {}, {{"ids", caso.ids}});
            ADD_FAILURE() << "accepted";
        } catch (const web::UserError& e) {
            // A forged ID answers 403; a missing user is only a message.
            EXPECT_EQ(dynamic_cast<const web::AccessDenied*>(&e) == nullptr, caso.semUsuario) << e.what();
        }
        // Checked after every case: a refused click, even one with a valid ID next to a forged
        // one, must leave the grants exactly as they were.
        EXPECT_EQ(concedidas("88"), std::vector<long long>{50});
        EXPECT_TRUE(concedidas("77").empty());
    }
}

TEST_F(AccessScreen, OneClickIsOneTransactionAndTheListsAreReadAgainAfterAnError) {
    // The second grant of the click fails in the database.
    db().execute(db::Query(
        "CREATE FUNCTION recusa_52() RETURNS trigger AS $$ BEGIN "
        "IF NEW.ID_MENUOPCAO = 52 THEN RAISE EXCEPTION 'opcao 52 recusada'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
    // The trigger fires per row, before the insert. Option 51 can therefore be written before 52
    // raises, and the empty result below shows the whole click was rolled back.
    db().execute(db::Query("CREATE TRIGGER recusa_52 BEFORE INSERT ON MENU_ITENS FOR EACH ROW EXECUTE FUNCTION recusa_52()"));
    web::Screen& tela = abreComUsuario("88");
    const std::string ids = idNaLista("disponiveis", "Consultas (Cadastros)") + "," + idNaLista("disponiveis", "Indicadores (Cadastros)");
    try {
        // The database error passes through the event as a DbError rather than being turned into a
        // UserError.
        envia(tela, "libera", {}, {{"ids", ids}});
        ADD_FAILURE() << "the grant went through";
    } catch (const db::DbError& e) {
        EXPECT_NE(std::string(e.what()).find("opcao 52 recusada"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(concedidas("88").empty());
    EXPECT_TRUE(lista("liberadas").empty());  // sent again, from the database
    EXPECT_TRUE(tem(lista("disponiveis"), "Consultas (Cadastros)"));
}

TEST_F(AccessScreen, AWithdrawalCleansTheFavouritesOfTheLoggedInUserOnly) {
    for (const char* usuario : {"77", "88"}) {
        // Grants the option that SetUp created for dashboard 600 to each of the two users, and
        // gives each a favourite of that dashboard.
        db::Query grant("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) "
                        "SELECT NEXTVAL('SEQUENCIA_ID'), ID, :U FROM MENU_OPCOES WHERE ID_DASHBOARD = 600");
        db::Query favorito("INSERT INTO FAVORITOS (ID, ID_DASHBOARD, SEQ_PLA_USUARIO) VALUES (NEXTVAL('SEQUENCIA_ID'), 600, :U)");
        grant.text("U", usuario);
        favorito.text("U", usuario);
        db().execute(grant);
        db().execute(favorito);
    }
    // The session's own user is 77, as the second half shows, so withdrawing from 88 must not
    // touch 88's favourites.
    web::Screen& outro = abreComUsuario("88");
    envia(outro, "retira", {}, {{"ids", idNaLista("liberadas", "Dashboards (Dashboards)")}});
    EXPECT_EQ(favoritos("88"), 1);  // another user's favourite stays; the home page stops showing it
    EXPECT_EQ(favoritos("77"), 1);

    web::Screen& proprio = abreComUsuario("77");
    // Withdrawn from the logged-in user, the grant takes that user's favourite of dashboard 600
    // with it.
    envia(proprio, "retira", {}, {{"ids", idNaLista("liberadas", "Dashboards (Dashboards)")}});
    EXPECT_EQ(favoritos("77"), 0);
}

}  // namespace
}  // namespace vbi::test
