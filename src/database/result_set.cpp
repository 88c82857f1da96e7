/*
 * Wraps one libpq result as the ResultSet the layer reads. The constructor takes ownership of the
 * pg_result, records each column's name, kind, type OID, modifier and source table, and reads the
 * affected-row count once. Row and Field hold only a pointer to the ResultSet and a position, and
 * read text straight from the shared pg_result, so they must not outlive it. The numeric readers
 * turn text they cannot parse, including the empty text of NULL, into 0.
 */
#include "database/result_set.hpp"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <libpq-fe.h>
#include <stdexcept>

#include "base/text_case.hpp"

namespace vbi::db {
namespace {

// Type OIDs of the built-in types the layer distinguishes.
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kDate = 1082, kTime = 1083, kTimestamp = 1114,
    kTimestampTz = 1184, kNumeric = 1700,
};

// Any type not listed here, such as varchar, reads as Text.
ColumnKind kindOf(Oid type, int typmod) {
    switch (type) {
        case kInt2: case kInt4: case kInt8: case kOid: return ColumnKind::Integer;
        case kFloat4: case kFloat8: return ColumnKind::Decimal;
        // PostgreSQL stores a numeric's typmod as ((precision << 16) | scale) + 4, so a zero low
        // half means scale 0. NUMERIC(18) gives 1179652 and is Integer, NUMERIC(12,2) leaves 2 and
        // is Decimal, and an unconstrained NUMERIC (-1) is Decimal.
        case kNumeric:
            // NUMERIC(p) holds whole numbers, as Oracle's NUMBER(p) does.
            if (typmod >= 4 && ((typmod - 4) & 0xffff) == 0) return ColumnKind::Integer;
            return ColumnKind::Decimal;
        case kDate: case kTime: case kTimestamp: case kTimestampTz: return ColumnKind::DateTime;
        case kText: return ColumnKind::LargeText;
        case kBytea: return ColumnKind::Binary;
        default: return ColumnKind::Text;
    }
}

// PostgreSQL folds unquoted names to lower case, so a name with no upper-case letter is raised:
// total becomes TOTAL, while Total is kept as written.
std::string reportedName(const char* raw) {
    std::string name(raw);
    for (char c : name)
        if (std::isupper(static_cast<unsigned char>(c))) return name;  // a quoted mixed-case alias
    return maiusculas(name);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Because the PQclear deleter sits in a shared_ptr, copies of a ResultSet share the one result,
// which is freed with the last copy.
ResultSet::ResultSet(pg_result* result) : result_(result, PQclear) {
    rows_ = PQntuples(result);
    const int count = PQnfields(result);
    columns_.reserve(count);
    for (int i = 0; i < count; ++i)
        columns_.push_back({reportedName(PQfname(result, i)), kindOf(PQftype(result, i), PQfmod(result, i)),
                            PQftype(result, i), PQfmod(result, i), PQftable(result, i)});
    const char* tuples = PQcmdTuples(result);
    // PQcmdTuples gives an empty string for a command that reports no count, and that becomes 0.
    affected_ = (tuples && *tuples) ? std::atoll(tuples) : 0;
}

int ResultSet::columnIndex(std::string_view name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (equalsIgnoreCase(columns_[i].name, name)) return static_cast<int>(i);
    return -1;
}

bool ResultSet::isNull(int row, int col) const { return PQgetisnull(result_.get(), row, col) != 0; }

std::string_view ResultSet::value(int row, int col) const {
    return {PQgetvalue(result_.get(), row, col), static_cast<size_t>(PQgetlength(result_.get(), row, col))};
}

Field Row::operator[](std::string_view name) const {
    const int col = rs_->columnIndex(name);
    if (col < 0) throw std::out_of_range("coluna não encontrada: " + std::string(name));
    return Field(*rs_, row_, col);
}

bool Field::isNull() const { return rs_->isNull(row_, col_); }
std::string_view Field::view() const { return rs_->value(row_, col_); }
const Column& Field::column() const { return rs_->columns()[col_]; }

long long Field::asInt() const {
    const std::string_view v = view();
    long long out = 0;
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (ec != std::errc()) return 0;
    // Integer parsing stops at the first non-digit, so 12.75 is read again as a double and
    // truncated toward zero, giving 12. A value beyond long long gives 0.
    if (ptr != v.data() + v.size()) return static_cast<long long>(asDouble());  // "12.00"
    return out;
}

double Field::asDouble() const {
    const std::string_view v = view();
    double out = 0;
    const auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    return ec == std::errc() ? out : 0;
}

std::optional<DateTime> Field::asDateTime() const {
    if (isNull()) return std::nullopt;
    return parseIsoDateTime(view());
}

}  // namespace vbi::db
