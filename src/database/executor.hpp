#pragma once
// Where a routine's statements run. Three places give one:
//   - the pool (Database): each statement on a connection of its own, committed at once;
//   - a lease (*db.lease()): one connection, each statement committed at once;
//   - a transaction (Database::transaction): one connection, every statement of
//     the work committed together or not at all.
// Routines that run several statements take an Executor, so the caller decides
// whether they form one unit of work:
//
//   db.transaction([&](db::Executor& tx) { apagaCampos(tx, id); query.excluiAtual(tx); });
#include <string>

#include "database/query.hpp"
#include "database/result_set.hpp"

namespace vbi::db {

class Executor {
public:
    virtual ~Executor() = default;

    // Runs one statement; a failure throws DbError.
    ResultSet open(const Query& query) { return runQuery(query); }
    ResultSet open(const std::string& sql) { return runQuery(Query(sql)); }
    long long execute(const Query& query) { return runQuery(query).affectedRows(); }
    long long execute(const std::string& sql) { return runQuery(Query(sql)).affectedRows(); }

protected:
    virtual ResultSet runQuery(const Query& query) = 0;
};

}  // namespace vbi::db
