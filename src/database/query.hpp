#pragma once
// SQL text with named parameters (":NAME", always bound, never joined into the
// text) and macros ("&NAME", replaced by raw SQL text or by nothing before the
// statement runs). Names are case-insensitive.
#include <map>
#include <string>
#include <vector>

#include "database/sql_value.hpp"

namespace vbi::db {

// What is sent to the server: positional placeholders and their values.
struct BoundStatement {
    std::string sql;                       // ":NAME" written as "$n", SYSDATE as sysdate()
    std::vector<SqlValue> values;          // one per distinct parameter, in order
};

class Query {
public:
    Query() = default;
    explicit Query(std::string sql) : sql_(std::move(sql)) {}

    const std::string& sql() const { return sql_; }
    // New text; parameter and macro values already given are kept by name.
    void setSql(std::string sql) { sql_ = std::move(sql); }

    Query& param(const std::string& name, SqlValue value);
    Query& text(const std::string& name, std::string value) { return param(name, SqlValue::text(std::move(value))); }
    Query& macro(const std::string& name, std::string fragment);

    // Distinct parameter names of the text (after macro expansion), upper case,
    // in order of first appearance.
    std::vector<std::string> paramNames() const;
    // Distinct macro names of the text, upper case, in order of appearance.
    std::vector<std::string> macroNames() const;
    // The value given to a parameter, NULL when none was given.
    SqlValue paramValue(const std::string& name) const;

    // The text with every macro replaced (unset macros by nothing).
    std::string expandedSql() const;
    // Text and NULL parameters go untyped, so that they compare with columns of
    // any type as Oracle's implicit conversion does; `typedText` casts them to
    // text for the statements where the database cannot tell their type.
    BoundStatement bind(bool typedText = false) const;

private:
    std::string sql_;
    std::map<std::string, SqlValue> params_;
    std::map<std::string, std::string> macros_;
};

// A text as an SQL literal: single quotes around it, each inner quote doubled.
// For macro fragments only: values otherwise travel as bound parameters.
std::string sqlLiteral(std::string_view text);

}  // namespace vbi::db
