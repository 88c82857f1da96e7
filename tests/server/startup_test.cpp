// The real server binary: start-up on good and bad settings, and shutdown.
#include <gtest/gtest.h>

#include "database/cluster_lock.hpp"
#include "server/instancia_servidor.hpp"
#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"
#include "support/test_database.hpp"

namespace vbi {
namespace {

using test::ServerProcess;

// For each bad setting, the server still starts and logs "Erro ao atualizar o banco de dados: ".
// It then exits with 0 on stop and logs "Erro ao deletar sessão: '" while closing sessions at
// shutdown.
TEST(ServerStartup, BadDatabaseSettingsAreReportedAndTheServerServesAnyway) {
    test::TestDatabase database("startup_bad");
    const db::ConnectionSettings good = database.settings();
    const std::vector<std::pair<std::string, db::ConnectionSettings>> cases = {
        {"wrong password", {good.address, good.user, "wrong"}},
        {"unreachable database", {"127.0.0.1:1/nada", "u", "p"}},
        {"address without database", {"somente-servidor", "u", "p"}},
    };
    // Each case gets its own free port.
    for (const auto& [title, settings] : cases) {
        const int port = test::freePort();
        ServerProcess server(test::configFor(settings.address, settings.user, settings.password, port), port);
        ASSERT_TRUE(server.running()) << title << server.output();
        EXPECT_NE(server.output().find("Erro ao atualizar o banco de dados: "), std::string::npos) << title;
        EXPECT_EQ(server.stop(), 0) << title;
        EXPECT_NE(server.output().find("Erro ao deletar sessão: '"), std::string::npos) << title;
    }
}

// The test is skipped if 8080 is taken. "Porta=oito" is not an integer, so a configuration error
// is logged and the port falls back to 8080. With no database address, the database error follows
// as well.
TEST(ServerStartup, ConfigurationErrorIsReportedAndPortDefaultsTo8080) {
    if (test::portInUse(8080)) GTEST_SKIP() << "port 8080 is in use on this machine";
    ServerProcess server("[CONFIGURACOES]\nPorta=oito\nEnderecoEscuta=127.0.0.1\n", 8080);
    ASSERT_TRUE(server.running()) << server.output();
    EXPECT_NE(server.output().find("Falha ao abrir Arquivo de Configuração! '"), std::string::npos) << server.output();
    EXPECT_NE(server.output().find("Erro ao atualizar o banco de dados: "), std::string::npos) << server.output();
    EXPECT_EQ(server.stop(), 0);
}

// Two real logins open two rows. Stopping the server must close only those two, with LOGOUT_TIME
// within 60 s of the database's SYSDATE.
TEST(ServerShutdown, ClosesTheSessionsItOpenedWithTheDatabaseTime) {
    test::TestDatabase database("shutdown");
    test::preparaEmpresa(database, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"}});
    const db::ConnectionSettings s = database.settings();
    const int port = test::freePort();
    ServerProcess server(test::configFor(s.address, s.user, s.password, port), port);
    ASSERT_TRUE(server.running()) << server.output();
    for (const auto& [usuario, senha] : {std::pair{"admin", "admin"}, std::pair{"ana", "ana123"}}) {
        test::Browser browser(port);
        browser.open();
        browser.login(usuario, senha);
    }
    // Rows already closed, and an open one of another process that still runs.
    const db::LifetimeLock outroProcesso(s, InstanciaServidor::nomeTrava(999999));
    // Three rows are added for instance 999999: n = 1 and 2 are already closed (ACTIVE 0), and n =
    // 3 is open.
    database.exec(
        "INSERT INTO SESSION_CONTROL (ID, NOME_USUARIO, SESSION_ID, IP, LAST_TIME, USER_AGENT, ACTIVE, INSTANCIA) "
        "SELECT n, 'ADMIN', 'S' || n, '127.0.0.1', LOCALTIMESTAMP, 'teste', CASE WHEN n = 3 THEN 1 ELSE 0 END, 999999 "
        "FROM generate_series(1, 3) n");
    EXPECT_EQ(server.stop(), 0);
    // COUNT(LOGOUT_TIME) counts only non-null values. The inserted rows have none, so 2 means
    // exactly the server's own sessions. DIFERENCA is the largest gap from SYSDATE.
    const db::ResultSet rs = database.db().open(
        "SELECT COUNT(*) FILTER (WHERE ACTIVE = 1) AS ABERTAS, COUNT(LOGOUT_TIME) AS FECHADAS, "
        "MAX(ABS(EXTRACT(EPOCH FROM (LOGOUT_TIME - SYSDATE)))) AS DIFERENCA FROM SESSION_CONTROL");
    EXPECT_EQ(rs.front()["ABERTAS"].asInt(), 1) << "the other process's";
    EXPECT_EQ(rs.front()["FECHADAS"].asInt(), 2) << "the two opened by the stopped server";
    EXPECT_LT(rs.front()["DIFERENCA"].asDouble(), 60.0);
    // With a working database, shutdown logs no delete error.
    EXPECT_EQ(server.output().find("Erro ao deletar"), std::string::npos) << server.output();
}

}  // namespace
}  // namespace vbi
