#include "database/test_run.hpp"

#include "database/dialect.hpp"
#include "database/error.hpp"

namespace vbi::db {
namespace {

void desfaz(Connection& conn) {
    try {
        conn.execute("ROLLBACK");
    } catch (const DbError&) {
        // The connection broke; the pool drops it and the first error is the one that matters.
    }
}

ResultSet executaSomenteLeitura(Connection& conn, const BoundStatement& statement, int segundos) {
    conn.execute(dialect::beginReadOnly());
    try {
        conn.execute(dialect::statementTimeout(segundos));
        ResultSet linhas = conn.runBound(statement);
        conn.execute("ROLLBACK");
        return linhas;
    } catch (...) {
        desfaz(conn);
        throw;
    }
}

}  // namespace

ResultSet executaTeste(Database& db, const Query& query, LimitesTeste limites) {
    Query limitada = query;
    limitada.setSql(dialect::limitRows(query.sql(), limites.linhas));
    Lease conn = db.lease();
    try {
        try {
            return executaSomenteLeitura(*conn, limitada.bind(), limites.segundos);
        } catch (const DbError& e) {
            // As outside a transaction: text parameters whose type the database
            // could not tell are sent again typed.
            if (!dialect::isUntypedParameterFailure(e.sqlstate())) throw;
            return executaSomenteLeitura(*conn, limitada.bind(true), limites.segundos);
        }
    } catch (const DbError& e) {
        if (dialect::isStatementTimeout(e.sqlstate()))
            throw DbError("tempo limite de " + std::to_string(limites.segundos) + " s excedido", e.sqlstate());
        throw;
    }
}

}  // namespace vbi::db
