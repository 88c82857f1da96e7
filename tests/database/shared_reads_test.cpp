// Analysts' reads shared across the process: callers of the same statement at
// the same time share one run and its rows, the cache answers within its period
// and within its memory bound, a run nobody waits for any more is cancelled on
// the database, and no more statements are on their way at once than the bound.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "database/error.hpp"
#include "database/read_only_run.hpp"
#include "database/shared_reads.hpp"
#include "support/function_calls.hpp"
#include "support/test_database.hpp"

namespace vbi::db {
namespace {

using namespace std::chrono_literals;

// One test database serves the whole suite, and leituras_ is what leiturasDe returns for it, so
// cached rows and call counts can carry between tests; each test therefore reads its own values (1
// and 2, 10, 21 to 24, 30 to 34) and measures calls as differences.
class SharedReads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("shared_reads");
        // Every statement leitura builds calls this counted function, so a read answered by a
        // shared run or by the cache leaves chamadas unchanged.
        test::criaFuncaoContada(*database_, "conta_leitura");
    }
    static void TearDownTestSuite() { delete database_; }

    // Equal valor and segundos give equal text and bound values, one statement for the tests; the
    // tests expect VALOR to come back as valor.
    static Query leitura(int valor, double segundos = 0) {
        Query q("SELECT conta_leitura(:VALOR, :SEGUNDOS) AS VALOR");
        q.param("VALOR", SqlValue::integer(valor)).param("SEGUNDOS", SqlValue::number(segundos));
        return q;
    }
    // By default rows are kept 30 seconds within a bound of 1 << 20 = 1,048,576 bytes.
    static PoliticaLeitura cache(UsoCache uso, int segundos = 30, long long bytes = 1 << 20) {
        return {.uso = uso, .segundosCache = segundos, .bytesCache = bytes};
    }
    // Backends of the test's database running a statement with that text now.
    static long long rodando(const std::string& trecho) {
        // state = 'active' skips idle connections whose last statement matched, and excluding
        // pg_backend_pid keeps this counting query from matching itself.
        Query q("SELECT count(*) AS N FROM pg_stat_activity WHERE datname = current_database() AND state = 'active'"
                " AND query LIKE :TRECHO AND pid <> pg_backend_pid()");
        return database_->db().open(q.text("TRECHO", "%" + trecho + "%")).front()["N"].asInt();
    }
    static long long chamadas() { return test::chamadas(*database_, "conta_leitura"); }

    static test::TestDatabase* database_;
    LeiturasCompartilhadas& leituras_ = leiturasDe(database_->db());
};

test::TestDatabase* SharedReads::database_ = nullptr;

TEST_F(SharedReads, CallersOfTheSameStatementAtOnceShareOneRunAndItsRows) {
    const long long antes = chamadas();
    std::vector<std::future<Leitura>> mesmas;
    // The 0.5 seconds keep the first run going while the other seven arrive, so they join it
    // instead of sending their own.
    for (int i = 0; i < 8; ++i)
        mesmas.push_back(std::async(std::launch::async, [&] { return leituras_.le(leitura(1, 0.5), 30, {}); }));
    std::future<Leitura> outroValor = std::async(std::launch::async, [&] { return leituras_.le(leitura(2, 0.5), 30, {}); });
    int enviadas = 0;
    const ResultSet* linhas = nullptr;
    for (auto& f : mesmas) {
        const Leitura l = f.get();
        // enviada is true only for the caller whose statement went to the database; the sum counts
        // the runs value 1 took.
        enviadas += l.enviada;
        EXPECT_EQ(l.linhas->front()["VALOR"].asInt(), 1);
        if (!linhas) linhas = l.linhas.get();
        EXPECT_EQ(l.linhas.get(), linhas) << "every caller holds the same rows, not a copy";
    }
    EXPECT_EQ(outroValor.get().linhas->front()["VALOR"].asInt(), 2) << "another bound value is another statement";
    EXPECT_EQ(enviadas, 1);
    // Two calls of the counted function: one for value 1, shared by eight callers, and one for
    // value 2.
    EXPECT_EQ(chamadas() - antes, 2) << "one run per distinct statement";
}

TEST_F(SharedReads, TheCacheAnswersWithinItsPeriodAndRefreshingReadsAgain) {
    struct Passo {
        const char* como;
        UsoCache uso;
        int segundos;
        bool enviada;
    };
    const Leitura primeira = leituras_.le(leitura(10), 30, cache(UsoCache::Aceita));
    ASSERT_TRUE(primeira.enviada);
    // After this sleep the kept rows are over 1 second old: a 1-second period has passed, a
    // 30-second one has not.
    std::this_thread::sleep_for(1100ms);
    const std::vector<Passo> passos = {
        {"within the period", UsoCache::Aceita, 30, false},
        {"beyond the period", UsoCache::Aceita, 1, true},
        {"refreshed", UsoCache::Renova, 30, true},
        {"the refreshed rows answer", UsoCache::Aceita, 30, false},
        {"a screen that never uses the cache", UsoCache::Nenhum, 30, true},
        {"the cache turned off", UsoCache::Aceita, 0, true},
    };
    Leitura anterior = primeira;
    for (const Passo& p : passos) {
        const Leitura l = leituras_.le(leitura(10), 30, cache(p.uso, p.segundos));
        EXPECT_EQ(l.enviada, p.enviada) << p.como;
        if (!p.enviada) {
            EXPECT_EQ(l.linhas, anterior.linhas) << p.como;
            EXPECT_EQ(l.lidaEm, anterior.lidaEm) << p.como << ": the time the kept rows were read";
        } else {
            EXPECT_GT(l.lidaEm, primeira.lidaEm) << p.como;
        }
        // Reads that skip the cache or have a zero period are not taken as the new kept entry.
        if (p.uso != UsoCache::Nenhum && p.segundos > 0) anterior = l;
    }
}

TEST_F(SharedReads, BeyondItsMemoryBoundTheLeastRecentlyUsedRowsLeave) {
    LeiturasCompartilhadas leituras(database_->db(), 4);
    ASSERT_TRUE(leituras.le(leitura(21), 30, cache(UsoCache::Aceita)).enviada);
    // Bytes after one read of one integer row; the reads of 22 to 24 have the same shape, so each
    // is taken to weigh the same.
    const long long umaLeitura = leituras.bytesEmCache();
    const PoliticaLeitura duas = cache(UsoCache::Aceita, 30, 2 * umaLeitura);
    leituras.le(leitura(22), 30, duas);
    // Reading 21 again also makes it the most recently used, leaving 22 the least recently used
    // when 23 arrives.
    EXPECT_FALSE(leituras.le(leitura(21), 30, duas).enviada) << "both fit";
    leituras.le(leitura(23), 30, duas);  // 22, the least recently used, leaves
    EXPECT_EQ(leituras.bytesEmCache(), 2 * umaLeitura);
    EXPECT_FALSE(leituras.le(leitura(21), 30, duas).enviada);
    EXPECT_FALSE(leituras.le(leitura(23), 30, duas).enviada);
    EXPECT_TRUE(leituras.le(leitura(22), 30, duas).enviada);
    // Half of one read cannot hold these rows, so the read is sent and, as the next one shows, not
    // kept.
    EXPECT_TRUE(leituras.le(leitura(24), 30, cache(UsoCache::Aceita, 30, umaLeitura / 2)).enviada);
    EXPECT_TRUE(leituras.le(leitura(24), 30, cache(UsoCache::Aceita, 30, umaLeitura / 2)).enviada)
        << "rows larger than the whole bound are not kept";
}

// Two callers wait on one pg_sleep(60) run, each tied to an owner through a weak_ptr; the run is
// cancelled only once no caller is left.
TEST_F(SharedReads, ARunIsCancelledOnTheDatabaseWhenTheLastCallerWaitingForItLeaves) {
    const Query longa("SELECT pg_sleep(60) AS ESPERA_LONGA");
    // These pointers serve only as owners: resetting one expires the weak_ptr its caller handed to
    // le.
    auto primeiro = std::make_shared<char>();
    auto segundo = std::make_shared<char>();
    const auto espera = [&](std::weak_ptr<const void> dono) {
        return std::async(std::launch::async, [&, dono] {
            try {
                leituras_.le(longa, 120, {}, dono);
                return std::string("rows");
            } catch (const DbError& e) {
                return std::string(e.what());
            }
        });
    };
    // The first caller sends the statement; polling until a backend runs it makes sure the second
    // caller finds a run to join.
    std::future<std::string> envia = espera(primeiro);
    while (rodando("ESPERA_LONGA") == 0) std::this_thread::sleep_for(20ms);
    std::future<std::string> junta = espera(segundo);
    std::this_thread::sleep_for(300ms);

    segundo.reset();
    ASSERT_EQ(junta.wait_for(5s), std::future_status::ready) << "a caller that left stops waiting";
    EXPECT_EQ(junta.get(), kLeituraCancelada);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(rodando("ESPERA_LONGA"), 1) << "someone still waits: the statement goes on";

    const auto saida = std::chrono::steady_clock::now();
    // The cancel reaches the database asynchronously, so the test polls for up to 20 seconds
    // before deciding.
    primeiro.reset();
    while (rodando("ESPERA_LONGA") > 0 && std::chrono::steady_clock::now() - saida < 20s) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(rodando("ESPERA_LONGA"), 0) << "the backend still runs a statement nobody waits for";
    EXPECT_EQ(envia.get(), kLeituraCancelada);
    EXPECT_EQ(leituras_.le(Query("SELECT 1 AS UM"), 30, {}).linhas->front()["UM"].asInt(), 1)
        << "the pool's connections serve again after the cancel";
}

// The test expects this instance, built with 2, never to have more than two statements on the
// database at once.
TEST_F(SharedReads, NoMoreStatementsAreOnTheirWayAtOnceThanTheBoundTheOthersQueue) {
    LeiturasCompartilhadas leituras(database_->db(), 2);
    std::vector<std::future<Leitura>> lentas;
    // Five different values make five statements that cannot share a run, each lasting about 0.4
    // seconds.
    for (int i = 0; i < 5; ++i)
        lentas.push_back(std::async(std::launch::async, [&, i] { return leituras.le(leitura(30 + i, 0.4), 30, {}); }));
    long long juntas = 0;
    // Sampling 1.5 seconds covers the three rounds five 0.4-second statements need two at a time,
    // about 1.2 seconds, keeping the most seen at once.
    for (auto inicio = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - inicio < 1500ms;)
        juntas = std::max(juntas, rodando("conta_leitura"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(lentas[static_cast<size_t>(i)].get().linhas->front()["VALOR"].asInt(), 30 + i);
    // Exactly 2: fewer would mean the statements never overlapped, more would break the bound.
    EXPECT_EQ(juntas, 2);
}

}  // namespace
}  // namespace vbi::db
