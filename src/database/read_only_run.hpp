#pragma once
// Running a statement that someone else wrote (an analyst's catalogue query)
// so that it can neither change data nor hold the server: inside a read-only
// transaction that is always rolled back, under a statement time-out of its
// own, on a connection of the analysts' pool (database.hpp). The caller decides
// the rest (row limits, parameter values).
#include "database/cancel_request.hpp"
#include "database/database.hpp"

namespace vbi::db {

// The query's rows. A failure throws DbError; running out of time says
// "tempo limite de N s excedido". With `cancelamento`, another thread may stop
// the statement while it runs; it then fails with kLeituraCancelada.
ResultSet executaSomenteLeitura(Database& db, const Query& query, int segundos, PedidoCancelamento* cancelamento = nullptr);

inline constexpr const char* kLeituraCancelada = "consulta cancelada: ninguém aguarda mais o resultado";

}  // namespace vbi::db
