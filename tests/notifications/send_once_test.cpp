// A message that left is never sent again: its intent row, written before it
// leaves, counts as a run in every server process, even while the database
// refuses the outcome row; the notification centre never shows the intent.
#include <gtest/gtest.h>

#include "notification_fixture.hpp"
#include "notifications/notification_centre.hpp"
#include "notifications/scheduler.hpp"
#include "smtp_fixture.hpp"

namespace vbi::notifications {
namespace {

TEST(SendOnce, AnOutcomeRefusedForATickNeitherResendsInAnotherProcessNorShowsUp) {
    test::NotificationDb base("send_once");
    test::TestCertificate certificate("127.0.0.1");
    test::SmtpServer mail({.implicitTls = true, .user = "bi", .password = "s3nha"}, &certificate);
    base.parametro("EMAIL_NOTIFICACAO_EMAIL", "bi@agro.com.br");
    base.parametro("SMTP_NOTIFICACAO_EMAIL", mail.host());
    base.parametro("PORT_NOTIFICACAO_EMAIL", std::to_string(mail.port()));
    base.parametro("USER_NOTIFICACAO_EMAIL", "bi");
    base.parametro("SENHA_NOTIFICACAO_EMAIL", "s3nha");
    base.usuario("U1", "Ana", "ana@agro.com.br");
    const long long id = base.notificacao("Email");
    const long long consulta = base.consulta("SELECT 'Soja' AS PRODUTO");
    base.vincula(id, consulta);
    base.destinatario(id, "U1");
    base.ajusta(id, "TIMER_DIARIO", db::SqlValue::integer(1));
    base.ajusta(id, "CORPO_MENSAGEM", db::SqlValue::text("Hoje: {CONSULTA_" + std::to_string(consulta) + "_PRODUTO}"));

    // The log refuses every SUCESSO row while FALHA_LOG says so.
    base.exec("CREATE TABLE FALHA_LOG (ATIVA INTEGER)");
    base.exec("INSERT INTO FALHA_LOG VALUES (1)");
    base.exec("CREATE FUNCTION RECUSA_SUCESSO() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
              "IF NEW.STATUS = 'SUCESSO' AND (SELECT ATIVA FROM FALHA_LOG) = 1 THEN "
              "RAISE EXCEPTION 'banco indisponível'; END IF; RETURN NEW; END $$");
    base.exec("CREATE TRIGGER RECUSA_SUCESSO BEFORE INSERT OR UPDATE ON NOTIFICACAO_LOG "
              "FOR EACH ROW EXECUTE FUNCTION RECUSA_SUCESSO()");

    // Two server processes, each with its own pool and scheduler.
    db::DateTime agora = *db::parseIsoDateTime("2026-03-02 09:00:00");
    ConfiguracaoNotificacoes configuracao;
    configuracao.email = {certificate.cert.string(), true};
    db::Database poolA(base.test().settings()), poolB(base.test().settings());
    Agendador a(poolA, configuracao, [&agora] { return agora; });
    Agendador b(poolB, configuracao, [&agora] { return agora; });
    const auto tick = [&agora](Agendador& processo) {
        processo.threadNotificacaoTimer();
        agora += std::chrono::minutes(1);
    };

    tick(a);
    ASSERT_EQ(mail.messages(1).size(), 1u);
    EXPECT_EQ(base.log(id), std::vector<std::string>{"ENVIANDO|Email|U1|Envio em andamento"});
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U1"), 0);
    EXPECT_TRUE(carregaNotificacoes(base.db(), "U1", false).empty());

    base.exec("UPDATE FALHA_LOG SET ATIVA = 0");
    tick(b);  // the notification already ran today
    tick(a);  // the first process writes the outcome it kept
    tick(b);
    EXPECT_EQ(mail.messages(0, 0).size(), 1u);
    EXPECT_EQ(base.log(id), std::vector<std::string>{"SUCESSO|Email|U1|Email enviado com sucesso"});
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U1"), 1);
    EXPECT_EQ(carregaNotificacoes(base.db(), "U1", false).size(), 1u);
}

}  // namespace
}  // namespace vbi::notifications
