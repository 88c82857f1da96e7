#include "database/connection.hpp"

#include <libpq-fe.h>
#include <poll.h>
#include <spdlog/spdlog.h>

#include "base/metrics.hpp"
#include "base/text.hpp"
#include "database/dialect.hpp"
#include "database/error.hpp"

namespace vbi::db {
namespace {

// A connection failure reaches users as one plain sentence; its real text is logged here, once.
[[noreturn]] void throwUnavailable(std::string_view message, std::string sqlstate) {
    spdlog::error("banco de dados indisponível: {}", message);
    throw DbError(kBancoIndisponivel, std::move(sqlstate));
}

// The server's own words: the primary message, then its detail when it has one.
[[noreturn]] void throwFrom(PGresult* result, PGconn* conn) {
    const char* primaryField = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string primary = primaryField ? primaryField : "";
    std::string message = primary;
    if (!primaryField && result) message = PQresultErrorMessage(result);
    if (const char* detail = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL) : nullptr)
        message += " - " + std::string(detail);
    if (message.empty()) message = PQerrorMessage(conn);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string sqlstate = state ? state : (PQstatus(conn) == CONNECTION_OK ? "XX000" : "08006");
    if (result) PQclear(result);
    if (dialect::isConnectionFailure(sqlstate)) throwUnavailable(aparado(message), sqlstate);
    if (dialect::isStatementTimeout(sqlstate)) {
        static metrics::Counter& timeouts =
            metrics::counter("vbi_db_statement_timeouts_total", "Statements cancelled by their time limit");
        timeouts.add();
    }
    throw DbError(std::string(aparado(message)), sqlstate, std::string(aparado(primary)));
}

}  // namespace

Connection::Connection(const ConnectionSettings& settings) {
    conn_ = PQconnectdb(toConninfo(settings).c_str());
    if (PQstatus(conn_) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        throwUnavailable(aparado(message), "08001");
    }
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    setUpSession();
}

void Connection::setUpSession() {
    for (const std::string& statement : dialect::sessionSetup()) execute(statement);
}

void Connection::reset() {
    execute(dialect::discardSession());
    setUpSession();
}

Connection::~Connection() {
    if (conn_) PQfinish(conn_);
}

ResultSet Connection::runQuery(const Query& query) {
    try {
        return runBound(query.bind());
    } catch (const DbError& e) {
        // "NVL(:X, 'a')": an untyped parameter the database cannot resolve. The
        // statement failed before running, so outside a transaction it is sent
        // again with its text parameters typed.
        if (!dialect::isUntypedParameterFailure(e.sqlstate()) || PQtransactionStatus(conn_) != PQTRANS_IDLE) throw;
        return runBound(query.bind(true));
    }
}

ResultSet Connection::runBound(const BoundStatement& statement) {
    std::vector<const char*> values;
    values.reserve(statement.values.size());
    for (const SqlValue& v : statement.values) values.push_back(v.isNull() ? nullptr : v.wireText().c_str());
    PGresult* result = PQexecParams(conn_, statement.sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) throwFrom(result, conn_);
    return ResultSet(result);
}

bool Connection::healthy() {
    // A server that ends a connection sends its reason and then closes the
    // socket: both must be read before the end shows, so input is read for as
    // long as some is waiting.
    while (PQstatus(conn_) == CONNECTION_OK) {
        pollfd waiting{.fd = PQsocket(conn_), .events = POLLIN, .revents = 0};
        if (::poll(&waiting, 1, 0) <= 0) return PQtransactionStatus(conn_) == PQTRANS_IDLE;
        if (PQconsumeInput(conn_) == 0) return false;
    }
    return false;
}

}  // namespace vbi::db
