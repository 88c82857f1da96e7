// The home page driven as the browser would: which favourites fill the slots,
// what a click, "Remover" and "Alterar" change, and the search.
#include <gtest/gtest.h>

#include "database/error.hpp"
#include "designers/designer_fixture.hpp"
#include "navigation/main_window.hpp"
#include "navigation/menu.hpp"
#include "notifications/notification_log.hpp"
#include "web/errors.hpp"

namespace vbi::test {
namespace {

// User 77 holds an option for dashboards 601 to 604 and 699, plus the catalogue option
// "Consultas". Only 601 to 604 have a CADDASHBOARD row.
class HomePage : public DesignerScreens {
protected:
    void SetUp() override {
        DesignerScreens::SetUp();
        nav::criaMenuPadrao(db(), [](const std::string&) {});
        // Every dashboard goes in this one category; the tests never look at categories.
        const long long cat = categoria("Geral");
        // "Consultas" is also the catalogue option's caption; 699 has an option but no dashboard.
        for (const auto& [id, nome] : std::vector<std::pair<int, std::string>>{{601, "Vendas"}, {602, "Estoque"}, {603, "Compras"}, {604, "Consultas"}}) {
            db::Query d("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (:ID, :D, :C)");
            d.param("ID", db::SqlValue::integer(id)).text("D", nome).param("C", db::SqlValue::integer(cat));
            db().execute(d);
            // Gives each dashboard its menu option, and the grant on the next line uses that
            // option's ID_DASHBOARD.
            nav::gravaOpcaoDashboard(db(), nome, std::to_string(id));
            concede("ID_DASHBOARD = " + std::to_string(id));
        }
        nav::gravaOpcaoDashboard(db(), "Apagada", "699");
        concede("ID_DASHBOARD = 699");
        // ID_MENU <> 1 leaves out the option of dashboard 604, which has the same caption, so only
        // the catalogue option is granted here.
        concede("NOME_OPCAO = 'Consultas' AND ID_MENU <> 1");
    }

    // Grants user 77 every option that matches onde, one MENU_ITENS row each. The condition is
    // pasted into the SQL as text.
    void concede(const std::string& onde) {
        db().execute(db::Query("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) "
                               "SELECT NEXTVAL('SEQUENCIA_ID'), ID, '77' FROM MENU_OPCOES WHERE " + onde));
    }
    // Takes the row ID explicitly because the slot order follows FAVORITOS.ID; the tests pick IDs
    // that differ from the insertion order.
    void favorito(long long id, long long dashboard) {
        db::Query q("INSERT INTO FAVORITOS (ID, ID_DASHBOARD, SEQ_PLA_USUARIO) VALUES (:ID, :D, '77')");
        q.param("ID", db::SqlValue::integer(id)).param("D", db::SqlValue::integer(dashboard));
        db().execute(q);
    }
    // "ID_DASHBOARD" of the user's FAVORITOS rows by ID.
    std::vector<std::string> gravados() {
        std::vector<std::string> out;
        for (const db::Row r : db().open(db::Query("SELECT ID, ID_DASHBOARD FROM FAVORITOS WHERE SEQ_PLA_USUARIO = '77' ORDER BY ID")))
            out.push_back(r["ID"].str() + ":" + r["ID_DASHBOARD"].str());
        return out;
    }

    // The captions of the ten slots as the page drew them last.
    std::vector<std::string> slots(const nlohmann::json& lista) const {
        std::vector<std::string> out;
        for (const nlohmann::json& s : lista) out.push_back(s["caption"]);
        return out;
    }
    // The captions of the slots in a home page's HTML.
    std::vector<std::string> slotsDe(const std::string& html) const {
        // The slot data sits in the HTML as an object that starts with {"opcoes" and ends at the
        // first "};" after it; the +1 keeps the closing brace. If the object is absent, find
        // returns npos and substr throws.
        const size_t inicio = html.find("{\"opcoes\"");
        return slots(nlohmann::json::parse(html.substr(inicio, html.find("};", inicio) + 1 - inicio))["slots"]);
    }
    // Only the first openTab command is read. An empty result means no tab was opened, and it then
    // differs from any padded expectation.
    std::vector<std::string> slotsAbertos() const {
        for (const nlohmann::json& c : comandos.list())
            if (c["cmd"] == "openTab") return slotsDe(c["html"]);
        return {};
    }
    // Pads to ten slots with "Adicionar", the caption of an empty slot; for example
    // {"Estoque","Vendas"} becomes those two and eight "Adicionar". Longer input would be cut to
    // ten.
    static std::vector<std::string> esperados(std::vector<std::string> cheios) {
        cheios.resize(10, "Adicionar");
        return cheios;
    }

    // Null once the dialog has closed, which a test uses to check that a choice closes it.
    web::Screen* dialogo() const {
        for (web::Screen* s : session_->screens())
            if (s->className() == "TfmAddFavoritos") return s;
        return nullptr;
    }
    // The dashboards "Adicionar favoritos" offers, from its HTML.
    std::vector<std::string> oferecidos() const {
        std::vector<std::string> out;
        for (const nlohmann::json& c : comandos.list()) {
            if (c["cmd"] != "openWindow") continue;
            const std::string html = c["html"];
            // 16 is the length of data-dashboard=", so each match yields the text up to the next
            // quote. Every openWindow command in comandos is scanned.
            for (size_t p = html.find("data-dashboard=\""); p != std::string::npos; p = html.find("data-dashboard=\"", p + 1))
                out.push_back(html.substr(p + 16, html.find('"', p + 16) - p - 16));
        }
        return out;
    }
    // Opens the dialog from a slot ("slotClick" on an empty one, "alterar") and picks a dashboard.
    void escolhe(web::Screen& inicio, const std::string& evento, int slot, const std::string& dashboard) {
        envia(inicio, evento, {}, {{"slot", std::to_string(slot)}});
        web::Screen* d = dialogo();
        // A fatal assertion in a void helper ends only this helper, not the test that called it.
        ASSERT_NE(d, nullptr);
        envia(*d, "escolhe", {}, {{"dashboard", dashboard}});
    }
    web::Screen* tela(const std::string& className) const {
        for (web::Screen* s : session_->screens())
            if (s->className() == className) return s;
        return nullptr;
    }
    // The logged-in session's page loaded as the web layer loads it: its HTML.
    std::string carregaPagina() {
        comandos = web::Commands();
        web::Context ctx(*session_, {db(), config_, module_}, comandos);
        module_.startPage(ctx, {});
        return ctx.html(*tela("TMainForm"));
    }
    std::vector<std::string> abas() const {
        std::vector<std::string> out;
        for (const nlohmann::json& c : comandos.list())
            if (c["cmd"] == "openTab") out.push_back(c["caption"]);
        return out;
    }
};

// With four favourites, 20 points at 699, which has no dashboard row, and 25 at 603, whose grant
// is deleted next. That leaves 10 (Estoque) and 30 (Vendas), shown in ID order.
TEST_F(HomePage, SlotsHoldTheGrantedFavouritesOfExistingDashboardsInIdOrder) {
    favorito(30, 601);
    favorito(10, 602);
    favorito(20, 699);  // its dashboard was deleted
    favorito(25, 603);
    db().execute(db::Query("DELETE FROM MENU_ITENS WHERE ID_MENUOPCAO = (SELECT ID FROM MENU_OPCOES WHERE ID_DASHBOARD = 603)"));
    abre("fmInicio");
    EXPECT_EQ(slotsAbertos(), esperados({"Estoque", "Vendas"}));
}

TEST_F(HomePage, TheMainWindowHoldsTheHomePageInItsFirstTabAndFreesItWithIt) {
    favorito(10, 601);
    web::Context ctx(*session_, {db(), config_, module_}, comandos);
    // The main window is set as the page directly; its HTML has to contain the home page: the
    // search box and the slot caption "Vendas" quoted in the slot data.
    web::Screen& janela = ctx.setPage(std::make_unique<nav::TMainForm>(), "TMainForm");
    const std::string pagina = ctx.html(janela);
    EXPECT_NE(pagina.find("Procure alguma dashboard"), std::string::npos);
    EXPECT_NE(pagina.find("\"Vendas\""), std::string::npos);
    // Closing the window has to free every screen, the home page included.
    ctx.closeAll();
    EXPECT_TRUE(session_->screens().empty());
}

TEST_F(HomePage, AReloadKeepsTheMainWindowAsReadAtLoginAndClosesWhatTheOldPageHeld) {
    favorito(10, 601);
    favorito(20, 602);
    favorito(30, 603);
    carregaPagina();
    web::Screen* janela = tela("TMainForm");
    web::Screen* inicio = tela("TfmInicio");
    ASSERT_TRUE(janela && inicio);
    // Before the reload, the session holds an extra tab and an open favourites dialog. Slot 4 is
    // empty, since three favourites fill slots 1 to 3, so clicking it opens the dialog.
    abre("fmCadAgrupador");
    envia(*inicio, "slotClick", {}, {{"slot", "4"}});
    ASSERT_NE(dialogo(), nullptr);
    // Removing slot 2 deletes the favourite of 602. The grant of 601 is then withdrawn behind the
    // page's back.
    envia(*inicio, "remover", {}, {{"slot", "2"}});
    // Withdrawn by an administrator: shown until the next login, refused when opened.
    db().execute(db::Query("DELETE FROM MENU_ITENS WHERE ID_MENUOPCAO = (SELECT ID FROM MENU_OPCOES WHERE ID_DASHBOARD = 601)"));

    const std::string pagina = carregaPagina();
    // The reload reuses the same window and home page objects and closes only the extra tab and
    // the dialog, leaving two screens.
    EXPECT_EQ(tela("TMainForm"), janela);
    EXPECT_EQ(tela("TfmInicio"), inicio);
    EXPECT_EQ(session_->screens().size(), 2u) << "the old page's tab and dialog are closed";
    // 602 is gone because its row was deleted. 601 stays as read at login even though its grant is
    // gone, and clicking it is refused.
    EXPECT_EQ(slotsDe(pagina), esperados({"Vendas", "Compras"}));
    EXPECT_NE(pagina.find(">Vendas<"), std::string::npos);
    EXPECT_EQ(chamada("centro")["contador"], 0) << "the centre comes with every page";
    envia(*inicio, "slotClick", {}, {{"slot", "1"}});
    EXPECT_EQ(mensagens(), std::vector<std::string>{"growl erro: O seu acesso a essa dashboard foi removido"});

    // "Recarrega menu" reads the tree and the home page again.
    comandos = web::Commands();
    web::Context ctx(*session_, {db(), config_, module_}, comandos);
    // recarregaMenu has to replace exactly two pieces of HTML, first the menu and then the home
    // page, and both now leave 601 out.
    static_cast<nav::TMainForm*>(janela)->recarregaMenu(ctx);
    std::vector<std::string> substituidas;
    for (const nlohmann::json& c : comandos.list())
        if (c["cmd"] == "replace") substituidas.push_back(c["html"]);
    ASSERT_EQ(substituidas.size(), 2u);
    EXPECT_EQ(substituidas[0].find(">Vendas<"), std::string::npos);
    EXPECT_EQ(slotsDe(substituidas[1]), esperados({"Compras"}));
}

TEST_F(HomePage, TheFirstTenFavouritesFillTheSlots) {
    // IDs run from 99 down to 88 and dashboards cycle with k % 4. The lowest ID, 88 (k=12), is 601
    // Vendas, then 89 is 604 Consultas, and so on. The ten lowest IDs (k=12 down to 3) fill the
    // slots, and k=1 and 2 are left out.
    for (int k = 1; k <= 12; ++k) favorito(100 - k, 601 + k % 4);
    abre("fmInicio");
    EXPECT_EQ(slotsAbertos(),
              (std::vector<std::string>{"Vendas", "Consultas", "Compras", "Estoque", "Vendas", "Consultas", "Compras", "Estoque", "Vendas", "Consultas"}));
}

TEST_F(HomePage, AddAlterAndRemoveChangeTheRowAndTheSlotAndAlterKeepsTheSlot) {
    web::Screen& inicio = abre("fmInicio");
    envia(inicio, "slotClick", {}, {{"slot", "1"}});
    // An empty slot offers every granted dashboard option, 699 included, although it has no
    // dashboard row.
    EXPECT_EQ(oferecidos(), (std::vector<std::string>{"601", "602", "603", "604", "699"}));
    envia(*dialogo(), "escolhe", {}, {{"dashboard", "601"}});
    EXPECT_EQ(dialogo(), nullptr);
    escolhe(inicio, "slotClick", 2, "602");
    EXPECT_EQ(slots(chamada("slots")), esperados({"Vendas", "Estoque"}));
    const std::vector<std::string> antes = gravados();
    ASSERT_EQ(antes.size(), 2u);

    envia(inicio, "alterar", {}, {{"slot", "1"}});
    // Altering slot 1 leaves out its own dashboard 601 as well as 602 held by slot 2.
    EXPECT_EQ(oferecidos(), (std::vector<std::string>{"603", "604", "699"}));  // never one already a favourite
    envia(*dialogo(), "escolhe", {}, {{"dashboard", "604"}});
    EXPECT_EQ(slots(chamada("slots")), esperados({"Consultas", "Estoque"}));
    // "alterar" updates the existing row: the ID before the colon is kept, only the dashboard
    // changes, and the other row is untouched.
    EXPECT_EQ(gravados(), (std::vector<std::string>{antes[0].substr(0, antes[0].find(':')) + ":604", antes[1]}));
    abre("fmInicio");  // the next opening finds the changed favourite where it was
    EXPECT_EQ(slotsAbertos(), esperados({"Consultas", "Estoque"}));

    // Removing slot 2 leaves slot 1 in place; the one row left is the altered one.
    envia(inicio, "remover", {}, {{"slot", "2"}});
    EXPECT_EQ(slots(chamada("slots")), esperados({"Consultas"}));
    EXPECT_EQ(gravados().size(), 1u);
}

TEST_F(HomePage, AFailedWriteLeavesTheSlotAsItWas) {
    struct Caso {
        const char* nome;
        const char* operacao;   // the statement the database refuses
        const char* evento;
        int slot;
        const char* mensagem;
    };
    const std::vector<Caso> casos = {
        {"add", "INSERT", "slotClick", 2, "erro: Erro ao adicionar favorito"},
        {"alter", "UPDATE", "alterar", 1, "erro: Erro ao adicionar favorito"},
        {"remove", "DELETE", "remover", 1, "erro: Erro ao remover favorito"},
    };
    favorito(10, 601);
    // The function refuses any row it is attached to. Each case attaches it to one statement type,
    // so only that case's write fails.
    db().execute(db::Query("CREATE FUNCTION recusa() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'recusado'; END $$ LANGUAGE plpgsql"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The add case picks empty slot 2, while alter and remove act on slot 1, which holds 601.
        db().execute(db::Query(std::string("CREATE TRIGGER recusa BEFORE ") + caso.operacao + " ON FAVORITOS FOR EACH ROW EXECUTE FUNCTION recusa()"));
        web::Screen& inicio = abre("fmInicio");
        if (std::string(caso.evento) == "remover") {
            envia(inicio, caso.evento, {}, {{"slot", std::to_string(caso.slot)}});
        } else {
            escolhe(inicio, caso.evento, caso.slot, "602");
        }
        // Each failure is reported as a message; the slot and the stored row must stay as before.
        EXPECT_EQ(mensagens(), std::vector<std::string>{caso.mensagem});
        EXPECT_EQ(slots(chamada("slots")), esperados({"Vendas"}));
        EXPECT_EQ(gravados(), std::vector<std::string>{"10:601"});
        // The trigger is dropped at the end of each pass so the next case can create one with the
        // same name.
        db().execute(db::Query("DROP TRIGGER recusa ON FAVORITOS"));
    }
}

TEST_F(HomePage, AFavouriteWithdrawnWhileThePageIsOpenOpensNothing) {
    favorito(10, 601);
    web::Screen& inicio = abre("fmInicio");
    // Withdrawn after the page drew slot 1, the grant is still checked again when the slot is
    // clicked.
    db().execute(db::Query("DELETE FROM MENU_ITENS WHERE ID_MENUOPCAO = (SELECT ID FROM MENU_OPCOES WHERE ID_DASHBOARD = 601)"));
    envia(inicio, "slotClick", {}, {{"slot", "1"}});
    EXPECT_EQ(mensagens(), std::vector<std::string>{"growl erro: O seu acesso a essa dashboard foi removido"});
    EXPECT_TRUE(abas().empty());
}

TEST_F(HomePage, SearchOpensTheChosenOptionByIdAndOnlyActivatesAnOpenTab) {
    // The catalogue "Consultas" option, not the dashboard option of the same caption, which lives
    // in menu 1.
    const std::string catalogo = db().open(db::Query("SELECT ID FROM MENU_OPCOES WHERE NOME_OPCAO = 'Consultas' AND ID_MENU <> 1")).front()[0].str();
    web::Screen& inicio = abre("fmInicio");
    envia(inicio, "pesquisa", {}, {{"opcao", catalogo}});
    ASSERT_EQ(abas(), std::vector<std::string>{"Consultas"});
    // The open tab is found by the option ID that was searched, and it holds the catalogue screen.
    web::Screen* aberta = session_->findTab(std::stoll(catalogo));
    ASSERT_NE(aberta, nullptr);
    EXPECT_EQ(aberta->className(), "TfmCadastrarConsultas");

    // A second search for an option that is already open opens no tab and only activates the
    // existing one.
    envia(inicio, "pesquisa", {}, {{"opcao", catalogo}});
    EXPECT_TRUE(abas().empty());
    EXPECT_EQ(comandos.list().front()["cmd"], "activateTab");

    // An option the user does not hold is refused, whatever its caption.
    const std::string alheia = db().open(db::Query("SELECT ID FROM MENU_OPCOES WHERE NOME_OPCAO = 'Indicadores'")).front()[0].str();
    // Indicadores was never granted to 77, so searching its ID is refused with AccessDenied rather
    // than opening anything.
    EXPECT_THROW(envia(inicio, "pesquisa", {}, {{"opcao", alheia}}), web::AccessDenied);
}

TEST_F(HomePage, TheCentreSendsPagedListsThatAgreeWithTheCountAndMarksOnlyTheUsersOwnEntries) {
    db().execute(db::Query("INSERT INTO NOTIFICACAO (ID, DESCRICAO, ASSUNTO, TIPO, USER_DEST, ATIVO, NOME_EMAIL, SEGUNDA, TERCA, "
                           "QUARTA, QUINTA, SEXTA, SABADO, DOMINGO) VALUES (9001, 'Vendas', 'Resumo', 'Email', 1, 1, 'Painel', 1, 1, 1, 1, 1, 1, 1)"));
    const db::DateTime hora = *db::parseIsoDateTime("2026-03-02 08:00:00");
    for (int k = 0; k < 55; ++k)
        notifications::gravaLogNotificacao(db(), notifications::kSucesso, "aviso " + std::to_string(k), notifications::kTipoEmail, hora, hora, "77", 9001);
    notifications::gravaLogNotificacao(db(), notifications::kSucesso, "alheio", notifications::kTipoEmail, hora, hora, "88", 9001);
    // Looks up the log entry's ID by its message, which here is unique to each entry.
    const auto entrada = [this](const std::string& mensagem) {
        db::Query q("SELECT ID FROM NOTIFICACAO_LOG WHERE MENSAGEM = :M");
        q.text("M", mensagem);
        return db().open(q).front()["ID"].str();
    };

    web::Screen& inicio = abre("fmInicio");
    nlohmann::json centro = chamada("centro");
    EXPECT_EQ(centro["contador"], 55);
    EXPECT_EQ(centro["pendente"]["linhas"].size(), 50u);
    EXPECT_TRUE(centro["pendente"]["mais"]);
    EXPECT_TRUE(centro["lidas"]["linhas"].empty());
    envia(inicio, "maisNotificacoes", {}, {{"lista", "pendente"}, {"pagina", "1"}});
    EXPECT_EQ(chamada("pagina")["linhas"].size(), 5u);
    EXPECT_FALSE(chamada("pagina")["mais"]);

    struct Caso {
        const char* nome;
        std::string entrada;  // as the row's text gives it
        long long pendentes;  // after the click
    };
    const std::vector<Caso> casos = {
        {"the user's own entry", " " + entrada("aviso 3") + " ", 54},
        {"another user's entry", entrada("alheio"), 54},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        envia(inicio, "leNotificacao", {}, {{"entrada", caso.entrada}});
        centro = chamada("centro");
        EXPECT_EQ(centro["contador"], caso.pendentes);
        EXPECT_EQ(centro["lidas"]["linhas"].size(), 1u);
    }
    // Text that is not an entry ID is refused, and the count below shows only one row was ever
    // marked as read.
    EXPECT_THROW(envia(inicio, "leNotificacao", {}, {{"entrada", "1 OR 1=1"}}), web::UserError);
    EXPECT_EQ(db().open(db::Query("SELECT COUNT(*) FROM NOTIFICACAO_LOG WHERE STATUS_RECEBIDA = 1")).front()[0].asInt(), 1);
}

}  // namespace
}  // namespace vbi::test
