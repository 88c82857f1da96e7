// Analysts' reads with a standby of the test cluster: they run there once a
// check found it answering and caught up, on the primary (without an error)
// when it is not, and once more on the primary when the standby cancels them
// because replay needed the table they read.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "database/read_only_run.hpp"
#include "database/standbys.hpp"
#include "support/test_database.hpp"
#include "support/test_standby.hpp"

namespace vbi::db {
namespace {

class StandbyReads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("standbys");
        database_->exec("CREATE TABLE VENDAS (VALOR INT)");
        database_->exec("INSERT INTO VENDAS VALUES (10), (20)");
        // Replay cancels a conflicting query at once: the conflict test needs no wait.
        standby_ = new test::TestStandby(0);
        standby_->waitForReplay();
    }
    static void TearDownTestSuite() {
        delete standby_;
        delete database_;
    }

    static std::vector<ConnectionSettings> enderecos(const std::vector<std::string>& lista) {
        std::vector<ConnectionSettings> out;
        const ConnectionSettings login = standby_->superuser(database_->name());
        for (const std::string& e : lista) out.push_back({e, login.user, login.password});
        return out;
    }
    // "true" when the read ran on a standby, "false" on the primary.
    static std::string ondeLeu(Destino destino = Destino::Leitura) {
        return executaLeitura(database_->db(), Query("SELECT pg_is_in_recovery()::text AS EM_STANDBY"), 10, destino)
            .front()["EM_STANDBY"]
            .str();
    }

    static test::TestDatabase* database_;
    static test::TestStandby* standby_;
};

test::TestDatabase* StandbyReads::database_ = nullptr;
test::TestStandby* StandbyReads::standby_ = nullptr;

TEST_F(StandbyReads, RunOnAStandbyFoundWellAndOnThePrimaryOtherwise) {
    EXPECT_EQ(ondeLeu(), "false") << "no standby configured";
    // An address nobody answers comes first: the checks leave it aside.
    Standbys standbys(database_->db(), enderecos({"127.0.0.1:1/" + database_->name(), standby_->address(database_->name())}), 2,
                      std::chrono::seconds(1));
    EXPECT_EQ(ondeLeu(), "false") << "before any check";
    standbys.verifica();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ondeLeu(), "true") << "round " << i;
    EXPECT_EQ(ondeLeu(Destino::Principal), "false");

    // Replay paused while the primary writes: the standby trails beyond the limit.
    standby_->query("postgres", "SELECT pg_wal_replay_pause()");
    database_->exec("INSERT INTO VENDAS VALUES (30)");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    standbys.verifica();
    EXPECT_EQ(ondeLeu(), "false") << "replay paused";
    standby_->query("postgres", "SELECT pg_wal_replay_resume()");
    standby_->waitForReplay();
    standbys.verifica();
    EXPECT_EQ(ondeLeu(), "true") << "replay resumed";

    // Stopped between two checks: the read finds it gone and goes to the primary.
    standby_->stop();
    EXPECT_EQ(ondeLeu(), "false") << "stopped";
    standbys.verifica();
    EXPECT_EQ(ondeLeu(), "false") << "stopped, checked";
    standby_->start();
    standby_->waitForReplay();
    standbys.verifica();
    EXPECT_EQ(ondeLeu(), "true") << "started again";
}

TEST_F(StandbyReads, AStatementCancelledByReplayRunsAgainOnThePrimary) {
    Standbys standbys(database_->db(), enderecos({standby_->address(database_->name())}), 2, std::chrono::seconds(30));
    standbys.verifica();
    std::future<ResultSet> leitura = std::async(std::launch::async, [] {
        return executaLeitura(database_->db(),
                              Query("SELECT pg_is_in_recovery()::text AS EM_STANDBY, COUNT(*) AS N FROM VENDAS, pg_sleep(3)"),
                              30, Destino::Leitura);
    });
    // Once the standby runs it, the primary takes the table exclusively: replay must cancel the read.
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (standby_->query("postgres", "SELECT count(*) AS N FROM pg_stat_activity WHERE query LIKE '%FROM VENDAS, pg_sleep(3)'"
                                       " AND state = 'active' AND pid <> pg_backend_pid()")
               .front()["N"]
               .asInt() == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), prazo) << "the read never reached the standby";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    database_->db().transaction([](Executor& tx) { tx.execute("LOCK TABLE VENDAS IN ACCESS EXCLUSIVE MODE"); });
    // Started on the standby, answered by the primary, and no error reached the caller.
    EXPECT_EQ(leitura.get().front()["EM_STANDBY"].str(), "false");
}

}  // namespace
}  // namespace vbi::db
