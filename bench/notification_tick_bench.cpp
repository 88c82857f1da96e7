// The notification tick over many active notifications of which none is due:
// its time, and the statements it sends, for 10 and for 1,000 notifications.
// Statements are counted as committed transactions in pg_stat_database (every
// statement commits on its own): the difference between 21 ticks and 1 tick on
// fresh connection pools, so connection set-up and the counting itself cancel.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/parameters.hpp"
#include "database/updater.hpp"
#include "notifications/notification_log.hpp"
#include "notifications/scheduler.hpp"
#include "support/test_database.hpp"

namespace {

using namespace vbi;
constexpr int kTimedTicks = 21;
const db::DateTime kNoon = *db::parseIsoDateTime("2026-03-02 12:00:00");

// `count` active daily notifications, each already sent this morning and with
// a month of older log rows, so that none is due at noon.
void fill(test::TestDatabase& database, int count) {
    db::Atualizador(database.db(), std::filesystem::temp_directory_path()).atualizaBanco();
    database.exec("INSERT INTO NOTIFICACAO (ID, DESCRICAO, TIPO, ATIVO, TIMER_DIARIO, SEGUNDA, TERCA, QUARTA, QUINTA, "
                  "SEXTA, SABADO, DOMINGO) SELECT nextval('SEQUENCIA_ID'), 'N' || g, 'Email', 1, 1, 1, 1, 1, 1, 1, 1, 1 "
                  "FROM generate_series(1, " + std::to_string(count) + ") g");
    database.exec("INSERT INTO NOTIFICACAO_LOG (ID, MENSAGEM, TIPO_NOTIFICACAO, DATA_EXECUCAO, PROXIMA_EXECUCAO, STATUS, "
                  "ID_NOTIFICACAO) SELECT nextval('SEQUENCIA_ID'), 'Email enviado com sucesso', 'Email', "
                  "TIMESTAMP '2026-03-02 08:00:00' - d * INTERVAL '1 day', TIMESTAMP '2026-03-03 08:00:00', 'SUCESSO', N.ID "
                  "FROM NOTIFICACAO N, generate_series(0, 30) d");
    // Statistics now, and no background analyze later to count among the tick's statements.
    for (const char* table : {"NOTIFICACAO", "NOTIFICACAO_LOG"}) {
        database.exec(std::string("ANALYZE ") + table);
        database.exec(std::string("ALTER TABLE ") + table + " SET (autovacuum_enabled = false)");
    }
}

// The due check asked once per notification, as a statement each: the shape
// the tick replaces with one statement for all of them.
double perNotificationDueChecksMs(test::TestDatabase& database) {
    const db::ResultSet ids = database.db().open("SELECT ID FROM NOTIFICACAO WHERE ATIVO = 1");
    const auto start = std::chrono::steady_clock::now();
    for (const db::Row row : ids) {
        db::Query q(" SELECT * FROM (SELECT NL.*, N.TIMER_DIARIO, N.TIMER_HORAS FROM NOTIFICACAO_LOG NL, NOTIFICACAO N "
                    " WHERE NL.STATUS = 'SUCESSO' AND  NL.ID_NOTIFICACAO = N.ID AND NL.ID_NOTIFICACAO = :ID "
                    " ORDER BY NL.DATA_EXECUCAO DESC) X LIMIT 1");
        q.param("ID", db::SqlValue::integer(row["ID"].asInt()));
        database.db().open(q);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long long commits(const test::TestDatabase& database) {
    db::Database reader(database.settings(), 1);
    return reader.open("SELECT xact_commit FROM pg_stat_database WHERE datname = current_database()")
        .front()["XACT_COMMIT"].asInt();
}

// Statements sent by `ticks` ticks on a pool of their own, as counted by the server.
long long statementsOf(test::TestDatabase& database, int ticks) {
    const long long before = commits(database);
    {
        db::Database pool(database.settings(), 4);
        notifications::Agendador agendador(pool, {}, [] { return kNoon; });
        for (int i = 0; i < ticks; ++i) agendador.threadNotificacaoTimer();
    }
    // Closed connections report their counts as they end.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return commits(database) - before;
}

double medianTickMs(test::TestDatabase& database) {
    notifications::Agendador agendador(database.db(), {}, [] { return kNoon; });
    agendador.threadNotificacaoTimer();  // connections opened before timing
    std::vector<double> times;
    for (int i = 0; i < kTimedTicks; ++i) {
        const auto start = std::chrono::steady_clock::now();
        agendador.threadNotificacaoTimer();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Figures {
    double statementsPerTick;
    double tickMs;
    double perNotificationMs;
};

Figures measure(int count) {
    test::TestDatabase database("bench_tick_" + std::to_string(count));
    fill(database, count);
    const long long one = statementsOf(database, 1);
    const long long many = statementsOf(database, kTimedTicks);
    const double perTick = static_cast<double>(many - one) / (kTimedTicks - 1);
    return {perTick, medianTickMs(database), perNotificationDueChecksMs(database)};
}

}  // namespace

int main() {
    const Figures small = measure(10);
    const Figures large = measure(1000);
    std::printf("tick over    10 active notifications, none due: %8.2f ms, %5.1f statements\n", small.tickMs,
                small.statementsPerTick);
    std::printf("tick over 1,000 active notifications, none due: %8.2f ms, %5.1f statements\n", large.tickMs,
                large.statementsPerTick);
    std::printf("statements 1,000 / 10 ratio:                     %8.3f\n", large.statementsPerTick / small.statementsPerTick);
    std::printf("tick time  1,000 / 10 ratio:                     %8.3f\n", large.tickMs / small.tickMs);
    std::printf("1,000 due checks one statement each:            %8.2f ms, 1000 statements\n", large.perNotificationMs);
    std::printf("tick / per-notification due checks time ratio:   %8.3f\n", large.tickMs / large.perNotificationMs);
}
