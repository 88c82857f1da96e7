// Several server processes on one database: a stopping process closes only
// the registry rows of the sessions it opened, the rows a process left open
// when it died are closed by one that runs, and a session that one process
// ends on another's behalf ends where it lives.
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

TEST(SeveralProcesses, ASessionEndedOnAnotherProcessEndsWhereItLives) {
    test::TestDatabase database("several_processes_end");
    test::preparaEmpresa(database, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"}});
    const db::ConnectionSettings s = database.settings();
    const int portA = test::freePort();
    test::ServerProcess a(test::configFor(s.address, s.user, s.password, portA), portA);
    const int portB = test::freePort();
    test::ServerProcess b(test::configFor(s.address, s.user, s.password, portB), portB);
    // 204 while the browser's session lives on A, 401 once it is gone.
    const auto vive = [&a](const test::Browser& browser) {
        httplib::Client client("127.0.0.1", a.port());
        return client.Get("/live", {{"Cookie", std::string("VBISESSAO=") + browser.cookie()}})->status == 204;
    };
    const auto encerrada = [&](const test::Browser& browser) {
        for (int i = 0; i < 100 && vive(browser); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return !vive(browser);
    };

    struct Caso {
        const char* nome;
        std::function<void()> emB;  // what happens on B to Ana's session on A
    };
    const std::vector<Caso> casos = {
        {"a newer login", [&] { test::Browser::loggedIn(b.port(), "ana", "ana123"); }},
        {"the phone's logout", [&] {
             httplib::Client client("127.0.0.1", b.port());
             ASSERT_EQ(client.Get("/logout?idUsuario=2")->status, 200);
         }},
        {"\"Limpar todas as sessões\"", [&] {
             test::Browser admin = test::Browser::loggedIn(b.port(), "admin", "admin");
             const std::string tela = admin.post("/open", {{"form", "fmControleSessao"}}).first("openTab").value("screen", "");
             ASSERT_FALSE(tela.empty());
             admin.event(tela, "btnLimparSessoesClick");
         }},
    };
    for (const Caso& caso : casos) {
        test::Browser ana = test::Browser::loggedIn(a.port(), "ana", "ana123");
        ASSERT_TRUE(vive(ana)) << caso.nome;
        caso.emB();
        EXPECT_TRUE(encerrada(ana)) << caso.nome;
    }
    EXPECT_EQ(database.db().open("SELECT COUNT(*) AS N FROM SESSION_CONTROL WHERE ACTIVE = 1 AND NOME_USUARIO = 'ana'")
                  .front()["N"].asInt(), 0);
}

}  // namespace
}  // namespace vbi
