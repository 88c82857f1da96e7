#pragma once
// Running a statement that someone else wrote (an analyst's catalogue query)
// so that it can neither change data nor hold the server: inside a read-only
// transaction that is always rolled back, under a statement time-out of its
// own, on a connection of an analysts' pool (database.hpp): the primary's, or
// a standby's when the read may go to one (read_target.hpp). The caller
// decides the rest (row limits, parameter values).
#include "database/cancel_request.hpp"
#include "database/database.hpp"
#include "database/read_target.hpp"

namespace vbi::db {

// The query's rows. A failure throws DbError; running out of time says
// "tempo limite de N s excedido". For Destino::Leitura a standby in good
// health runs it, in turn; a standby that cannot be reached, and one that
// cancels the statement because replay needed what it read, leave the
// statement to the primary, so the caller never sees their failure. With
// `cancelamento`, another thread may stop the statement while it runs; it
// then fails with kLeituraCancelada.
ResultSet executaLeitura(Database& db, const Query& query, int segundos, Destino destino,
                         PedidoCancelamento* cancelamento = nullptr);
// On the primary.
ResultSet executaSomenteLeitura(Database& db, const Query& query, int segundos);

inline constexpr const char* kLeituraCancelada = "consulta cancelada: ninguém aguarda mais o resultado";

}  // namespace vbi::db
