#include "support/function_calls.hpp"

#include <chrono>
#include <thread>

#include "database/query.hpp"

namespace vbi::test {

void criaFuncaoContada(TestDatabase& database, const std::string& nome) {
    database.exec("ALTER DATABASE " + database.name() + " SET track_functions = 'pl'");
    database.exec("CREATE OR REPLACE FUNCTION " + nome +
                  "(valor integer, segundos float) RETURNS integer LANGUAGE plpgsql AS"
                  " $$ BEGIN PERFORM pg_sleep(segundos); RETURN valor; END $$");
}

long long chamadas(TestDatabase& database, const std::string& nome) {
    // Read until two readings a report interval apart agree.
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
