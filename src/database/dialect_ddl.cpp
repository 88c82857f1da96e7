#include "database/dialect_ddl.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace vbi::db::dialect {
namespace {

std::string columnClause(const ColumnDef& c) {
    std::string clause = columnName(c.name) + " " + renderType(c.type);
    if (c.primaryKey) clause += " PRIMARY KEY";
    if (!c.defaultValue.empty()) clause += " DEFAULT " + c.defaultValue;
    if (c.notNull) clause += " NOT NULL";
    return clause;
}

}  // namespace

std::string createTable(std::string_view table, const std::vector<ColumnDef>& columns,
                        const std::vector<ForeignKeyDef>& foreignKeys) {
    std::vector<std::string> lines;
    lines.reserve(columns.size() + foreignKeys.size());
    for (const ColumnDef& c : columns) lines.push_back(fmt::format(" {}", columnClause(c)));
    for (const ForeignKeyDef& fk : foreignKeys)
        lines.push_back(fmt::format(" CONSTRAINT {} FOREIGN KEY ({}) REFERENCES {}(ID)", fk.name,
                                    columnName(fk.column), fk.referencedTable));
    return fmt::format(" CREATE TABLE {} ( \n{}\n ) ", table, fmt::join(lines, ",\n"));
}

// PostgreSQL takes no parentheses around the added column, unlike Oracle's ADD (...).
std::string addColumn(std::string_view table, const ColumnDef& column) {
    return fmt::format("ALTER TABLE {} ADD {}", table, columnClause(column));
}

// Oracle writes ALTER TABLE t MODIFY (c NUMBER(18), ...); widening a NUMERIC's
// precision or a VARCHAR's length rewrites nothing in PostgreSQL, and a foreign
// key between two NUMERIC columns holds whatever their precisions.
std::string changeColumnTypes(std::string_view table, const std::vector<ColumnTypeChange>& columns) {
    std::vector<std::string> clauses;
    clauses.reserve(columns.size());
    for (const ColumnTypeChange& c : columns)
        clauses.push_back(fmt::format("ALTER COLUMN {} TYPE {}", columnName(c.name), renderType(c.type)));
    return fmt::format("ALTER TABLE {} {}", table, fmt::join(clauses, ", "));
}

std::string dropColumn(std::string_view table, std::string_view column) {
    return fmt::format("ALTER TABLE {} DROP COLUMN {}", table, columnName(column));
}

std::string dropConstraint(std::string_view table, std::string_view constraint) {
    return fmt::format("ALTER TABLE {} DROP CONSTRAINT {}", table, constraint);
}

std::string createIndex(std::string_view name, std::string_view table, const std::vector<std::string>& columns) {
    std::vector<std::string> names;
    for (const std::string& c : columns) names.push_back(columnName(c));
    return fmt::format("CREATE INDEX {} ON {} ({})", name, table, fmt::join(names, ", "));
}

// PostgreSQL counts to the largest bigint and caches at least one value.
std::string createSequence(std::string_view name) {
    return fmt::format(" create sequence {} \n minvalue 1 \n maxvalue 9223372036854775807 \n start with 1 \n"
                       " increment by 1  \n cache 1 ",
                       name);
}

std::string nextValue(std::string_view sequence) { return fmt::format("nextval('{}')", sequence); }

// orafce supplies NVL, DECODE, DUAL, SYSDATE and the rest that analysts' SQL relies on.
std::string compatibilityPresentQuery() { return "SELECT 1 FROM pg_extension WHERE extname = 'orafce'"; }

std::string createCompatibility() { return "CREATE EXTENSION orafce"; }

std::string textAsBytes(std::string_view parameter) { return fmt::format("convert_to({}, 'UTF8')", parameter); }

}  // namespace vbi::db::dialect
