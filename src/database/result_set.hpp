#pragma once
// The rows of one statement, read by column name or position. Column names are
// reported in upper case, as Oracle reports unquoted names; NULL text reads as
// empty and NULL numbers as 0.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database/sql_value.hpp"

struct pg_result;

namespace vbi::db {

enum class ColumnKind { Text, Integer, Decimal, DateTime, LargeText, Binary };

struct Column {
    std::string name;       // upper case unless the query quoted a mixed-case alias
    ColumnKind kind;
    unsigned typeOid;
    int typeModifier = -1;  // the declared size (varchar(n), numeric(p,s)); -1 when none
    unsigned tableOid = 0;  // the table the column is read from; 0 for an expression
};

class ResultSet;

// One value of a row.
class Field {
public:
    Field(const ResultSet& rs, int row, int col) : rs_(&rs), row_(row), col_(col) {}
    bool isNull() const;
    std::string_view view() const;                 // empty for NULL
    std::string str() const { return std::string(view()); }
    long long asInt() const;                       // 0 for NULL or non-numbers
    double asDouble() const;                       // 0 for NULL or non-numbers
    std::optional<DateTime> asDateTime() const;    // nullopt for NULL
    const Column& column() const;

private:
    const ResultSet* rs_;
    int row_;
    int col_;
};

class Row {
public:
    Row(const ResultSet& rs, int row) : rs_(&rs), row_(row) {}
    Field operator[](int col) const { return Field(*rs_, row_, col); }
    Field operator[](std::string_view name) const;
    int index() const { return row_; }

private:
    const ResultSet* rs_;
    int row_;
};

class ResultSet {
public:
    ResultSet() = default;
    explicit ResultSet(pg_result* result);  // takes ownership

    int size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    long long affectedRows() const { return affected_; }
    const std::vector<Column>& columns() const { return columns_; }
    // Position of a column, case-insensitive; -1 when absent.
    int columnIndex(std::string_view name) const;
    Row row(int index) const { return Row(*this, index); }
    Row front() const { return row(0); }

    bool isNull(int row, int col) const;
    std::string_view value(int row, int col) const;

    class iterator {
    public:
        iterator(const ResultSet* rs, int row) : rs_(rs), row_(row) {}
        Row operator*() const { return Row(*rs_, row_); }
        iterator& operator++() { ++row_; return *this; }
        bool operator!=(const iterator& o) const { return row_ != o.row_; }
    private:
        const ResultSet* rs_;
        int row_;
    };
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, rows_); }

private:
    std::shared_ptr<pg_result> result_;
    std::vector<Column> columns_;
    int rows_ = 0;
    long long affected_ = 0;
};

}  // namespace vbi::db
