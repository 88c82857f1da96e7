#include "database/dialect.hpp"

#include <array>
#include <fmt/format.h>

namespace vbi::db::dialect {

const std::vector<std::string>& sessionSetup() {
    // orafce keeps its Oracle functions in the schema "oracle"; its SYSDATE
    // follows orafce.timezone, which is set to the session's own zone so that
    // SYSDATE is the database server's local time, as on Oracle. A backslash
    // in a string literal is an ordinary character, whatever the server's
    // configuration says: a quoted value built by doubling its quotes then
    // cannot end its literal early. A date written as text (a filter's
    // dd/mm/yyyy bound to a parameter) is read day first, as the users write it.
    static const std::vector<std::string> statements = {
        "SET search_path = \"$user\", public, oracle",
        "SET standard_conforming_strings = on",
        "SET DateStyle = 'ISO, DMY'",
        "SELECT set_config('orafce.timezone', current_setting('TimeZone'), false)",
    };
    return statements;
}

std::string discardSession() { return "DISCARD ALL"; }

std::string nextIdQuery() { return "SELECT nextval('SEQUENCIA_ID') AS ID"; }

std::string limitRows(std::string_view sql, int rows) {
    return fmt::format("SELECT * FROM ({}\n) LIMITADA LIMIT {}", sql, rows);
}

std::string keyLockStatement() { return "SELECT pg_advisory_xact_lock(hashtextextended(CAST(:CHAVE AS TEXT), 0))"; }

std::string beginReadOnly() { return "BEGIN TRANSACTION READ ONLY"; }

std::string statementTimeout(int seconds) { return fmt::format("SET LOCAL statement_timeout = {}", seconds * 1000); }

std::string lockTimeout(int seconds) { return fmt::format("SET LOCAL lock_timeout = {}", seconds * 1000); }

bool isStatementTimeout(std::string_view sqlstate) { return sqlstate == "57014"; }

bool isLockTimeout(std::string_view sqlstate) { return sqlstate == "55P03"; }

bool isAlreadyExists(std::string_view sqlstate) {
    static constexpr std::array<std::string_view, 5> kStates = {"42P07", "42710", "42701", "42P06", "42P16"};
    for (std::string_view s : kStates)
        if (s == sqlstate) return true;
    return false;
}

bool isUntypedParameterFailure(std::string_view sqlstate) {
    return sqlstate == "42725" || sqlstate == "42P18" || sqlstate == "42883" || sqlstate == "42804";
}

bool isConnectionFailure(std::string_view sqlstate) {
    // Class 08, which the client library also gives a connection that broke;
    // and a server shutting down, crashed or still starting.
    return sqlstate.substr(0, 2) == "08" || sqlstate == "57P01" || sqlstate == "57P02" || sqlstate == "57P03";
}

bool isRecoveryConflict(std::string_view sqlstate) {
    // A read-only transaction meets these only on a standby: serialization
    // failure (a lock, snapshot, tablespace or buffer-pin conflict), deadlock
    // with the replay, and the session ended because its database was dropped.
    return sqlstate == "40001" || sqlstate == "40P01" || sqlstate == "57P04";
}

std::string renderType(const ColumnType& t) {
    using B = ColumnType::Base;
    switch (t.base) {
        case B::Number:
            return t.scale ? fmt::format("NUMERIC({},{})", t.length, t.scale) : fmt::format("NUMERIC({})", t.length);
        case B::Varchar: return fmt::format("VARCHAR({})", t.length);
        case B::Clob: return "TEXT";
        case B::LongRaw: return "BYTEA";
        case B::Date: return "TIMESTAMP(0)";
        case B::Timestamp: return fmt::format("TIMESTAMP({})", t.length);
    }
    return "TEXT";
}

std::string columnName(std::string_view name) {
    if (name == "LEFT") return "\"LEFT\"";  // reserved in PostgreSQL, a plain column on Oracle
    return std::string(name);
}

}  // namespace vbi::db::dialect
