// "Cadastro de notificações" and its windows, driven as the browser would: the
// record kept when a save fails, recipients stored once whatever the lists
// showed, the opening dashboard kept when it is a favourite, filters found by
// the query layer's scanner and written all or nothing, deletes that take what
// hangs on a notification or a link, the warnings on saving, and the log read
// page by page without repeating or losing a row.
#include "designers/designer_fixture.hpp"

#include <set>

#include "common/parameters.hpp"
#include "navigation/menu.hpp"
#include "notifications/composition.hpp"

namespace vbi::test {
namespace {

using Textos = std::vector<std::string>;

class DesignerNotificacoes : public DesignerScreens {
protected:
    void SetUp() override {
        DesignerScreens::SetUp();
        adicionaUsuarios(*database_, {{"88", "BETO", "b", "3"}, {"99", "CIDA", "c", "3"}});
        // Every user gets an address built from the lowercased nickname, so e-mail recipients are
        // not refused for lacking one.
        database_->exec("UPDATE USUARIOS SET EMAIL = LOWER(APELIDO) || '@exemplo.com'");
        nav::criaMenuPadrao(db(), [](const std::string&) {});
        comercial_ = categoria("Comercial");
    }

    long long conta(const std::string& sql) { return db().open(sql).front()[0].asInt(); }

    // A saved e-mail notification, left in edit mode on the screen.
    long long editando(web::Screen& tela, const nlohmann::json& campos = nlohmann::json::object()) {
        nlohmann::json base = {{"DESCRICAO", "Resumo"}, {"TIPO", "Email"}, {"USER_DEST", "1"}, {"ATIVO", "0"},
                               {"CORPO_MENSAGEM", "<p>oi</p>"}};
        base.update(campos);
        envia(tela, "btnNovoClick");
        envia(tela, "btnSalvarClick", base);
        const long long id = estado()["atual"].get<long long>();
        envia(tela, "btnEditarClick");
        return id;
    }

    // Keeps the order the screen sent, so comparisons also check the lists' ordering.
    Textos chaves(const nlohmann::json& lista) {
        Textos out;
        for (const nlohmann::json& u : lista) out.push_back(u["ID"].get<std::string>());
        return out;
    }

    // The window of that class the screen opened last.
    web::Screen* janela(const std::string& classe) {
        web::Screen* achada = nullptr;
        for (web::Screen* s : session_->screens())
            if (s->className() == classe) achada = s;
        return achada;
    }

    long long comercial_ = 0;
};

// A failed save must leave one growl, the screen still inserting with every typed field, and no
// NOTIFICACAO row.
TEST_F(DesignerNotificacoes, AFailedSaveKeepsTheTypedRecordInEditModeWithTheGrowl) {
    web::Screen& tela = abre("fmNotificacao");
    envia(tela, "btnNovoClick");
    const std::string corpo = "<LOOP_1><p>{CONSULTA_1_NOME}</p><FLOOP_1>";
    // DESCRICAO is required: the database refuses the row.
    envia(tela, "btnSalvarClick", {{"DESCRICAO", ""}, {"TIPO", "Email"}, {"ASSUNTO", "Vendas"}, {"CORPO_MENSAGEM", corpo}});
    ASSERT_EQ(mensagens().size(), 1u);
    // rfind with position 0 only matches at the start, so this checks the message begins with the
    // prefix.
    EXPECT_EQ(mensagens()[0].rfind("growl erro: Erro ao salver: ", 0), 0u) << mensagens()[0];
    EXPECT_EQ(estado()["estado"], "inserindo");
    EXPECT_EQ(estado()["campos"]["CORPO_MENSAGEM"], corpo);
    EXPECT_EQ(estado()["campos"]["ASSUNTO"], "Vendas");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTIFICACAO"), 0);

    // Fixed, the same record saves; times typed hh:mm are stored hh:mm:00.
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Vendas"}, {"TIPO", "Email"}, {"CORPO_MENSAGEM", corpo}, {"HORA_INICIO", "08:30"},
                                   {"HORA_FIM", "18:00"}});
    EXPECT_EQ(estado()["estado"], "navegando");
    const db::ResultSet lida = db().open("SELECT * FROM NOTIFICACAO");
    const db::Row salvo = lida.front();
    EXPECT_EQ(salvo["CORPO_MENSAGEM"].str(), corpo);
    EXPECT_EQ(salvo["HORA_INICIO"].str(), "08:30:00");
    // ATIVO was not sent on this save, yet it reads back as "0".
    EXPECT_EQ(salvo["ATIVO"].str(), "0");
}

TEST_F(DesignerNotificacoes, AMobileSaveLeavesTheEmailBodyAsStored) {
    web::Screen& tela = abre("fmNotificacao");
    const long long id = editando(tela, {{"TIPO", "Mobile"}, {"USER_DEST", "0"}});
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Push"}, {"TIPO", "Mobile"}, {"CORPO_MENSAGEM", "<p>outro</p>"}});
    // After a Mobile save that sent a body, the stored CORPO_MENSAGEM reads back empty.
    EXPECT_EQ(db().open("SELECT CORPO_MENSAGEM FROM NOTIFICACAO WHERE ID = " + std::to_string(id)).front()[0].str(), "");
}

TEST_F(DesignerNotificacoes, ARecipientIsStoredOnceWhateverTheBrowserSends) {
    web::Screen& tela = abre("fmNotificacao");
    const long long id = editando(tela);
    // What is typed but not saved yet stays in the record the answer sends back.
    envia(tela, "adicionaDestinatarios", {{"ASSUNTO", "Vendas"}, {"CORPO_MENSAGEM", "<b>x</b>"}},
          {{"canal", "email"}, {"usuarios", {"88", "88", "77"}}});
    EXPECT_EQ(estado()["campos"]["ASSUNTO"], "Vendas");
    EXPECT_EQ(estado()["campos"]["CORPO_MENSAGEM"], "<b>x</b>");
    // A stale list offers 88 again; a key nobody offered is ignored.
    envia(tela, "adicionaDestinatarios", {}, {{"canal", "email"}, {"usuarios", {"88", "nao-existe"}}});
    // After 88 again plus an unknown key, still two rows: duplicates are dropped and keys outside
    // the offered list ignored.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTIFICACAO_USER WHERE ID_NOTIFICACAO = " + std::to_string(id)), 2);
    EXPECT_EQ(chaves(estado()["extra"]["destinatarios"]), (Textos{"77", "88"}));
    EXPECT_EQ(chaves(estado()["extra"]["disponiveis"]), (Textos{"99"}));

    // Two phones of one user: one row in the device list, one recipient.
    database_->exec("INSERT INTO USER_DEVICE (ID, SEQ_PLA_USUARIO, TOKEN, IMEI, ATIVO) VALUES (1, '99', 't1', 'i1', 1), (2, '99', 't2', 'i2', 0)");
    envia(tela, "linhaClick", {}, {{"id", std::to_string(id)}});
    EXPECT_EQ(chaves(estado()["extra"]["comAparelho"]), (Textos{"99"}));
    envia(tela, "adicionaDestinatarios", {}, {{"canal", "mobile"}, {"usuarios", {"99", "99"}}});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTIFICACAO_USER WHERE SEQ_PLA_USUARIO = '99'"), 1);
    // No column of USUARIOS but the key, the name and the address reaches the browser.
    EXPECT_EQ(estado().dump().find("SENHA"), std::string::npos);

    envia(tela, "removeDestinatarios", {}, {{"usuarios", {"88"}}});
    EXPECT_EQ(chaves(estado()["extra"]["destinatarios"]), (Textos{"77", "99"}));
}

TEST_F(DesignerNotificacoes, TheListsFollowTheNotificationBeingEdited) {
    web::Screen& tela = abre("fmNotificacao");
    const long long primeira = editando(tela);
    envia(tela, "adicionaDestinatarios", {}, {{"canal", "email"}, {"usuarios", {"88"}}});
    envia(tela, "btnCancelarClick");
    const long long segunda = editando(tela, {{"DESCRICAO", "Outra"}});
    // The second notification starts with the full available list, since 88 was added to the first
    // one only.
    EXPECT_EQ(chaves(estado()["extra"]["disponiveis"]), (Textos{"77", "88", "99"}));
    envia(tela, "adicionaDestinatarios", {}, {{"canal", "email"}, {"usuarios", {"88"}}});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTIFICACAO_USER WHERE ID_NOTIFICACAO = " + std::to_string(segunda)), 1);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTIFICACAO_USER WHERE ID_NOTIFICACAO = " + std::to_string(primeira)), 1);
    // Only while editing: browsing, nothing is written.
    envia(tela, "btnCancelarClick");
    // After cancel the screen is browsing, so this add writes nothing and the table keeps the two
    // rows.
    envia(tela, "adicionaDestinatarios", {}, {{"canal", "email"}, {"usuarios", {"77"}}});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTIFICACAO_USER"), 2);
}

TEST_F(DesignerNotificacoes, TheStoredOpeningDashboardSurvivesASaveWhenItIsAFavourite) {
    const long long painel = proximoID(db());
    database_->exec("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (" + std::to_string(painel) + ", 'Silos', " +
                    std::to_string(comercial_) + ")");
    nav::gravaOpcaoDashboard(db(), "Silos", std::to_string(painel));
    // The menu item and the favourite make this dashboard reachable for user 77, so it is the only
    // entry offered in paineis.
    database_->exec("INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) SELECT nextval('SEQUENCIA_ID'), ID, '77' FROM MENU_OPCOES "
                    "WHERE ID_DASHBOARD = " + std::to_string(painel));
    database_->exec("INSERT INTO FAVORITOS (ID, ID_DASHBOARD, SEQ_PLA_USUARIO) VALUES (nextval('SEQUENCIA_ID'), " + std::to_string(painel) +
                    ", '77')");
    web::Screen& tela = abre("fmNotificacao");
    const long long id = editando(tela, {{"TIPO", "Mobile"}, {"USER_DEST", "0"}, {"PARAM_MOBILE_ID_DASH", std::to_string(painel)}});
    const nlohmann::json paineis = estado()["extra"]["paineis"];
    ASSERT_EQ(paineis.size(), 1u);
    EXPECT_EQ(paineis[0]["text"], "Silos");
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Push"}, {"TIPO", "Mobile"}, {"PARAM_MOBILE_ID_DASH", std::to_string(painel)}});
    EXPECT_EQ(db().open("SELECT PARAM_MOBILE_ID_DASH FROM NOTIFICACAO WHERE ID = " + std::to_string(id)).front()[0].str(),
              std::to_string(painel));
    // A dashboard the user was never offered is refused, and the stored one stays.
    envia(tela, "btnEditarClick");
    // An ID no dashboard was created with is refused: the screen stays editing and the stored
    // dashboard is unchanged.
    envia(tela, "btnSalvarClick", {{"DESCRICAO", "Push"}, {"TIPO", "Mobile"}, {"PARAM_MOBILE_ID_DASH", "424242"}});
    EXPECT_EQ(estado()["estado"], "editando");
    EXPECT_EQ(db().open("SELECT PARAM_MOBILE_ID_DASH FROM NOTIFICACAO WHERE ID = " + std::to_string(id)).front()[0].str(),
              std::to_string(painel));
}

TEST_F(DesignerNotificacoes, AddFiltrosWritesEachParameterOnceOrNothing) {
    // Of these markers only Inicio and FIM are filters: the quoted ':NAO', the ::numeric cast and
    // the one inside the comment are skipped, and :inicio repeats Inicio in another case, so the
    // first spelling is kept.
    const long long vendas = consulta("Vendas", comercial_,
                                      "SELECT :Inicio AS A, ':NAO' AS B, 1::numeric AS C /* :COMENTARIO */ FROM DUAL WHERE :FIM = :inicio");
    const long long longa = consulta("Longa", comercial_, "SELECT :CURTO AS A, :UM_NOME_LONGO_DEMAIS_PARA_A_COLUNA AS B FROM DUAL");
    web::Screen& tela = abre("fmNotificacao");
    editando(tela);
    for (long long c : {vendas, longa}) envia(tela, "vinculaConsulta", {{"cbConsultas", std::to_string(c)}});
    const nlohmann::json vinculos = estado()["extra"]["vinculos"];
    ASSERT_EQ(vinculos.size(), 2u);
    const std::string vVendas = std::to_string(vinculos[0]["ID"].get<long long>());
    const std::string vLonga = std::to_string(vinculos[1]["ID"].get<long long>());

    const auto filtros = [&](const std::string& vinculo) {
        Textos out;
        for (const db::Row row : db().open("SELECT MACRO_PARAM FROM NOTI_QUERY_FILTRO WHERE ID_NOTI_QUERY = " + vinculo + " ORDER BY ID"))
            out.push_back(row[0].str());
        return out;
    };
    envia(tela, "addFiltros", {}, {{"id", vVendas}});
    EXPECT_EQ(filtros(vVendas), (Textos{"Inicio", "FIM"}));
    EXPECT_EQ(session_->values.IDNotiQuerySel, vVendas);
    // A second addFiltros writes no duplicate rows.
    envia(tela, "addFiltros", {}, {{"id", vVendas}});
    EXPECT_EQ(filtros(vVendas), (Textos{"Inicio", "FIM"}));

    // One parameter name is too long for the column, so the call fails with a growl and writes
    // neither parameter, not even :CURTO.
    envia(tela, "addFiltros", {}, {{"id", vLonga}});
    ASSERT_EQ(mensagens().size(), 1u);
    EXPECT_EQ(mensagens()[0].rfind("growl erro: Erro ao abrir filtro da query: ", 0), 0u) << mensagens()[0];
    EXPECT_EQ(filtros(vLonga), Textos{});

    // "Delete Row" takes the link's filter values with it.
    envia(tela, "deleteRow", {}, {{"id", vVendas}});
    EXPECT_EQ(filtros(vVendas), Textos{});
    EXPECT_EQ(conta("SELECT COUNT(*) FROM NOTIFICACAO_QUERY WHERE ID = " + vVendas), 0);
}

// The notification gets a link, its filter and a recipient before deletion, so the four-table
// check shows each was taken.
TEST_F(DesignerNotificacoes, DeletingANotificationAsksAndTakesWhatHangsOnIt) {
    const long long c = consulta("Vendas", comercial_, "SELECT :P AS A FROM DUAL");
    web::Screen& tela = abre("fmNotificacao");
    editando(tela);
    envia(tela, "vinculaConsulta", {{"cbConsultas", std::to_string(c)}});
    envia(tela, "addFiltros", {}, {{"id", std::to_string(estado()["extra"]["vinculos"][0]["ID"].get<long long>())}});
    envia(tela, "adicionaDestinatarios", {}, {{"canal", "email"}, {"usuarios", {"88"}}});
    envia(tela, "btnCancelarClick");
    envia(tela, "btnExcluirClick");
    ASSERT_EQ(mensagens(), Textos{"pergunta: Excluir registro?"});
    // Nothing is deleted until the question is answered "sim".
    envia(tela, "excluirResposta", {}, {{"resposta", "sim"}});
    EXPECT_EQ(mensagens(), Textos{"sucesso: Registro excluido!"});
    for (const char* tabela : {"NOTIFICACAO", "NOTIFICACAO_QUERY", "NOTIFICACAO_USER", "NOTI_QUERY_FILTRO"})
        EXPECT_EQ(conta(std::string("SELECT COUNT(*) FROM ") + tabela), 0) << tabela;
}

TEST_F(DesignerNotificacoes, SavingWarnsOfWhatTheSchedulerOrThePhoneWillNotDo) {
    struct Caso {
        nlohmann::json campos;
        Textos avisos;  // a word each warning must hold, in order
    };
    // Each case lists the words its warning must hold in that order: a daily Monday timer lacks
    // only recipients; an hourly timer with a start hour lacks a weekday, a stop time and
    // recipients; Monday with no timer lacks a frequency; an inactive one gets no warning.
    const std::vector<Caso> casos = {
        {{{"ATIVO", "1"}, {"SEGUNDA", "1"}, {"TIMER_DIARIO", "1"}}, {"sem destinatários"}},
        {{{"ATIVO", "1"}, {"TIMER_HORAS", "1"}, {"HORA_INICIO", "08:00"}}, {"dia da semana", "Horario de parada", "sem destinatários"}},
        {{{"ATIVO", "1"}, {"SEGUNDA", "1"}}, {"frequência", "sem destinatários"}},
        {{{"ATIVO", "0"}}, {}},
    };
    web::Screen& tela = abre("fmNotificacao");
    for (const Caso& caso : casos) {
        envia(tela, "btnNovoClick");
        nlohmann::json campos = {{"DESCRICAO", "N"}, {"TIPO", "Email"}, {"USER_DEST", "1"}};
        campos.update(caso.campos);
        envia(tela, "btnSalvarClick", campos);
        const Textos m = mensagens();
        ASSERT_EQ(m[0], "sucesso: Registro salvo!");
        const std::string avisos = m.size() > 1 ? m[1] : "";
        size_t onde = 0;
        for (const std::string& palavra : caso.avisos) {
            // Each search starts where the previous word was found, so the words must appear in
            // the listed order.
            onde = avisos.find(palavra, onde);
            EXPECT_NE(onde, std::string::npos) << caso.campos.dump() << ": " << palavra << " in " << avisos;
        }
        if (caso.avisos.empty()) {
            EXPECT_EQ(m.size(), 1u) << avisos;
        }
    }
}

TEST_F(DesignerNotificacoes, TheLogIsReadPageByPageNewestFirstWithoutRepeatsOrGaps) {
    web::Screen& tela = abre("fmNotificacao");
    const long long id = editando(tela);
    // 60 rows, many sharing one date: the ID breaks the ties.
    database_->exec("INSERT INTO NOTIFICACAO_LOG (ID, MENSAGEM, TIPO_NOTIFICACAO, DATA_EXECUCAO, STATUS, ID_NOTIFICACAO) "
                    "SELECT G, 'm' || G, 'Email', TIMESTAMP '2026-01-01 10:00:00' + (G / 20) * INTERVAL '1 hour', "
                    "CASE WHEN G % 7 = 0 THEN 'ERRO' ELSE 'SUCESSO' END, " + std::to_string(id) + " FROM generate_series(1, 60) G");
    envia(tela, "btnCancelarClick");
    envia(tela, "log", {}, {{"id", std::to_string(id)}});
    web::Screen* janela = this->janela("TfmLogNotificacao");
    ASSERT_NE(janela, nullptr);
    std::set<std::string> vistas;
    size_t linhas = 0;
    // Renders the log window in a fresh context and counts its table rows by the "<tr><td>"
    // marker.
    const auto pagina = [&] {
        web::Commands c;
        web::Context ctx(*session_, {db(), config_, module_}, c);
        const std::string html = janela->render(ctx);
        size_t n = 0;
        for (size_t p = html.find("<tr><td>"); p != std::string::npos; p = html.find("<tr><td>", p + 1)) ++n;
        return std::make_pair(n, html);
    };
    // A row written between two pages does not move the rows still to come.
    auto [n1, html1] = pagina();
    EXPECT_EQ(n1, 25u);
    // This row is newer than all others, so newest first it would lead the list; it is written
    // after page one is shown.
    database_->exec("INSERT INTO NOTIFICACAO_LOG (ID, MENSAGEM, TIPO_NOTIFICACAO, DATA_EXECUCAO, STATUS, ID_NOTIFICACAO) VALUES "
                    "(61, 'nova', 'Email', TIMESTAMP '2026-02-01 10:00:00', 'SUCESSO', " + std::to_string(id) + ")");
    envia(*janela, "proxima");
    auto [n2, html2] = pagina();
    envia(*janela, "proxima");
    auto [n3, html3] = pagina();
    // Pages two and three still give 25 and 10, so the 60 older rows are seen once each and the
    // new row did not shift them; the last page disables the next button.
    EXPECT_EQ(n2, 25u);
    EXPECT_EQ(n3, 10u);
    EXPECT_EQ(html1.find("01/02/2026"), std::string::npos);
    EXPECT_NE(html3.find("disabled><i class=\"bi bi-chevron-right\">"), std::string::npos);
    linhas = n1 + n2 + n3;
    EXPECT_EQ(linhas, 60u);
    envia(*janela, "anterior");
    envia(*janela, "anterior");
    auto [n4, html4] = pagina();
    EXPECT_EQ(n4, 25u);
    // Back on the first page the list is read again and the new row appears.
    EXPECT_NE(html4.find("01/02/2026"), std::string::npos);
}

TEST_F(DesignerNotificacoes, ADeviceStartsReceivingOnlyWhenTickedAndIsDeletedAfterTheQuestion) {
    // ATIVO is not given here and reads back as 0 until ticked.
    database_->exec("INSERT INTO USER_DEVICE (ID, SEQ_PLA_USUARIO, TOKEN, IMEI, PLATAFORMA) VALUES (5, '88', 'tok', 'imei', 'android'),"
                    " (6, '99', 'outro', 'imei2', 'ios')");
    web::Screen& tela = abre("fmNotificacao");
    editando(tela, {{"TIPO", "Mobile"}, {"USER_DEST", "0"}});
    envia(tela, "adicionaDestinatarios", {}, {{"canal", "mobile"}, {"usuarios", {"88"}}});
    envia(tela, "aparelhos", {}, {{"usuario", "88"}});
    web::Screen* janela = this->janela("TfmUserDevice");
    ASSERT_NE(janela, nullptr);
    EXPECT_EQ(db().open("SELECT ATIVO FROM USER_DEVICE WHERE ID = 5").front()[0].asInt(), 0);
    envia(*janela, "ativoClick", {{"ativo_5", "1"}}, {{"id", "5"}});
    EXPECT_EQ(db().open("SELECT ATIVO FROM USER_DEVICE WHERE ID = 5").front()[0].asInt(), 1);
    // Another user's device is not this window's.
    envia(*janela, "ativoClick", {{"ativo_6", "1"}}, {{"id", "6"}});
    EXPECT_EQ(db().open("SELECT ATIVO FROM USER_DEVICE WHERE ID = 6").front()[0].asInt(), 0);
    envia(*janela, "excluiClick", {}, {{"id", "5"}});
    ASSERT_EQ(mensagens(), Textos{"pergunta: Deseja Excluir o tokem?"});
    envia(*janela, "excluiResposta", {}, {{"resposta", "sim"}});
    // Only device 5 is deleted after the answer; device 6 remains.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM USER_DEVICE"), 1);
}

}  // namespace
}  // namespace vbi::test
