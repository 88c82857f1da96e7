/*
 * Bounds the statement's rows in a copy of its SQL, then runs that copy read-only under the time
 * limit.
 */
#include "database/test_run.hpp"

#include "database/dialect.hpp"
#include "database/read_only_run.hpp"

namespace vbi::db {

ResultSet executaTeste(Database& db, const Query& query, LimitesTeste limites) {
    Query limitada = query;
    limitada.setSql(dialect::limitRows(query.sql(), limites.linhas));
    return executaSomenteLeitura(db, limitada, limites.segundos);
}

}  // namespace vbi::db
