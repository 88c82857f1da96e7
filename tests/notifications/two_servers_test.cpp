// Two server processes on one database: the notification tick runs in one of
// them at a time, so a due notification goes out once.
#include <gtest/gtest.h>

#include <thread>

#include "notification_fixture.hpp"
#include "smtp_fixture.hpp"
#include "support/server_process.hpp"

namespace vbi::notifications {
namespace {

TEST(TwoServers, ADueNotificationOnTheDemoCompanysDataIsSentOnce) {
    test::NotificationDb base("two_servers", true);
    test::TestCertificate certificate("127.0.0.1");
    // A slow mail server keeps the first process's tick busy while the other one ticks.
    test::SmtpServer mail({.implicitTls = true, .user = "bi", .password = "s3nha", .delaySeconds = 8}, &certificate);
    base.parametro("EMAIL_NOTIFICACAO_EMAIL", "bi@cerradoverde.example.com");
    base.parametro("SMTP_NOTIFICACAO_EMAIL", mail.host());
    base.parametro("PORT_NOTIFICACAO_EMAIL", std::to_string(mail.port()));
    base.parametro("USER_NOTIFICACAO_EMAIL", "bi");
    base.parametro("SENHA_NOTIFICACAO_EMAIL", "s3nha");

    const std::string sql = "SELECT P.NOME_PRODUTO AS PRODUTO, SUM(V.VALOR_TOTAL) AS TOTAL FROM VENDAS V, PRODUTOS P "
                            "WHERE V.ID_PRODUTO = P.ID_PRODUTO AND V.DATA_VENDA >= :INICIO "
                            "GROUP BY P.NOME_PRODUTO ORDER BY P.NOME_PRODUTO";
    const long long id = base.notificacao("Email", "Vendas por produto");
    const long long consulta = base.consulta(sql);
    base.filtro(base.vincula(id, consulta), "INICIO", "2026-01-01");
    base.destinatario(id, "2");
    base.destinatario(id, "4");
    base.ajusta(id, "TIMER_DIARIO", db::SqlValue::integer(1));
    base.ajusta(id, "HORA_INICIO", db::SqlValue::text("00:00:00"));
    base.ajusta(id, "HORA_FIM", db::SqlValue::text("23:59:59"));
    const std::string q = std::to_string(consulta);
    base.ajusta(id, "CORPO_MENSAGEM", db::SqlValue::text("<LOOP_" + q + "><li>{PRODUTO}: R$ {TOTAL}</li><FLOOP_" + q + ">"));
    db::Query expected(sql);
    expected.text("INICIO", "2026-01-01");
    const db::ResultSet rows = base.db().open(expected);
    ASSERT_GT(rows.size(), 3);
    const std::string first = "<li>" + rows.front()["PRODUTO"].str() + ": R$ ";

    const db::ConnectionSettings s = base.test().settings();
    const auto config = [&](int port) {
        return test::configFor(s.address, s.user, s.password, port) + "SmtpArquivoCA=" + certificate.cert.string() + "\n";
    };
    const int firstPort = test::freePort();
    test::ServerProcess firstServer(config(firstPort), firstPort);
    const int secondPort = test::freePort();
    test::ServerProcess secondServer(config(secondPort), secondPort);
    ASSERT_TRUE(firstServer.running()) << firstServer.output();
    ASSERT_TRUE(secondServer.running()) << secondServer.output();

    // Both processes tick a minute after start-up; give them that minute, the
    // slow sends and some more.
    std::vector<nlohmann::json> messages = mail.messages(2, 110);
    std::this_thread::sleep_for(std::chrono::seconds(12));
    messages = mail.messages();
    ASSERT_EQ(messages.size(), 2u) << firstServer.output() << secondServer.output();
    EXPECT_EQ(messages[0]["to"], "ana.ferreira@cerradoverde.example.com");
    EXPECT_EQ(messages[1]["to"], "mariana.ribeiro@cerradoverde.example.com");
    for (const nlohmann::json& m : messages) {
        const std::string html = m["html"];
        EXPECT_EQ(html.rfind("<LOOP_" + q + ">" + first, 0), 0u) << html;
        EXPECT_EQ(std::count(html.begin(), html.end(), ':'), rows.size()) << html;  // one line per product
        EXPECT_NE(html.find(','), std::string::npos) << html;                       // decimal comma
    }
    EXPECT_EQ(base.log(id), (std::vector<std::string>{"SUCESSO|Email|2|Email enviado com sucesso",
                                                      "SUCESSO|Email|4|Email enviado com sucesso"}));
    // Both stop cleanly with their timers running.
    EXPECT_EQ(firstServer.stop(), 0) << firstServer.output();
    EXPECT_EQ(secondServer.stop(), 0) << secondServer.output();
}

}  // namespace
}  // namespace vbi::notifications
