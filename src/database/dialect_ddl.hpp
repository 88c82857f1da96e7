#pragma once
// The engine's side of the schema: how tables, columns, constraints, the ID
// sequence and the extensions the system needs are written. Definitions are
// given in the schema's own terms (see ColumnType) and rendered here.
#include <string>
#include <string_view>
#include <vector>

#include "database/dialect.hpp"

namespace vbi::db::dialect {

// One column of a table definition.
struct ColumnDef {
    std::string name;
    ColumnType type;
    bool primaryKey = false;
    bool notNull = false;
    std::string defaultValue{};  // SQL expression; empty for none
};

// A named foreign key from one column to the ID of another table.
struct ForeignKeyDef {
    std::string name;
    std::string column;
    std::string referencedTable;
};

// CREATE TABLE with the columns in the given order, then the foreign keys as
// out-of-line constraints.
std::string createTable(std::string_view table, const std::vector<ColumnDef>& columns,
                        const std::vector<ForeignKeyDef>& foreignKeys = {});
std::string addColumn(std::string_view table, const ColumnDef& column);

// A column given a wider type of the same kind.
struct ColumnTypeChange {
    std::string name;
    ColumnType type;
};
// One statement giving each column its new type; rows, keys, foreign keys,
// defaults and NOT NULL stay as they are.
std::string changeColumnTypes(std::string_view table, const std::vector<ColumnTypeChange>& columns);
std::string dropColumn(std::string_view table, std::string_view column);
std::string dropConstraint(std::string_view table, std::string_view constraint);
// A named index on the columns, in order.
std::string createIndex(std::string_view name, std::string_view table, const std::vector<std::string>& columns);

// A sequence starting at 1, step 1, as far as the engine counts, no cache.
std::string createSequence(std::string_view name);
// The expression that draws the next value of a sequence inside a statement.
std::string nextValue(std::string_view sequence);

// Answers one row when the Oracle compatibility functions are installed.
std::string compatibilityPresentQuery();
std::string createCompatibility();

// The expression that stores the text parameter `parameter` (":NAME") in a
// binary column.
std::string textAsBytes(std::string_view parameter);

}  // namespace vbi::db::dialect
