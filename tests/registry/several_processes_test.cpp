// Several server processes on one database: a stopping process closes only
// the registry rows of the sessions it opened, and the rows a process left
// open when it died are closed by one that runs.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

TEST(SeveralProcesses, EachClosesItsOwnSessionsAndTheNextClosesADeadOnes) {
    test::TestDatabase database("several_processes");
    test::preparaEmpresa(database, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"}, {"3", "RUI", "rui", "1"}});
    const db::ConnectionSettings s = database.settings();
    const auto inicia = [&s] {
        const int port = test::freePort();
        return std::make_unique<test::ServerProcess>(test::configFor(s.address, s.user, s.password, port), port);
    };
    const auto entra = [](test::ServerProcess& processo, const char* usuario, const char* senha) {
        test::Browser browser(processo.port());
        browser.open();
        browser.login(usuario, senha);
    };
    // "user:ACTIVE" of every registry row, by user.
    const auto estado = [&database] {
        std::vector<std::string> out;
        for (const db::Row row : database.db().open("SELECT SEQ_PLA_USUARIO, ACTIVE FROM SESSION_CONTROL ORDER BY 1"))
            out.push_back(row["SEQ_PLA_USUARIO"].str() + ":" + row["ACTIVE"].str());
        return out;
    };

    std::unique_ptr<test::ServerProcess> a = inicia(), b = inicia();
    entra(*a, "admin", "admin");
    entra(*b, "ana", "ana123");
    ASSERT_EQ(estado(), (std::vector<std::string>{"1:1", "2:1"}));

    ::kill(b->pid(), SIGKILL);
    b->stop();
    // The database frees a dead process's locks once it notices the lost connection.
    const auto travas = [&database] {
        return database.db()
            .open("SELECT COUNT(*) AS N FROM pg_locks WHERE locktype = 'advisory' AND "
                  "database = (SELECT oid FROM pg_database WHERE datname = current_database())")
            .front()["N"]
            .asInt();
    };
    for (int i = 0; i < 600 && travas() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(travas(), 1) << "only the running process's own lock";
    EXPECT_EQ(estado(), (std::vector<std::string>{"1:1", "2:1"})) << "nobody has looked yet";

    std::unique_ptr<test::ServerProcess> c = inicia();  // looks as it starts
    EXPECT_EQ(estado(), (std::vector<std::string>{"1:1", "2:0"}));

    entra(*c, "rui", "rui");
    EXPECT_EQ(a->stop(), 0);
    EXPECT_EQ(estado(), (std::vector<std::string>{"1:0", "2:0", "3:1"}));
    EXPECT_EQ(c->stop(), 0);
    EXPECT_EQ(estado(), (std::vector<std::string>{"1:0", "2:0", "3:0"}));
}

}  // namespace
}  // namespace vbi
