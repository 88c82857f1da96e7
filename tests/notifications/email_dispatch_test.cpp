// E-mail dispatch end to end: a real SMTP server on loopback, plain, with
// implicit TLS and with STARTTLS, and the outcome rows in NOTIFICACAO_LOG.
#include <gtest/gtest.h>

#include "notification_fixture.hpp"
#include "notifications/dispatcher.hpp"
#include "notifications/email_sender.hpp"
#include "smtp_fixture.hpp"

namespace vbi::notifications {
namespace {

// Runs Despachante::disparaNotificacao and enviaEmail against a test::SmtpServer on loopback, then
// checks what the server received and the rows written to NOTIFICACAO_LOG. SetUp creates an
// ESTOQUE table, three users and the sender parameters, while useServer writes a server's host and
// port into the mail keys, so it must come before dispatch. dispatch passes the TLS setting, a CA
// file path and whether to verify, and a clock fixed at kAgora, so the logged run and next-run
// times are predictable. base.log(id) gives one "status|type|user|message" text per log row.
const db::DateTime kAgora = *db::parseIsoDateTime("2026-03-02 09:15:00");

class EmailDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        base.exec("CREATE TABLE ESTOQUE (PRODUTO VARCHAR(50), QTD NUMERIC(10,2), EMAIL VARCHAR(100))");
        base.exec("INSERT INTO ESTOQUE VALUES ('Soja', 1500.5, 'ana@agro.com.br'), ('Milho', 20, 'bia@agro.com.br'), "
                  "('Café', 3, 'ana@agro.com.br')");
        for (const char* key : {"U1", "U2", "U3"})
            base.usuario(key, std::string("Usuário ") + key, std::string("user") + key + "@agro.com.br");
        base.parametro("EMAIL_NOTIFICACAO_EMAIL", "bi@agro.com.br");
        base.parametro("USER_NOTIFICACAO_EMAIL", "bi");
        base.parametro("SENHA_NOTIFICACAO_EMAIL", "s3nha");
    }

    void useServer(const test::SmtpServer& server) {
        base.parametro("SMTP_NOTIFICACAO_EMAIL", server.host());
        base.parametro("PORT_NOTIFICACAO_EMAIL", std::to_string(server.port()));
    }

    // A user-recipient notification for U1, U2 and U3 listing the stock.
    long long stockNotification(const std::string& sql = "SELECT PRODUTO, QTD FROM ESTOQUE ORDER BY PRODUTO") {
        // The query ID goes into the LOOP_ and FLOOP_ markers, so the body is built after consulta
        // exists; expectedBody uses the same ID and shows 1500.5 as "1500,5" and 20 as "20".
        const long long id = base.notificacao("Email");
        const long long consulta = base.consulta(sql);
        base.vincula(id, consulta);
        // A long subject with accented letters and an en dash, compared byte for byte at the
        // server, so it must come through header encoding unchanged.
        base.ajusta(id, "ASSUNTO", db::SqlValue::text("Estoque – posição de março das fazendas de Goiás, Mato Grosso do Sul e Paraná"));
        base.ajusta(id, "NOME_EMAIL", db::SqlValue::text("Painel Agrícola"));
        base.ajusta(id, "CORPO_MENSAGEM", db::SqlValue::text("<p>Posição às 9h:</p><LOOP_" + std::to_string(consulta) +
                                                              "><li>{PRODUTO}: {QTD}</li><FLOOP_" +
                                                              std::to_string(consulta) + ">"));
        for (const char* key : {"U1", "U2", "U3"}) base.destinatario(id, key);
        expectedBody = "<p>Posição às 9h:</p><LOOP_" + std::to_string(consulta) +
                       "><li>Café: 3</li><li>Milho: 20</li><li>Soja: 1500,5</li><FLOOP_" + std::to_string(consulta) + ">";
        return id;
    }

    void dispatch(long long id, SegurancaEmail seguranca) {
        ConfiguracaoNotificacoes configuracao;
        configuracao.email = seguranca;
        // The clock is a function returning kAgora, so DATA_EXECUCAO and PROXIMA_EXECUCAO do not
        // depend on when the test runs.
        Despachante(base.db(), configuracao, [] { return kAgora; }).disparaNotificacao(id);
    }

    std::vector<std::string> runTimes(long long id) {
        db::Query q("SELECT DATA_EXECUCAO, PROXIMA_EXECUCAO FROM NOTIFICACAO_LOG WHERE ID_NOTIFICACAO = :N ORDER BY ID");
        q.param("N", db::SqlValue::integer(id));
        std::vector<std::string> out;
        // One "DATA_EXECUCAO -> PROXIMA_EXECUCAO" text per log row, in the order of the rows' IDs.
        for (const db::Row r : base.db().open(q)) out.push_back(r["DATA_EXECUCAO"].str() + " -> " + r["PROXIMA_EXECUCAO"].str());
        return out;
    }

    test::NotificationDb base{"email_dispatch"};
    test::TestCertificate certificate{"127.0.0.1"};
    std::string expectedBody;
};

TEST_F(EmailDispatch, EveryLinkedUserGetsOneMessageOverImplicitTlsAndEachIsLogged) {
    test::SmtpServer server({.implicitTls = true, .user = "bi", .password = "s3nha"}, &certificate);
    useServer(server);
    const long long id = stockNotification();
    dispatch(id, {certificate.cert.string(), true});

    // messages(3) waits for three messages, which arrive in the order U1, U2, U3.
    const std::vector<nlohmann::json> messages = server.messages(3);
    ASSERT_EQ(messages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const std::string address = "userU" + std::to_string(i + 1) + "@agro.com.br";
        const nlohmann::json& m = messages[i];
        EXPECT_EQ(m["rcpt_tos"], nlohmann::json::array({address}));
        EXPECT_EQ(m["mail_from"], "bi@agro.com.br");
        EXPECT_EQ(m["from"], "Painel Agrícola <bi@agro.com.br>");
        EXPECT_EQ(m["to"], address);
        EXPECT_EQ(m["subject"], "Estoque – posição de março das fazendas de Goiás, Mato Grosso do Sul e Paraná");
        EXPECT_EQ(m["html_type"], "text/html");
        EXPECT_EQ(m["html_charset"], "utf-8");
        EXPECT_EQ(m["html"], expectedBody);
        EXPECT_TRUE(m["tls"]);
        EXPECT_EQ(m["login"], "bi");
    }
    EXPECT_EQ(base.log(id), (std::vector<std::string>{"SUCESSO|Email|U1|Email enviado com sucesso",
                                                      "SUCESSO|Email|U2|Email enviado com sucesso",
                                                      "SUCESSO|Email|U3|Email enviado com sucesso"}));
    // After a successful run the next run is one day after kAgora at the same time of day.
    EXPECT_EQ(runTimes(id)[0], "2026-03-02 09:15:00 -> 2026-03-03 09:15:00");
}

TEST_F(EmailDispatch, RefusedLoginLogsOneErrorAndServesNobodyElse) {
    test::SmtpServer server({.implicitTls = true, .user = "bi", .password = "outra"}, &certificate);
    useServer(server);
    const long long id = stockNotification();
    dispatch(id, {certificate.cert.string(), true});

    EXPECT_TRUE(server.messages(0, 0).empty());
    const std::vector<std::string> log = base.log(id);
    ASSERT_EQ(log.size(), 1u);
    // A refused login is logged once with an empty user field, and no message goes to U2 or U3.
    EXPECT_EQ(log[0].rfind("ERRO|Email||Erro na rotina de email:", 0), 0u) << log[0];
    // The next run is not moved a day ahead as on success; it holds the value spelled out here.
    EXPECT_EQ(runTimes(id)[0], "2026-03-02 09:15:00 -> 1899-12-30 00:00:00");
}

TEST_F(EmailDispatch, UntrustedCertificateIsRefusedUnlessVerificationIsTurnedOff) {
    test::SmtpServer server({.implicitTls = true, .user = "bi", .password = "s3nha"}, &certificate);
    useServer(server);
    const long long id = stockNotification();

    // With no CA file and verification on, the test certificate is refused and nothing is sent;
    // the same notification dispatched with verification off then reaches all three users.
    dispatch(id, {"", true});
    ASSERT_EQ(base.log(id).size(), 1u);
    EXPECT_EQ(base.log(id)[0].rfind("ERRO|Email||Erro na rotina de email:", 0), 0u) << base.log(id)[0];
    EXPECT_TRUE(server.messages(0, 0).empty());

    dispatch(id, {"", false});
    EXPECT_EQ(server.messages(3).size(), 3u);
}

TEST_F(EmailDispatch, Port587StaysPlainWithoutStarttlsAndUpgradesWhenOffered) {
    for (const bool offered : {false, true}) {
        // Each round uses a new random loopback address with a certificate issued for it, so the
        // host name matches and the two servers on port 587 do not clash.
        const std::string host = test::randomLoopbackAddress();
        const test::TestCertificate own(host);
        std::unique_ptr<test::SmtpServer> server;
        try {
            server = std::make_unique<test::SmtpServer>(
                test::SmtpServer::Options{.host = host, .port = 587, .starttls = offered, .user = "bi", .password = "s3nha"},
                &own);
        } catch (const std::exception& e) {
            // Binding port 587 can fail on the host running the tests; the test is then skipped
            // instead of failing.
            GTEST_SKIP() << "port 587 is not available here: " << e.what();
        }
        useServer(*server);
        const long long id = stockNotification();
        dispatch(id, {own.cert.string(), true});
        const std::vector<nlohmann::json> messages = server->messages(3);
        ASSERT_EQ(messages.size(), 3u) << "STARTTLS offered: " << offered << " " << testing::PrintToString(base.log(id));
        // tls is true only when STARTTLS was offered; without it the message still goes out in
        // plain text and the login still happens.
        EXPECT_EQ(messages[0]["tls"], offered);
        EXPECT_EQ(messages[0]["login"], "bi");
    }
}

TEST_F(EmailDispatch, OutcomesWithoutSending) {
    test::SmtpServer server({.implicitTls = true, .user = "bi", .password = "s3nha"}, &certificate);
    useServer(server);

    const long long semDestinatarios = base.notificacao("Email");
    // A notification with no recipients and no queries logs one error with an empty user field.
    dispatch(semDestinatarios, {certificate.cert.string(), true});
    EXPECT_EQ(base.log(semDestinatarios), std::vector<std::string>{"ERRO|Email||Lista de email vazia"});

    const long long semDados = stockNotification("SELECT PRODUTO, QTD FROM ESTOQUE WHERE 1 = 0");
    // A query with no rows logs success with the "no data" text once per user, and nothing is
    // sent.
    dispatch(semDados, {certificate.cert.string(), true});
    EXPECT_EQ(base.log(semDados), (std::vector<std::string>{"SUCESSO|Email|U1|Não há dados para envio",
                                                            "SUCESSO|Email|U2|Não há dados para envio",
                                                            "SUCESSO|Email|U3|Não há dados para envio"}));

    const long long enderecoSemTexto = base.notificacao("Email");
    base.ajusta(enderecoSemTexto, "USER_DEST", db::SqlValue::integer(0));
    const long long consulta = base.consulta("SELECT PRODUTO, EMAIL FROM ESTOQUE");
    base.vincula(enderecoSemTexto, consulta);
    // An address-mode body with only a LOOP opening marker and a row placeholder composes to
    // nothing, so, unlike the two cases above, nothing is sent and nothing is logged.
    base.ajusta(enderecoSemTexto, "CORPO_MENSAGEM", db::SqlValue::text("<LOOP_" + std::to_string(consulta) + ">{PRODUTO}"));
    dispatch(enderecoSemTexto, {certificate.cert.string(), true});
    EXPECT_TRUE(base.log(enderecoSemTexto).empty());
    EXPECT_TRUE(server.messages(0, 0).empty());
}

TEST_F(EmailDispatch, AddressModeSendsEachAddressItsOwnRows) {
    test::SmtpServer server({.implicitTls = true, .user = "bi", .password = "s3nha"}, &certificate);
    useServer(server);
    const long long id = base.notificacao("Email");
    base.ajusta(id, "USER_DEST", db::SqlValue::integer(0));
    const long long consulta = base.consulta("SELECT PRODUTO, EMAIL FROM ESTOQUE ORDER BY PRODUTO");
    base.vincula(id, consulta);
    const std::string q = std::to_string(consulta);
    // Each address gets its own first row, by PRODUTO: Café for Ana's address and Milho for Bia's;
    // one message per distinct address, two here.
    base.ajusta(id, "CORPO_MENSAGEM", db::SqlValue::text("Primeiro: {CONSULTA_" + q + "_PRODUTO}"));
    dispatch(id, {certificate.cert.string(), true});

    const std::vector<nlohmann::json> messages = server.messages(2);
    ASSERT_EQ(messages.size(), 2u);
    std::map<std::string, std::string> bodies;
    // Messages are keyed by "to" so the check does not depend on the order in which they arrived.
    for (const nlohmann::json& m : messages) bodies[m["to"]] = m["html"];
    EXPECT_EQ(bodies["ana@agro.com.br"], "Primeiro: Café");
    EXPECT_EQ(bodies["bia@agro.com.br"], "Primeiro: Milho");
    // Address-mode log rows leave the user field empty.
    EXPECT_EQ(base.log(id), (std::vector<std::string>{"SUCESSO|Email||Email enviado com sucesso",
                                                      "SUCESSO|Email||Email enviado com sucesso"}));
}

TEST_F(EmailDispatch, ErrorTextsLongerThanTheColumnAreCutToFit) {
    const long long id = base.notificacao("Email");
    base.ajusta(id, "USER_DEST", db::SqlValue::integer(0));
    // Casting 300 'x' to INTEGER fails while the recipient list is built, and PostgreSQL's message
    // quotes the input, which makes it longer than the column; the logged text is cut to exactly
    // 200 characters.
    base.vincula(id, base.consulta("SELECT CAST(repeat('x', 300) AS INTEGER) AS EMAIL"));
    dispatch(id, {});
    const std::vector<std::string> log = base.log(id);
    ASSERT_EQ(log.size(), 1u);
    const std::string mensagem = log[0].substr(std::string("ERRO|Email||").size());
    EXPECT_EQ(mensagem.rfind("Erro na rotina monta lista de emails: '", 0), 0u) << mensagem;
    EXPECT_EQ(mensagem.size(), 200u);
}

TEST_F(EmailDispatch, AMessageCanCarryAnAttachment) {
    test::SmtpServer server({.implicitTls = true, .user = "bi", .password = "s3nha"}, &certificate);
    useServer(server);
    // The "\r\n" in the subject reaches the server as two spaces, so "Bcc" stays subject text and
    // its address is not added as a recipient; the 5000-byte attachment is reported by name, type
    // and size.
    enviaEmail(base.db(), {certificate.cert.string(), true},
               {"Dashboard\r\nBcc: intruso@agro.com.br", "Painel", "ana@agro.com.br", "<p>Segue</p>", {{"Dashboard.pdf", "application/pdf", std::string(5000, '\x7f')}}});
    const std::vector<nlohmann::json> messages = server.messages(1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0]["attachments"], nlohmann::json::parse(R"([["Dashboard.pdf", "application/pdf", 5000]])"));
    EXPECT_EQ(messages[0]["html"], "<p>Segue</p>");
    // A line break in a header value cannot add a header of its own.
    EXPECT_EQ(messages[0]["subject"], "Dashboard  Bcc: intruso@agro.com.br");
    EXPECT_EQ(messages[0]["rcpt_tos"], nlohmann::json::array({"ana@agro.com.br"}));
}

}  // namespace
}  // namespace vbi::notifications
