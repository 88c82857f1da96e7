// Two server processes on one database: the notification tick runs in one of
// them at a time, so a due notification goes out once.
#include <gtest/gtest.h>

#include <thread>

#include "notification_fixture.hpp"
#include "smtp_fixture.hpp"
#include "support/server_process.hpp"

namespace vbi::notifications {
namespace {

TEST(TwoServers, ADueNotificationIsSentOnce) {
    test::NotificationDb base("two_servers");
    test::TestCertificate certificate("127.0.0.1");
    // A slow mail server keeps the first process's tick busy while the other one ticks.
    test::SmtpServer mail({.implicitTls = true, .user = "bi", .password = "s3nha", .delaySeconds = 8}, &certificate);
    base.parametro("EMAIL_NOTIFICACAO_EMAIL", "bi@agro.com.br");
    base.parametro("SMTP_NOTIFICACAO_EMAIL", mail.host());
    base.parametro("PORT_NOTIFICACAO_EMAIL", std::to_string(mail.port()));
    base.parametro("USER_NOTIFICACAO_EMAIL", "bi");
    base.parametro("SENHA_NOTIFICACAO_EMAIL", "s3nha");

    base.exec("CREATE TABLE SAFRA (CULTURA VARCHAR(30), HECTARES NUMERIC(10,1))");
    base.exec("INSERT INTO SAFRA VALUES ('Soja', 1200.5), ('Milho', 300)");
    base.usuario("U1", "Ana", "ana@agro.com.br");
    const long long id = base.notificacao("Email", "Safra");
    const long long consulta = base.consulta("SELECT CULTURA, HECTARES FROM SAFRA ORDER BY CULTURA");
    base.vincula(id, consulta);
    base.destinatario(id, "U1");
    base.ajusta(id, "TIMER_DIARIO", db::SqlValue::integer(1));
    base.ajusta(id, "HORA_INICIO", db::SqlValue::text("00:00:00"));
    base.ajusta(id, "HORA_FIM", db::SqlValue::text("23:59:59"));
    const std::string q = std::to_string(consulta);
    base.ajusta(id, "CORPO_MENSAGEM", db::SqlValue::text("<LOOP_" + q + ">{CULTURA}: {HECTARES} ha;<FLOOP_" + q + ">"));

    const db::ConnectionSettings s = base.test().settings();
    const auto config = [&](int port) {
        return test::configFor(s.address, s.user, s.password, port) + "SmtpArquivoCA=" + certificate.cert.string() + "\n";
    };
    const int firstPort = test::freePort();
    test::ServerProcess first(config(firstPort), firstPort);
    const int secondPort = test::freePort();
    test::ServerProcess second(config(secondPort), secondPort);
    ASSERT_TRUE(first.running()) << first.output();
    ASSERT_TRUE(second.running()) << second.output();

    // Both processes tick a minute after start-up; give them that minute, the
    // slow send and some more.
    std::vector<nlohmann::json> messages = mail.messages(1, 100);
    std::this_thread::sleep_for(std::chrono::seconds(12));
    messages = mail.messages();
    ASSERT_EQ(messages.size(), 1u) << first.output() << second.output();
    EXPECT_EQ(messages[0]["to"], "ana@agro.com.br");
    EXPECT_EQ(messages[0]["html"], "<LOOP_" + q + ">Milho: 300 ha;Soja: 1200,5 ha;<FLOOP_" + q + ">");
    EXPECT_EQ(base.log(id), std::vector<std::string>{"SUCESSO|Email|U1|Email enviado com sucesso"});
}

}  // namespace
}  // namespace vbi::notifications
