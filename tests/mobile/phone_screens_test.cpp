// The phone screens driven as the phone's browser would: the home opening the
// start URL's dashboard only when the user holds its option, the dashboard
// stacked in the phone's order without the desktop's extras, the bell and back,
// and a notification read from the list dropping the counter at once.
#include <gtest/gtest.h>

#include "dashboard/dashboard_view.hpp"
#include "dashboard/dashboard_view_fixture.hpp"
#include "mobile/inicio_mobile.hpp"
#include "mobile/notificacao_mobile.hpp"
#include "server/main_module.hpp"
#include "web/errors.hpp"

namespace vbi {
namespace {

// Fixture for the phone screens. It builds its own database, session, config and module and drives
// the screens through events, without the designer fixture.
class PhoneScreens : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = std::make_unique<test::TestDatabase>("phone_screens");
        test::preparaDashboards(*database_);
        // Notification 900 is the parent of the log rows. STATUS_RECEBIDA 0 marks an entry as
        // pending.
        db().execute(db::Query("INSERT INTO NOTIFICACAO (ID, DESCRICAO, ASSUNTO, TIPO, USER_DEST, ATIVO) "
                               "VALUES (900, 'Vendas do dia', 'Vendas', 'Mobile', 1, 1)"));
        // Two pending entries of Ana's and one of Rui's.
        db().execute(db::Query("INSERT INTO NOTIFICACAO_LOG (ID, MENSAGEM, TIPO_NOTIFICACAO, DATA_EXECUCAO, STATUS, ID_NOTIFICACAO, "
                               "SEQ_PLA_USUARIO, STATUS_RECEBIDA) VALUES (901, 'Primeira', 'Mobile', now(), 'SUCESSO', 900, '77', 0), "
                               "(902, 'Segunda', 'Mobile', now(), 'SUCESSO', 900, '77', 0), (903, 'Do Rui', 'Mobile', now(), 'SUCESSO', 900, '88', 0)"));
        session_ = std::make_unique<web::Session>("sessao", "cookie", "csrf", web::ClientInfo{"127.0.0.1", "teste"});
        session_->values.UsuarioLogado = test::kAna;
        // The phone flag in the client's platform is what makes the screens take their phone form.
        session_->values.PlataformaCliente.celular = true;
    }

    db::Database& db() { return database_->db(); }
    // The command list is reset on each call, so the helpers below see only what the last action
    // sent.
    web::Context ctx() {
        comandos = web::Commands();
        return web::Context(*session_, {db(), config_, module_}, comandos);
    }
    // The phone's page as it is delivered, with the start URL's dashboard ID.
    TfmInicioMobile& inicio(const std::string& idDashboardURL = "") {
        auto c = ctx();
        // The home is set as the session's page, and the HTML it delivers is kept in pagina_.
        auto& tela = dynamic_cast<TfmInicioMobile&>(c.setPage(std::make_unique<TfmInicioMobile>(idDashboardURL), "TfmInicioMobile"));
        pagina_ = c.html(tela);
        return tela;
    }
    // Phone events carry parameters only, with no form values.
    void envia(web::Screen& tela, const std::string& evento, const nlohmann::json& params = nlohmann::json::object()) {
        auto c = ctx();
        web::Event e;
        e.name = evento;
        e.params = params;
        tela.handle(c, e);
    }
    // Collects the session's open screens whose class name matches, in session order.
    std::vector<web::Screen*> abertas(const std::string& classe) const {
        std::vector<web::Screen*> out;
        for (web::Screen* s : session_->screens())
            if (s->className() == classe) out.push_back(s);
        return out;
    }
    std::vector<std::string> alertas() const {
        std::vector<std::string> out;
        for (const nlohmann::json& c : comandos.list())
            if (c["cmd"] == "alert") out.push_back(c["text"]);
        return out;
    }
    // The HTML last sent into the page (a screen placed in the content area, a list read again).
    std::string enviado() const {
        std::string html;
        for (const nlohmann::json& c : comandos.list())
            if (c["cmd"] == "replace") html = c["html"];
        return html;
    }
    // The counter the bell was last given, as the badge statement writes it.
    std::string contador() const {
        std::string ultimo;
        for (const nlohmann::json& c : comandos.list()) {
            if (c["cmd"] != "script") continue;
            const std::string code = c["code"];
            const size_t p = code.find(".setBadgeText('");
            // ".setBadgeText('" is 15 characters long, so p + 15 is the counter's first character.
            // It is read up to the next quote: "b.setBadgeText('2')" gives "2". A later statement
            // overwrites an earlier one.
            if (p != std::string::npos) ultimo = code.substr(p + 15, code.find("'", p + 15) - p - 15);
        }
        return ultimo;
    }

    std::unique_ptr<test::TestDatabase> database_;
    ServerConfig config_;
    MainModule module_;
    std::unique_ptr<web::Session> session_;
    // Holds only the commands of the last action, since ctx() clears it.
    web::Commands comandos;
    std::string pagina_;
};

TEST_F(PhoneScreens, TheStartUrlOpensOnlyAGrantedDashboardNamedByDigits) {
    struct Caso {
        std::string usuario;
        std::string id;
        bool abre;
    };
    // Ana holds the option for dashboard 500. Ids that are not made only of digits are refused
    // like a missing dashboard or a missing option, all with the same alert.
    for (const Caso& caso : std::vector<Caso>{{test::kAna, "500", true},
                                              {"88", "500", false},            // Rui holds no option for it
                                              {test::kAna, "abc", false},
                                              {test::kAna, "500 OR 1=1", false},
                                              {test::kAna, "999", false}}) {   // no such dashboard
        // The user is switched before each case, so the grant check runs for that user.
        session_->values.UsuarioLogado = caso.usuario;
        inicio(caso.id);
        const std::vector<web::Screen*> dashboards = abertas("TfmDashboardMobile");
        ASSERT_EQ(dashboards.size(), caso.abre ? 1u : 0u) << caso.id;
        if (caso.abre) {
            // The grant is the dashboard's own option, 700, rather than the home's.
            EXPECT_EQ(dashboards.front()->grantOption(), 700) << "the dashboard carries its own option's grant";
            EXPECT_EQ(session_->values.IDDashboardMobileSel, "500");
            EXPECT_NE(enviado().find("data-titulo>Vendas</span>"), std::string::npos) << "titled with its DESCRICAO";
            EXPECT_TRUE(alertas().empty());
        } else {
            EXPECT_EQ(alertas(), std::vector<std::string>{"O seu acesso a essa dashboard foi removido"}) << caso.id;
        }
        // The page hides its tree only when the start URL opened a dashboard.
        EXPECT_EQ(pagina_.find("data-arvore hidden") != std::string::npos, caso.abre) << caso.id;
    }
}

TEST_F(PhoneScreens, TheDashboardStacksByKindThenDescriptionWithoutTheDesktopsExtras) {
    TfmInicioMobile& home = inicio();
    // Choosing option 700 in the menu opens the dashboard of that option.
    envia(home, "opcao", {{"opcao", "700"}});
    // The screen's class name is "TfmDashboardMobile", but it is driven through the dashboard
    // type.
    auto& tela = dynamic_cast<dashboard::TfmDashboard&>(*abertas("TfmDashboardMobile").at(0));
    std::vector<std::string> titulos;
    for (const auto& w : tela.host().widgets()) titulos.push_back(w->titulo);
    // Cards by description, the real-time card after them, then the table; the deleted indicator is skipped.
    EXPECT_EQ(titulos, (std::vector<std::string>{"Clientes", "Total vendido", "Região digitada", "Vendas por região"}));
    // Two queries are run, one per catalogue query, however many widgets share them.
    EXPECT_EQ(tela.host().queries().size(), 2u) << "one query per catalogue query";

    const std::string html = enviado();
    // None of the desktop's buttons, bands, fixed width or context menu reach the phone's HTML.
    for (const char* fora : {"Limpar filtros", "Atualizar", "Compartilhar", "-faixa\"", "-salvos\"", "width:1020px", "contextmenu"})
        EXPECT_EQ(html.find(fora), std::string::npos) << fora;
    for (const char* dentro : {"vbi-dash-celular", "Salva filtro", ">Filtros<", "{\"intervalo\":0}"})
        EXPECT_NE(html.find(dentro), std::string::npos) << dentro;
    // Each of these desktop events is refused with a UserError on the phone.
    for (const char* evento : {"limparFiltros", "atualizar", "timer", "compartilhar", "exportar", "filtroSalvo"})
        EXPECT_THROW(envia(tela, evento), web::UserError) << evento;
    // "Salva filtro" opens the save-filter window, which carries the dashboard's grant.
    envia(tela, "salvaFiltro");
    ASSERT_EQ(abertas("TfmFiltroUsuario").size(), 1u);
    EXPECT_EQ(abertas("TfmFiltroUsuario").front()->grantOption(), 700);
    // The save-filter window is told which dashboard through the session, before it opens.
    EXPECT_EQ(session_->values.IDDashboardFiltro, test::kDashVendas);
}

TEST_F(PhoneScreens, BellAndBackFreeWhatTheyReplaceAndKeepTheCounterCurrent) {
    TfmInicioMobile& home = inicio();
    // Ana's two pending entries. Rui's entry is not counted.
    EXPECT_EQ(contador(), "2");
    envia(home, "opcao", {{"opcao", "700"}});
    ASSERT_EQ(abertas("TfmDashboardMobile").size(), 1u);
    // The bell replaces the dashboard, and the dashboard screen leaves the session.
    envia(home, "sino");
    EXPECT_TRUE(abertas("TfmDashboardMobile").empty()) << "the bell frees the dashboard";
    ASSERT_EQ(abertas("TfmNotificacaoMobile").size(), 1u);
    const std::string lista = abertas("TfmNotificacaoMobile").front()->id();
    // A second tap keeps the same list screen, whose id is unchanged, and the counter stays at 2.
    envia(home, "sino");
    ASSERT_EQ(abertas("TfmNotificacaoMobile").size(), 1u);
    EXPECT_EQ(abertas("TfmNotificacaoMobile").front()->id(), lista) << "a second tap leaves the list as it is";
    EXPECT_EQ(contador(), "2");
    // "voltar" frees the list screen too.
    envia(home, "voltar");
    EXPECT_TRUE(abertas("TfmNotificacaoMobile").empty());
    // An option the menu never offered is denied outright, not given an alert.
    EXPECT_THROW(envia(home, "opcao", {{"opcao", "999"}}), web::AccessDenied) << "an option the menu did not offer";
}

TEST_F(PhoneScreens, ReadingAPendingEntryMovesItAndDropsTheCounterAtOnce) {
    TfmInicioMobile& home = inicio();
    envia(home, "sino");
    web::Screen& lista = *abertas("TfmNotificacaoMobile").at(0);
    // Builds the HTML a list cell carries, with the entry id after "ID:" and two blanks.
    const auto cell = [](const std::string& id) {
        return "<span style=\"float: left\"><p style=\"color: #adb3b8;\">14/12/2026&nbsp;&nbsp;&nbsp; ID:  " + id + "</p><p>x</p></span>";
    };
    // Marking entry 901 as read drops the counter at once to 1.
    envia(lista, "gridClick", {{"cellValue", cell("901")}});
    EXPECT_EQ(contador(), "1");
    // Rui's entry is not Ana's to mark.
    envia(lista, "gridClick", {{"cellValue", cell("903")}});
    // The counter stays at 1 and entry 903 stays pending: an entry of another user is not marked.
    EXPECT_EQ(contador(), "1");
    EXPECT_EQ(db().open("SELECT STATUS_RECEBIDA FROM NOTIFICACAO_LOG WHERE ID = 903").front()[0].asInt(), 0);
    // The list sent again still shows Ana's other pending entry.
    EXPECT_NE(enviado().find("Segunda"), std::string::npos);
    // A cell with no marker, with text after the id, or with an empty id raises a UserError.
    for (const std::string& forjada : {std::string("<p>sem id</p>"), cell("901 OR 1=1"), cell("")})
        EXPECT_THROW(envia(lista, "gridClick", {{"cellValue", forjada}}), web::UserError) << forjada;
}

TEST(EntradaDaCelula, TakesTheIdAfterTheFirstMarkerWithoutBlanks) {
    // Only the first "ID:" counts, and blanks inside the number are dropped: "1 234" gives "1234".
    EXPECT_EQ(entradaDaCelula("<p>01/02/2026 ID:  1 234</p><p>ID: 9</p>"), "1234");
    EXPECT_EQ(entradaDaCelula("<p>sem marcador</p>"), "");
    // When what follows the marker is not just a number, the result is empty.
    EXPECT_EQ(entradaDaCelula("ID: 12 sem fim"), "");
}

}  // namespace
}  // namespace vbi
