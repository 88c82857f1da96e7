#include "database/read_only_run.hpp"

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

// Only the analyst's statement may be cancelled, never the statements around it.
ResultSet cancelavel(Connection& conn, const BoundStatement& statement, PedidoCancelamento* cancelamento) {
    if (!cancelamento) return conn.runBound(statement);
    if (!cancelamento->arma(conn)) throw DbError(kLeituraCancelada, "57014");
    try {
        ResultSet linhas = conn.runBound(statement);
        cancelamento->desarma();
        return linhas;
    } catch (...) {
        cancelamento->desarma();
        throw;
    }
}

ResultSet emTransacaoSomenteLeitura(Connection& conn, const BoundStatement& statement, int segundos,
                                    PedidoCancelamento* cancelamento) {
    conn.execute(dialect::beginReadOnly());
    try {
        conn.execute(dialect::statementTimeout(segundos));
        ResultSet linhas = cancelavel(conn, statement, cancelamento);
        conn.execute("ROLLBACK");
        return linhas;
    } catch (...) {
        desfaz(conn);
        throw;
    }
}

}  // namespace

ResultSet executaSomenteLeitura(Database& db, const Query& query, int segundos, PedidoCancelamento* cancelamento) {
    Lease conn = db.leaseForAnalyst();
    try {
        try {
            return emTransacaoSomenteLeitura(*conn, query.bind(), segundos, cancelamento);
        } catch (const DbError& e) {
            // As outside a transaction: text parameters whose type the database
            // could not tell are sent again typed.
            if (!dialect::isUntypedParameterFailure(e.sqlstate())) throw;
            return emTransacaoSomenteLeitura(*conn, query.bind(true), segundos, cancelamento);
        }
    } catch (const DbError& e) {
        if (cancelamento && cancelamento->cancelado()) throw DbError(kLeituraCancelada, e.sqlstate());
        if (dialect::isStatementTimeout(e.sqlstate()))
            throw DbError("tempo limite de " + std::to_string(segundos) + " s excedido", e.sqlstate());
        throw;
    }
}

}  // namespace vbi::db
