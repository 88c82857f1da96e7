// Fetching 100,000 rows of 10 mixed columns through the query object, against
// plain libpqxx and plain libpq on the same database, reading every value.
// Prints the median of several rounds and the ratios (goal: at most 1.15).
#include <cstdio>
#include <libpq-fe.h>
#include <pqxx/pqxx>
#include <vector>

#include "database/connection_settings.hpp"
#include "database/database.hpp"
#include "median_rounds.hpp"
#include "support/test_database.hpp"

namespace {

// Seven rounds per path; the figures printed below are medians over these rounds, so one slow
// round caused by a busy machine does not move the result.
constexpr int kRounds = 7;
// All three readers index columns 0 to 9 of this select, so a column added here stays unread
// unless their loops change too.
const char* kSelect =
    "SELECT ID, CLIENTE, REGIAO, PRODUTO, QUANTIDADE, VALOR, DESCONTO, DATA, OBS, ATIVO FROM BENCH_VENDAS";

}  // namespace

int main() {
    vbi::test::TestDatabase database("bench_query");
    // The rows are built from generate_series, so every run starts with the same 100,000 rows; the
    // text values vary with n modulo a constant, e.g. OBS is repeat('x', n % 30), from 0 to 29
    // bytes.
    database.exec(
        "CREATE TABLE BENCH_VENDAS AS SELECT n AS ID, 'Cliente ' || (n % 500) AS CLIENTE, "
        "'Região ' || (n % 7) AS REGIAO, 'Produto ' || (n % 40) AS PRODUTO, (n % 97)::NUMERIC(10) AS QUANTIDADE, "
        "(n * 1.37)::NUMERIC(14,2) AS VALOR, (n % 13) * 0.5::FLOAT8 AS DESCONTO, "
        "TIMESTAMP '2025-01-01' + (n % 700) * INTERVAL '1 day' AS DATA, repeat('x', n % 30) AS OBS, "
        "(n % 2)::NUMERIC(1) AS ATIVO FROM generate_series(1, 100000) n");

    vbi::db::Database& db = database.db();
    // Each path returns the summed byte length of every value, so each value has to be read and no
    // path can skip its work.
    auto viaQueryObject = [&] {
        const vbi::db::ResultSet rs = db.open(kSelect);
        size_t bytes = 0;
        for (const vbi::db::Row row : rs)
            for (int c = 0; c < 10; ++c) bytes += row[c].view().size();
        return bytes;
    };

    // The lease keeps one pooled connection for the whole run, so the libpq path uses the same
    // database without opening a connection of its own inside the timing.
    vbi::db::Lease lease = db.lease();
    PGconn* raw = lease->raw();
    auto viaLibpq = [&] {
        // No parameters are passed and the last argument 0 asks for text results, so the byte
        // lengths compare with the other paths' text values.
        PGresult* r = PQexecParams(raw, kSelect, 0, nullptr, nullptr, nullptr, nullptr, 0);
        size_t bytes = 0;
        for (int row = 0, n = PQntuples(r); row < n; ++row)
            for (int c = 0; c < 10; ++c) bytes += static_cast<size_t>(PQgetlength(r, row, c));
        // Freeing each round's result keeps a round's 100,000 rows from staying allocated into the
        // next round.
        PQclear(r);
        return bytes;
    };

    pqxx::connection pqxxConn(vbi::db::toConninfo(database.settings()));
    auto viaLibpqxx = [&] {
        // A nontransaction sends the select without BEGIN and COMMIT, so no extra round trips are
        // timed with it.
        pqxx::nontransaction tx(pqxxConn);
        const pqxx::result r = tx.exec(kSelect);
        size_t bytes = 0;
        for (const auto& row : r)
            for (const auto& field : row) bytes += field.size();
        return bytes;
    };
    const std::vector<double> ms = vbi::bench::medianMs({viaQueryObject, viaLibpq, viaLibpqxx}, kRounds);
    // The results come back in the order the lambdas were given: query object, libpq, libpqxx.
    const double layer = ms[0], libpq = ms[1], libpqxx = ms[2];

    std::printf("100000 rows x 10 columns, median of %d rounds\n", kRounds);
    std::printf("  query object   %8.1f ms\n  plain libpq    %8.1f ms\n  plain libpqxx  %8.1f ms\n", layer, libpq, libpqxx);
    std::printf("  ratio query object / libpqxx: %.3f (goal <= 1.15)\n", layer / libpqxx);
    std::printf("  ratio query object / libpq:   %.3f\n", layer / libpq);
    return 0;
}
