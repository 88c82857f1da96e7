#pragma once
// Everything that is particular to the database engine in use (PostgreSQL with
// the orafce extension). Screens and routines write their statements in the
// system's own SQL and ask here for what differs between engines.
#include <string>
#include <string_view>
#include <vector>

namespace vbi::db::dialect {

// Statements run on every new connection.
const std::vector<std::string>& sessionSetup();
// Drops everything a session set or holds (settings, session-level locks,
// prepared statements, temporary objects), as on a new connection; run
// outside a transaction, followed by sessionSetup.
std::string discardSession();

// Statement that draws the next ID, answering one row with the column ID.
std::string nextIdQuery();
// The statement with at most `rows` rows of its result.
std::string limitRows(std::string_view sql, int rows);
// Statement that, inside a transaction, waits for the exclusive lock named by
// the text parameter :CHAVE and holds it until the transaction ends, so that
// a check-then-insert on that key runs one at a time in every server process.
std::string keyLockStatement();

// Starts a transaction that may not change data.
std::string beginReadOnly();
// Ends statements of the current transaction that run longer than that.
std::string statementTimeout(int seconds);
// Statements of the current transaction that wait longer than that for a lock
// fail instead of waiting on.
std::string lockTimeout(int seconds);
// True when the SQLSTATE says a lock was not granted within its wait.
bool isLockTimeout(std::string_view sqlstate);
// True when the SQLSTATE says a statement ran out of its time.
bool isStatementTimeout(std::string_view sqlstate);
// True when the SQLSTATE says the object to create or add already exists.
bool isAlreadyExists(std::string_view sqlstate);
// True when a statement failed because the type of an untyped parameter could
// not be resolved (ambiguous or unknown function, undetermined type).
bool isUntypedParameterFailure(std::string_view sqlstate);
// True when the SQLSTATE says the database could not be reached or went away.
bool isConnectionFailure(std::string_view sqlstate);
// True when the SQLSTATE says a standby cancelled a read-only statement (or
// ended its session) because replaying the primary's changes needed what the
// statement held or read; the same statement may then succeed elsewhere.
bool isRecoveryConflict(std::string_view sqlstate);

// Column types in the schema's own terms, rendered for the engine.
struct ColumnType {
    enum class Base { Number, Varchar, Clob, LongRaw, Date, Timestamp } base;
    int length = 0;  // precision, width or fractional digits
    int scale = 0;
};
std::string renderType(const ColumnType& type);
// A column name as it must be written (reserved words quoted).
std::string columnName(std::string_view name);

}  // namespace vbi::db::dialect
