#include "support/function_calls.hpp"

#include <chrono>
#include <thread>

#include "database/query.hpp"

namespace vbi::test {

void criaFuncaoContada(TestDatabase& database, const std::string& nome) {
    database.exec("ALTER DATABASE " + database.name() + " SET track_functions = 'pl'");
    database.exec("CREATE OR REPLACE FUNCTION " + nome +
                  "(valor numeric, segundos float) RETURNS numeric LANGUAGE plpgsql AS"
                  " $$ BEGIN PERFORM pg_sleep(segundos); PERFORM pg_stat_force_next_flush(); RETURN valor; END $$");
}

long long chamadas(TestDatabase& database, const std::string& nome) {
    // The function asks its backend to report as soon as it is idle again
    // (a backend otherwise keeps its counts for up to ten seconds); read until
    // two readings a report interval apart agree.
    const auto le = [&] {
        db::Query q("SELECT COALESCE(SUM(calls), 0) AS N FROM pg_stat_user_functions WHERE funcname = :NOME");
        return database.db().open(q.text("NOME", nome)).front()["N"].asInt();
    };
    long long antes = le();
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        const long long agora = le();
        if (agora == antes) return agora;
        antes = agora;
    }
}

}  // namespace vbi::test
