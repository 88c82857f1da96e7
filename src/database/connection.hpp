#pragma once
// One open database connection. Every statement commits on its own unless it
// runs inside Database::transaction.
#include <string>

#include "database/connection_settings.hpp"
#include "database/query.hpp"
#include "database/result_set.hpp"

struct pg_conn;

namespace vbi::db {

class Connection {
public:
    explicit Connection(const ConnectionSettings& settings);  // throws DbError
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    ResultSet run(const Query& query);
    ResultSet run(const std::string& sql) { return run(Query(sql)); }
    ResultSet runBound(const BoundStatement& statement);

    // False once the server went away; such a connection is thrown away.
    bool healthy();
    pg_conn* raw() { return conn_; }  // for benchmarks comparing against the bare client

private:
    pg_conn* conn_ = nullptr;
};

}  // namespace vbi::db
