#pragma once
// Running a statement that someone else wrote (an analyst's catalogue query)
// so that it can neither change data nor hold the server: inside a read-only
// transaction that is always rolled back, under a statement time-out of its
// own, on a connection of the analysts' pool (database.hpp). The caller decides
// the rest (row limits, parameter values).
#include "database/database.hpp"

namespace vbi::db {

// The query's rows. A failure throws DbError; running out of time says
// "tempo limite de N s excedido".
ResultSet executaSomenteLeitura(Database& db, const Query& query, int segundos);

}  // namespace vbi::db
