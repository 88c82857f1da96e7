// Past 99,999: the one sequence that gives every table its IDs keeps counting,
// and logins, a notification and its outcome are still recorded, each once.
#include <gtest/gtest.h>

#include "notification_fixture.hpp"
#include "notifications/scheduler.hpp"
#include "smtp_fixture.hpp"
#include "support/browser.hpp"
#include "support/server_process.hpp"

namespace vbi::notifications {
namespace {

using namespace std::chrono;

// Reads the first column of the first row as an integer, so it suits aggregate queries such as
// COUNT and MAX, which return exactly one row.
long long valor(test::NotificationDb& base, const std::string& sql) { return base.db().open(sql).front()[0].asInt(); }

TEST(IdsPastFiveDigits, LoginsANotificationAndItsOutcomeAreRecordedOnce) {
    test::NotificationDb base("ids_longos");
    base.exec("INSERT INTO USUARIOS (SEQ_PLA_USUARIO, NOME_USUARIO, APELIDO, SENHA_USUARIO, NIVEL_ACESSO, EMAIL) "
              "VALUES ('1', 'Ana', 'ANA', 'ana123', '9', 'ana@agro.com.br')");
    // After setval to 99990 the next nextval returns 99991, so a handful of IDs drawn from the
    // shared sequence already crosses into six digits.
    base.exec("SELECT setval('SEQUENCIA_ID', 99990)");

    const db::ConnectionSettings s = base.test().settings();
    const int port = test::freePort();
    {
        // The inner block ends the server process before SESSION_CONTROL is counted below.
        test::ServerProcess server(test::configFor(s.address, s.user, s.password, port), port);
        ASSERT_TRUE(server.running()) << server.output();
        // Each pass uses a fresh Browser, so every login is a separate session; the second open
        // must show TMainForm, which proves the login held.
        for (int i = 0; i < 20; ++i) {
            test::Browser ana(port);
            ana.open();
            ana.login("ANA", "ana123");
            ana.open();
            EXPECT_FALSE(ana.screenOf("TMainForm").empty()) << "login " << i;
        }
    }
    // COUNT(DISTINCT ID) catches a reused ID: twenty logins with one repeated ID would count 19.
    EXPECT_EQ(valor(base, "SELECT COUNT(DISTINCT ID) FROM SESSION_CONTROL"), 20);
    EXPECT_GT(valor(base, "SELECT MAX(ID) FROM SESSION_CONTROL"), 99999);

    test::TestCertificate certificate("127.0.0.1");
    test::SmtpServer smtp({.implicitTls = true}, &certificate);
    base.parametro("EMAIL_NOTIFICACAO_EMAIL", "bi@agro.com.br");
    base.parametro("SMTP_NOTIFICACAO_EMAIL", smtp.host());
    base.parametro("PORT_NOTIFICACAO_EMAIL", std::to_string(smtp.port()));
    // The notification, its query and the link between them all take IDs from the same sequence,
    // now past 99,999.
    const long long id = base.notificacao("Email");
    const long long consulta = base.consulta("SELECT 'Soja' AS PRODUTO FROM DUAL");
    base.vincula(id, consulta);
    // The placeholder names the linked query's ID and its PRODUTO column, so the body can only be
    // filled through that link.
    base.ajusta(id, "CORPO_MENSAGEM", db::SqlValue::text("<p>{CONSULTA_" + std::to_string(consulta) + "_PRODUTO}</p>"));
    base.ajusta(id, "TIMER_DIARIO", db::SqlValue::integer(1));
    base.ajusta(id, "PARAM_MOBILE_ID_DASH", db::SqlValue::text("999999999999999999"));
    base.destinatario(id, "1");
    EXPECT_GT(id, 99999);

    // A daily notification, ticked minute by minute: sent at the first tick, and
    // its outcome keeps the next ticks from sending it again.
    db::DateTime agora = *db::parseIsoDateTime("2026-03-02 09:15:00");
    ConfiguracaoNotificacoes configuracao;
    configuracao.email = {certificate.cert.string(), true};
    // The clock lambda captures agora by reference, so advancing agora in the loop moves the
    // scheduler's time.
    Agendador agendador(base.db(), configuracao, [&agora] { return agora; });
    // Three ticks, one minute apart: the first sends, and the next two must see the logged outcome
    // and skip.
    for (int minuto = 0; minuto < 3; ++minuto, agora += minutes(1)) agendador.threadNotificacaoTimer();

    EXPECT_EQ(smtp.messages(1).size(), 1u);
    // One SUCESSO row for recipient 1 shows the outcome was written once, not once per tick.
    EXPECT_EQ(base.log(id), std::vector<std::string>{"SUCESSO|Email|1|Email enviado com sucesso"});
}

}  // namespace
}  // namespace vbi::notifications
