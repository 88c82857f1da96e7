#pragma once
// Trying out an analyst's statement without letting it change data or hold the
// server: it runs inside a read-only transaction that is always rolled back,
// under a statement time-out, and the database itself bounds the rows.
#include "database/database.hpp"

namespace vbi::db {

struct LimitesTeste {
    static constexpr int kTempoLimitePadrao = 30;  // seconds, "TempoLimiteTesteSQL" in CONFIG.INI
    int linhas = 0;                                // at most this many rows; 0: only the columns
    int segundos = kTempoLimitePadrao;
};

// The query's rows (macros and parameters as the query holds them). A failure
// throws DbError; running out of time says "tempo limite de N s excedido".
ResultSet executaTeste(Database& db, const Query& query, LimitesTeste limites);

}  // namespace vbi::db
