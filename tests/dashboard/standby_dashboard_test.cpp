// A dashboard on a server with a standby (the real binary, a standby of the
// test cluster on loopback): its queries run on the standby while it answers
// and keeps up, on the primary when it is stopped or its replay is paused
// beyond AtrasoMaximoLeitura, and on the standby again once it is back. Each
// node counts the calls of a function every dashboard query calls.
#include <gtest/gtest.h>

#include <httplib.h>
#include <thread>

#include "dashboard_view_fixture.hpp"
#include "support/browser.hpp"
#include "support/server_process.hpp"
#include "support/test_standby.hpp"

namespace vbi {
namespace {

class StandbyDashboard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("dashboard_standby");
        test::preparaDashboards(*database_);
        database_->exec("CREATE FUNCTION CONTA_LEITURA() RETURNS INT LANGUAGE plpgsql AS $$BEGIN RETURN 1; END$$");
        database_->exec("ALTER DATABASE " + database_->name() + " SET track_functions = 'all'");
        database_->exec("UPDATE CADCONSULTA SET QUERY = REPLACE(QUERY, 'SELECT ', 'SELECT CONTA_LEITURA() AS LIDA, ') WHERE ID IN (1, 2)");
        database_->exec("CREATE TABLE ESCRITA (N INT)");
        standby_ = new test::TestStandby();
        standby_->waitForReplay();
        const db::ConnectionSettings s = database_->settings();
        const int port = test::freePort();
        metricsPort_ = test::freePort();
        server_ = new test::ServerProcess(test::configFor(s.address, s.user, s.password, port) +
                                              "EnderecoServidorLeitura=" + standby_->address(database_->name()) +
                                              "\nAtrasoMaximoLeitura=1\nCacheConsultasSegundos=0\nEnderecoMetricas=127.0.0.1:" +
                                              std::to_string(metricsPort_) + "\n",
                                          port);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete standby_;
        delete database_;
    }

    static long long chamadas(const db::ResultSet& rs) { return rs.front()["N"].asInt(); }
    static constexpr const char* kChamadas =
        "SELECT COALESCE(SUM(calls), 0) AS N FROM pg_stat_user_functions WHERE funcname = 'conta_leitura'";
    static long long noPrincipal() { return chamadas(database_->db().open(kChamadas)); }
    static long long naStandby() { return chamadas(standby_->query(database_->name(), kChamadas)); }

    static std::string metricas() {
        const httplib::Result r = httplib::Client("127.0.0.1", metricsPort_).Get("/metrics");
        return r ? r->body : "";
    }
    // Analysts' statements the server says it sent to the primary.
    static long long enviadasAoPrincipal() {
        const std::string chave = "vbi_db_analyst_statements_total{destino=\"principal\"} ";
        const std::string texto = metricas();
        const size_t em = texto.find(chave);
        return em == std::string::npos ? 0 : std::stoll(texto.substr(em + chave.size()));
    }

    // Waits until the server's checks put the standby in use (or out of it).
    static void esperaStandby(bool emUso) {
        const std::string linha =
            "vbi_db_standby_in_use{destino=\"" + standby_->address(database_->name()) + "\"} " + (emUso ? "1" : "0");
        const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (metricas().find(linha) == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), prazo) << "never " << linha;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    // Ana opens "Vendas" and both its queries call the function on the node
    // expected (a backend publishes its counts within 10 s of going idle);
    // while the standby serves, the server sends nothing to the primary.
    static void abreDashboardLidoNa(bool standby) {
        const auto lidas = [standby] { return standby ? naStandby() : noPrincipal(); };
        const long long antes = lidas();
        const long long principalAntes = enviadasAoPrincipal();
        test::Browser b(server_->port());
        ASSERT_EQ(b.open(std::string("/?usuario=ana&senha=a&iddashboard=") + test::kDashVendas), 200);
        for (const nlohmann::json& comando : b.pageCommands()) ASSERT_NE(comando["cmd"], "alert") << comando.dump();
        const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (lidas() < antes + 2) {
            ASSERT_LT(std::chrono::steady_clock::now(), prazo) << "the dashboard was not read on the " << (standby ? "standby" : "primary");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (standby) {
            EXPECT_EQ(enviadasAoPrincipal(), principalAntes) << "a dashboard query went to the primary";
        }
    }

    static test::TestDatabase* database_;
    static test::TestStandby* standby_;
    static test::ServerProcess* server_;
    static int metricsPort_;
};

test::TestDatabase* StandbyDashboard::database_ = nullptr;
test::TestStandby* StandbyDashboard::standby_ = nullptr;
test::ServerProcess* StandbyDashboard::server_ = nullptr;
int StandbyDashboard::metricsPort_ = 0;

TEST_F(StandbyDashboard, ReadOnTheStandbyAndOnThePrimaryWhileTheStandbyIsStopped) {
    esperaStandby(true);
    abreDashboardLidoNa(true);

    standby_->stop();
    abreDashboardLidoNa(false);
    standby_->start();
    esperaStandby(true);
    abreDashboardLidoNa(true);
}

TEST_F(StandbyDashboard, ReadOnThePrimaryWhileReplayIsPausedBeyondTheLimit) {
    esperaStandby(true);
    standby_->query("postgres", "SELECT pg_wal_replay_pause()");
    database_->exec("INSERT INTO ESCRITA VALUES (1)");
    esperaStandby(false);
    abreDashboardLidoNa(false);

    standby_->query("postgres", "SELECT pg_wal_replay_resume()");
    esperaStandby(true);
    abreDashboardLidoNa(true);
}

}  // namespace
}  // namespace vbi
