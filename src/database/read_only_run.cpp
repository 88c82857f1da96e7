#include "database/read_only_run.hpp"

#include <optional>

#include "database/dialect.hpp"
#include "database/error.hpp"
#include "database/standbys.hpp"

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

ResultSet naConexao(Connection& conn, const Query& query, int segundos, metrics::Counter& enviadas,
                    PedidoCancelamento* cancelamento) {
    enviadas.add();
    try {
        return emTransacaoSomenteLeitura(conn, query.bind(), segundos, cancelamento);
    } catch (const DbError& e) {
        // As outside a transaction: text parameters whose type the database
        // could not tell are sent again typed.
        if (!dialect::isUntypedParameterFailure(e.sqlstate())) throw;
        enviadas.add();
        return emTransacaoSomenteLeitura(conn, query.bind(true), segundos, cancelamento);
    }
}

metrics::Counter& enviadasAoPrincipal() {
    static metrics::Counter& contador = leiturasEnviadas("principal");
    return contador;
}

// A standby's rows, or nothing when the primary must run the statement.
std::optional<ResultSet> numaStandby(Standbys& standbys, const Query& query, int segundos,
                                     PedidoCancelamento* cancelamento) {
    for (int tentativa = 0; tentativa < standbys.quantidade(); ++tentativa) {
        Standby* standby = standbys.proxima();
        if (!standby) return std::nullopt;
        try {
            Lease conn = standby->lease();
            return naConexao(*conn, query, segundos, standby->enviadas(), cancelamento);
        } catch (const DbError& e) {
            // Read-only and rolled back: whatever did not finish here may run again elsewhere.
            if (dialect::isRecoveryConflict(e.sqlstate())) return std::nullopt;
            if (!dialect::isConnectionFailure(e.sqlstate())) throw;
            standby->marcaIndisponivel();
        }
    }
    return std::nullopt;
}

}  // namespace

ResultSet executaLeitura(Database& db, const Query& query, int segundos, Destino destino, PedidoCancelamento* cancelamento) {
    try {
        Standbys* standbys = destino == Destino::Leitura ? Standbys::de(db) : nullptr;
        if (standbys)
            if (std::optional<ResultSet> linhas = numaStandby(*standbys, query, segundos, cancelamento)) return std::move(*linhas);
        Lease conn = db.leaseForAnalyst();
        return naConexao(*conn, query, segundos, enviadasAoPrincipal(), cancelamento);
    } catch (const DbError& e) {
        if (cancelamento && cancelamento->cancelado()) throw DbError(kLeituraCancelada, e.sqlstate());
        if (dialect::isStatementTimeout(e.sqlstate()))
            throw DbError("tempo limite de " + std::to_string(segundos) + " s excedido", e.sqlstate());
        throw;
    }
}

ResultSet executaSomenteLeitura(Database& db, const Query& query, int segundos) {
    return executaLeitura(db, query, segundos, Destino::Principal, nullptr);
}

}  // namespace vbi::db
