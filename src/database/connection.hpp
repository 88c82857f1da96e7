#pragma once
// One open database connection. Every statement commits on its own unless it
// runs inside Database::transaction.
#include <string>

#include "database/connection_settings.hpp"
#include "database/executor.hpp"

struct pg_conn;

namespace vbi::db {

class Connection final : public Executor {
public:
    explicit Connection(const ConnectionSettings& settings);  // throws DbError
    ~Connection() override;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ResultSet runBound(const BoundStatement& statement);

    // False once the server closed the connection (what it sent before closing
    // is read first), or while a transaction is left open; such a connection
    // is thrown away. Reads only what has already arrived: it never waits.
    bool healthy();
    // Back to the state of a freshly opened connection: every setting, lock,
    // prepared statement, cursor and temporary object of the session is
    // dropped (DISCARD ALL) and the session setup runs again. The settings of
    // the connection string (client encoding, application name) are the
    // session's defaults, so they survive. Only outside a transaction.
    void reset();
    pg_conn* raw() { return conn_; }  // for benchmarks comparing against the bare client

protected:
    ResultSet runQuery(const Query& query) override;

private:
    void setUpSession();

    pg_conn* conn_ = nullptr;
};

}  // namespace vbi::db
