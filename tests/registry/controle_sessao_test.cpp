// The session registry's routines on a real database: what registraSessao
// closes, what encerraOutrasSessoes leaves open, and the session log file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <regex>

#include "database/error.hpp"
#include "server/controle_sessao.hpp"
#include "support/company.hpp"
#include "support/cutting_proxy.hpp"

namespace vbi {
namespace {

// Shares one database across the suite, created once with users 1 and 2; every test starts with
// SESSION_CONTROL emptied.
class Registry : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("registry");
        test::preparaEmpresa(*database_, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"}});
    }
    static void TearDownTestSuite() { delete database_; }
    // Table-driven tests call SetUp themselves between cases, because gtest runs it only once per
    // TEST_F.
    void SetUp() override { database_->exec("DELETE FROM SESSION_CONTROL"); }

    db::Database& db() { return database_->db(); }

    // A logged-in session of the user, as the login leaves it.
    static std::unique_ptr<web::Session> sessao(const std::string& id, const std::string& usuario, const std::string& digitado,
                                                const std::string& agente = "Mozilla/5.0") {
        auto s = std::make_unique<web::Session>(id, "cookie-" + id, "csrf-" + id, web::ClientInfo{"10.1.2.3", agente});
        s->values.UsuarioLogado = usuario;
        s->values.UsuarioDigitado = digitado;
        return s;
    }

    // An older row inserted directly: open or closed, its last request minutes ago.
    void linhaAntiga(const std::string& sessionId, const std::string& usuario, bool aberta, int minutos) {
        // An open row gets ACTIVE 1 and a null LOGOUT_TIME; a closed one gets ACTIVE 0 and
        // LOGOUT_TIME now. LAST_TIME is `minutos` before the database's current time, and ID comes
        // from SEQUENCIA_ID, so rows inserted later get higher IDs.
        database_->exec("INSERT INTO SESSION_CONTROL (ID, SEQ_PLA_USUARIO, NOME_USUARIO, SESSION_ID, IP, LAST_TIME, USER_AGENT, ACTIVE, "
                        "LOGOUT_TIME) VALUES (nextval('SEQUENCIA_ID'), '" + usuario + "', 'X', '" + sessionId + "', '10.0.0.9', "
                        "LOCALTIMESTAMP - INTERVAL '" + std::to_string(minutos) + " minutes', 'agente', " + (aberta ? "1, NULL" : "0, LOCALTIMESTAMP") + ")");
    }

    // "SESSION_ID:ACTIVE" of every row, by SESSION_ID.
    std::vector<std::string> estado() {
        std::vector<std::string> out;
        // Rows are ordered by SESSION_ID, so expected lists are alphabetical, not in insertion
        // order.
        for (const db::Row row : db().open("SELECT SESSION_ID, ACTIVE FROM SESSION_CONTROL ORDER BY SESSION_ID"))
            out.push_back(row["SESSION_ID"].str() + ":" + row["ACTIVE"].str());
        return out;
    }

    // A fresh registry on each call. Its first callback records every session id it is asked to
    // end and reports success. Its second reports that this process has no live sessions.
    ControleSessao registro(const std::filesystem::path& log = std::filesystem::temp_directory_path()) {
        return ControleSessao(db(), log,
                              {[this](const std::string& id) {
                                   derrubadas.push_back(id);
                                   return true;
                               },
                               [] { return std::vector<std::string>{}; }});
    }

    // Ids handed to the end-session callback by any registry built with registro().
    std::vector<std::string> derrubadas;
    static test::TestDatabase* database_;
};

test::TestDatabase* Registry::database_ = nullptr;

TEST_F(Registry, ALoginClosesOnlyTheUsersOldestOtherOpenSession) {
    struct Caso {
        const char* nome;
        std::function<void(Registry&)> antes;
        std::vector<std::string> estadoDepois;  // after "nova" of user 1 logs in
        std::vector<std::string> derrubadas;
    };
    // Each case lists the state after user 1 logs in as "nova". In the fourth case, "a" is closed
    // although its LAST_TIME is more recent than "b"'s, because it was inserted first.
    const std::vector<Caso> casos = {
        {"first login", [](Registry&) {}, {"nova:1"}, {}},
        {"only closed older rows", [](Registry& t) { t.linhaAntiga("a", "1", false, 30); t.linhaAntiga("b", "1", false, 10); },
         {"a:0", "b:0", "nova:1"}, {}},
        {"one older open session", [](Registry& t) { t.linhaAntiga("a", "1", true, 5); }, {"a:0", "nova:1"}, {"a"}},
        // Registered first, whatever the clocks wrote in LAST_TIME.
        {"two older open sessions: the first registered only", [](Registry& t) { t.linhaAntiga("a", "1", true, 5); t.linhaAntiga("b", "1", true, 50); },
         {"a:0", "b:1", "nova:1"}, {"a"}},
        {"another user's open session stays", [](Registry& t) { t.linhaAntiga("a", "2", true, 50); }, {"a:1", "nova:1"}, {}},
    };
    for (const Caso& caso : casos) {
        SetUp();
        derrubadas.clear();
        caso.antes(*this);
        registro().registraSessao(*sessao("nova", "1", "admin"));
        EXPECT_EQ(estado(), caso.estadoDepois) << caso.nome;
        EXPECT_EQ(derrubadas, caso.derrubadas) << caso.nome;
    }
}

TEST_F(Registry, TheNewRowHoldsTheLoginAndTheOldOneTheDatabasesTime) {
    registro().registraSessao(*sessao("primeira", "1", " admin "));
    // 150 + 100 ASCII characters plus one two-byte character is 251 characters. The first 200 are
    // all ASCII, so the expected cut does not split the multibyte character.
    const std::string longo = std::string(150, 'a') + std::string(100, 'e') + "\xc3\xa9";  // 251 characters
    registro().registraSessao(*sessao("segunda", "1", "ADMIN", longo));

    const db::ResultSet nova = db().open("SELECT * FROM SESSION_CONTROL WHERE SESSION_ID = 'segunda'");
    ASSERT_EQ(nova.size(), 1);
    EXPECT_EQ(nova.front()["SEQ_PLA_USUARIO"].str(), "1");
    EXPECT_EQ(nova.front()["NOME_USUARIO"].str(), "ADMIN");
    EXPECT_EQ(nova.front()["IP"].str(), "10.1.2.3");
    EXPECT_EQ(nova.front()["USER_AGENT"].str(), longo.substr(0, 200)) << "cut to the column's width";
    EXPECT_EQ(nova.front()["ACTIVE"].asInt(), 1);
    EXPECT_TRUE(nova.front()["LOGOUT_TIME"].isNull());

    // Closed with SYSDATE: the database's clock, to the second.
    const db::ResultSet fechada = db().open(
        "SELECT ACTIVE, NOME_USUARIO, ABS(EXTRACT(EPOCH FROM (LOGOUT_TIME - SYSDATE))) AS DIFERENCA FROM SESSION_CONTROL "
        "WHERE SESSION_ID = 'primeira'");
    EXPECT_EQ(fechada.front()["ACTIVE"].asInt(), 0);
    EXPECT_EQ(fechada.front()["NOME_USUARIO"].str(), " admin ") << "the name as typed";
    // Allows 5 seconds between LOGOUT_TIME and SYSDATE for the time the query takes.
    EXPECT_LT(fechada.front()["DIFERENCA"].asDouble(), 5.0);
    EXPECT_EQ(derrubadas, std::vector<std::string>{"primeira"});
}

TEST_F(Registry, TwoLoginsInTheSameSecondStillLetTheNewestWin) {
    // Five logins in a row are likely to fall in the same second. The names s0 to s4 sort in login
    // order, so only the last one may stay open.
    for (int i = 0; i < 5; ++i) registro().registraSessao(*sessao("s" + std::to_string(i), "2", "ana"));
    EXPECT_EQ(estado(), (std::vector<std::string>{"s0:0", "s1:0", "s2:0", "s3:0", "s4:1"}));
}

TEST_F(Registry, ALoginWhoseUserLockIsHeldElsewhereGivesUpWithAMessage) {
    // Whoever holds the user's login lock (another process's stuck login, an
    // analyst's stray lock) costs this login its registration, not its worker.
    db::Database outro(database_->settings(), 1);
    // A single-connection pool whose leased connection holds the advisory lock that user 2's login
    // waits on.
    db::Lease trava = outro.lease();
    trava->execute("SELECT pg_advisory_lock(hashtextextended('VeltrimaxBI.login.2', 0))");
    // Run asynchronously so the test can still release the lock if the login never returns.
    auto login = std::async(std::launch::async, [&] { registro().registraSessao(*sessao("presa", "2", "ana")); });
    const bool desistiu = login.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Released before asserting so a failure cannot leave the lock held for later tests in the
    // shared database.
    trava->execute("SELECT pg_advisory_unlock_all()");
    ASSERT_TRUE(desistiu) << "the login still waits for the lock";
    try {
        // get() rethrows in this thread whatever registraSessao threw in its own.
        login.get();
        ADD_FAILURE() << "registered while the lock was held";
    } catch (const db::DbError& e) {
        EXPECT_STREQ(e.what(), "Sessão do usuário 2 não registrada: outro acesso do mesmo usuário ocupou o registro por mais de 10 s");
    }
    // A login that gives up leaves no row behind.
    EXPECT_TRUE(estado().empty());
}

// Rows of both users are closed by the caller's request; "c" was already closed, so it is not
// handed to the callback.
TEST_F(Registry, EndingTheOtherSessionsLeavesExactlyTheCallersOpen) {
    linhaAntiga("a", "1", true, 5);
    linhaAntiga("b", "2", true, 5);
    linhaAntiga("c", "2", false, 5);
    linhaAntiga("eu", "1", true, 1);
    registro().encerraOutrasSessoes("eu");
    EXPECT_EQ(estado(), (std::vector<std::string>{"a:0", "b:0", "c:0", "eu:1"}));
    // The order in which sessions are ended is not asserted, so it is sorted first.
    std::sort(derrubadas.begin(), derrubadas.end());
    EXPECT_EQ(derrubadas, (std::vector<std::string>{"a", "b"}));
    // Only the caller's row is left without a LOGOUT_TIME, since linhaAntiga already gave "c" one.
    EXPECT_EQ(db().open("SELECT COUNT(*) AS N FROM SESSION_CONTROL WHERE LOGOUT_TIME IS NULL").front()["N"].asInt(), 1);

    registro().encerraSessao("eu");
    EXPECT_EQ(estado().back(), "eu:0");
}

TEST_F(Registry, EachProcessClosesItsOwnRowsAndThoseOfProcessesThatDied) {
    // Each registry stands for one server process sharing the database.
    ControleSessao propria = registro(), viva = registro();
    {
        // Destroyed at the end of this block, standing for a process that has died.
        ControleSessao morta = registro();
        morta.registraSessao(*sessao("da-morta", "1", "admin"));
    }
    viva.registraSessao(*sessao("da-viva", "2", "ana"));
    propria.registraSessao(*sessao("propria", "3", "rui"));
    linhaAntiga("de-antes", "4", true, 5);  // written before rows named their process

    // The orphans are "da-morta", whose registry is gone, and "de-antes", which names no process.
    // "da-viva" stays because its registry is still alive, and a second sweep finds nothing.
    EXPECT_EQ(propria.encerraSessoesOrfas(), 2);
    EXPECT_EQ(estado(), (std::vector<std::string>{"da-morta:0", "da-viva:1", "de-antes:0", "propria:1"}));
    EXPECT_EQ(propria.encerraSessoesOrfas(), 0);

    // Closes only this registry's own row; the callback gets nothing, since registro() reports no
    // live sessions.
    propria.encerraSessoesDaInstancia();
    EXPECT_EQ(estado(), (std::vector<std::string>{"da-morta:0", "da-viva:1", "de-antes:0", "propria:0"}));
    EXPECT_TRUE(derrubadas.empty()) << "no live session of this process was among them";
}

TEST_F(Registry, ASessionClosedWhileTheDatabaseIsAwayIsClosedAtTheNextSweep) {
    test::CuttingProxy proxy;
    db::ConnectionSettings viaProxy = database_->settings();
    viaProxy.address = proxy.endereco() + "/" + database_->name();
    // The pool reaches the database only through the proxy, so cutting the proxy cuts every
    // connection of this registry.
    db::Database banco(viaProxy, 2);
    ControleSessao propria(banco, std::filesystem::temp_directory_path(),
                           {[](const std::string&) { return true; }, [] { return std::vector<std::string>{}; }});
    propria.registraSessao(*sessao("fechada-na-falha", "1", "admin"));
    propria.registraSessao(*sessao("aberta", "2", "ana"));

    proxy.interrompe();
    // The failed close throws, but the test shows it is kept, since the next sweep after the
    // database returns closes it.
    EXPECT_THROW(propria.encerraSessao("fechada-na-falha"), db::DbError);
    EXPECT_THROW(propria.retentaEncerramentos(), db::DbError) << "still away: kept for the next sweep";
    // Read through the suite's own connection, which bypasses the proxy, to show both rows are
    // still open.
    EXPECT_EQ(estado(), (std::vector<std::string>{"aberta:1", "fechada-na-falha:1"}));

    proxy.restabelece();
    EXPECT_EQ(propria.retentaEncerramentos(), 1);
    EXPECT_EQ(estado(), (std::vector<std::string>{"aberta:1", "fechada-na-falha:0"}));
    EXPECT_FALSE(database_->db().open("SELECT LOGOUT_TIME FROM SESSION_CONTROL WHERE SESSION_ID = 'fechada-na-falha'")
                     .front()["LOGOUT_TIME"].isNull());
    EXPECT_EQ(propria.retentaEncerramentos(), 0) << "each close is retried until it is done, then forgotten";
}

// A process's live sessions for a registry: ended ones leave the list, as
// they do in the web layer; written from the channel's thread.
struct Derrubadas {
    // Guards vivas and ids, which the channel's thread and the test thread both touch.
    std::mutex mutex;
    std::vector<std::string> vivas;
    std::vector<std::string> ids;  // ended, in order
    ControleSessao::SessoesDoProcesso processo(std::vector<std::string> aqui) {
        vivas = std::move(aqui);
        return {[this](const std::string& id) {
                    std::lock_guard lock(mutex);
                    const auto it = std::find(vivas.begin(), vivas.end(), id);
                    // An id that is not live is refused, so each live session is ended and
                    // recorded at most once.
                    if (it == vivas.end()) return false;
                    vivas.erase(it);
                    ids.push_back(id);
                    return true;
                },
                [this] {
                    std::lock_guard lock(mutex);
                    // Returns a copy taken under the lock.
                    return vivas;
                }};
    }
    // Waits up to 10 s for the list to be `esperadas`, in any order.
    bool aguarda(std::vector<std::string> esperadas) {
        std::sort(esperadas.begin(), esperadas.end());
        // 200 tries of 50 ms each make the 10 s limit. The match must be exact, so an extra ended
        // id also fails.
        for (int i = 0; i < 200; ++i) {
            {
                std::lock_guard lock(mutex);
                std::vector<std::string> agora = ids;
                std::sort(agora.begin(), agora.end());
                if (agora == esperadas) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

TEST_F(Registry, ASessionOfAnotherProcessEndsThroughTheChannelAndAfterAReconnect) {
    linhaAntiga("fechada", "1", false, 5);
    linhaAntiga("aberta", "2", true, 5);
    // "sem-linha": never registered, or its row deleted; it goes on.
    Derrubadas la;
    // "fechada" is closed in the database but still live in this process, so starting to listen
    // must end it.
    ControleSessao ali(db(), std::filesystem::temp_directory_path(), la.processo({"fechada", "aberta", "sem-linha", "remota"}));
    ali.ouveEncerramentos();
    ASSERT_TRUE(la.aguarda({"fechada"})) << "listening starts with the rows closed meanwhile";
    // Waits up to 10 s for the channel to be listening, so the request from the other registry is
    // not sent before it is.
    for (int i = 0; i < 200 && !ali.ouvindo(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));

    Derrubadas aqui;
    // The requesting registry has no live sessions, so any callback on it would show up in
    // aqui.ids.
    ControleSessao local(db(), std::filesystem::temp_directory_path(), aqui.processo({}));
    local.derrubaSessao("remota");
    EXPECT_TRUE(la.aguarda({"fechada", "remota"}));

    // The channel's connection is lost; a row closed meanwhile sends nothing,
    // and the session ends once the channel is listened to again.
    database_->exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                    "AND query LIKE 'LISTEN %'");
    database_->exec("UPDATE SESSION_CONTROL SET ACTIVE = 0 WHERE SESSION_ID = 'aberta'");
    EXPECT_TRUE(la.aguarda({"fechada", "remota", "aberta"}));
    EXPECT_TRUE(aqui.ids.empty());
}

TEST_F(Registry, SimultaneousLoginsOfOneUserOnTwoProcessesLeaveOneOpen) {
    // Each registry stands for one process; both logins at the same moment, many times.
    std::vector<std::string> ids;
    // Every id of every round counts as live in both processes.
    for (int rodada = 0; rodada < 10; ++rodada) ids.insert(ids.end(), {"a" + std::to_string(rodada), "b" + std::to_string(rodada)});
    Derrubadas emA, emB;
    const std::filesystem::path log = std::filesystem::temp_directory_path();
    ControleSessao a(db(), log, emA.processo(ids)), b(db(), log, emB.processo(ids));
    for (int rodada = 0; rodada < 10; ++rodada) {
        const std::string n = std::to_string(rodada);
        // Both threads capture n by reference, which stays valid because they are joined within
        // the same round.
        std::thread ta([&] { a.registraSessao(*sessao("a" + n, "1", "admin")); });
        std::thread tb([&] { b.registraSessao(*sessao("b" + n, "1", "admin")); });
        ta.join();
        tb.join();
        // Checked after every round, so rows from earlier rounds must be closed as well.
        EXPECT_EQ(db().open("SELECT COUNT(*) AS N FROM SESSION_CONTROL WHERE ACTIVE = 1").front()["N"].asInt(), 1) << rodada;
    }
}

TEST_F(Registry, DeletingARowLeavesTheOthers) {
    linhaAntiga("a", "1", true, 5);
    linhaAntiga("b", "1", true, 5);
    const long long id = db().open("SELECT ID FROM SESSION_CONTROL WHERE SESSION_ID = 'a'").front()["ID"].asInt();
    // Deletes the row by its ID without asking the web layer to end the session.
    registro().excluiRegistroSessao(id);
    EXPECT_EQ(estado(), std::vector<std::string>{"b:1"});
    EXPECT_TRUE(derrubadas.empty()) << "the web session goes on";
}

TEST_F(Registry, DatabaseErrorsCarryTheRoutinesText) {
    // Any change that sets ACTIVE to 0 on a row other than 'livre' now fails, making each
    // routine's update fail.
    database_->exec("ALTER TABLE SESSION_CONTROL ADD CONSTRAINT SEM_FECHAR CHECK (ACTIVE = 1 OR SESSION_ID = 'livre')");
    linhaAntiga("a", "1", true, 5);
    const std::vector<std::pair<std::function<void()>, std::string>> casos = {
        {[&] { registro().encerraSessao("a"); }, "Erro ao deletar sessão: '"},
        {[&] { registro().encerraOutrasSessoes("eu"); }, "Erro ao editar tabela de sessao: '"},
        {[&] { registro().registraSessao(*sessao("nova", "1", "admin")); }, "Erro ao dar update na sessao: '"},
    };
    for (const auto& [chamada, texto] : casos) {
        try {
            chamada();
            ADD_FAILURE() << texto << " not raised";
        } catch (const db::DbError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(texto, 0), 0u) << e.what();
            // PostgreSQL folds the unquoted constraint name to lower case, so the error text
            // carries sem_fechar.
            EXPECT_NE(std::string(e.what()).find("sem_fechar"), std::string::npos) << e.what();
        }
    }
    // Dropped so later tests on the shared database can close sessions again.
    database_->exec("ALTER TABLE SESSION_CONTROL DROP CONSTRAINT SEM_FECHAR");
}

TEST_F(Registry, TheSessionLogIsOneFileAMessage) {
    // The process id in the folder name keeps parallel runs from sharing it.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("vbi_log_sessao_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    registro(folder).gravaLogSessao("Erro de teste");
    std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(folder), {});
    ASSERT_EQ(files.size(), 1u);
    // The file name is Log_sessao_, digit groups of two, two and four separated by underscores, a
    // space and six digits, then .txt.
    EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex(R"(Log_sessao_\d\d_\d\d_\d{4} \d{6}\.txt)")))
        << files[0];
    std::ifstream in(files[0]);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "Erro de teste\n");
    std::filesystem::remove_all(folder);

    // Without the folder nothing is written and nothing is thrown.
    EXPECT_NO_THROW(registro(folder).gravaLogSessao("Sem pasta"));
    // Logging does not create the missing folder.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace vbi
