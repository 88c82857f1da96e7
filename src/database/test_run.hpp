#pragma once
// Trying out an analyst's statement: a read-only run (read_only_run.hpp) whose
// rows the database itself bounds.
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
