/*
 * Query stores SQL text plus parameter and macro values keyed by upper-case name. expandedSql()
 * splices macro fragments over the markers findMacros() finds in the raw text; bind() then scans
 * that expanded text, replaces each parameter marker with a positional "$n" placeholder, gathers
 * the values in the same order and rewrites SYSDATE. Distinct names are numbered by first
 * appearance, so a repeated name reuses its number and value; a name with no value binds as NULL.
 */
#include "database/query.hpp"

#include <algorithm>

#include "base/text_case.hpp"
#include "database/sql_scanner.hpp"

namespace vbi::db {
namespace {

// The placeholder PostgreSQL needs; numbers and dates carry their type so that
// expressions such as NVL(:X, 0) resolve as they would on Oracle.
std::string placeholder(size_t position, SqlValue::Kind kind, bool typedText) {
    // Example: the third distinct parameter holding a number becomes "$3::numeric"; a text one
    // stays "$3" unless typedText.
    std::string p(1, '$');
    p += std::to_string(position);
    if (kind == SqlValue::Kind::Number) p += "::numeric";
    if (kind == SqlValue::Kind::Date) p += "::timestamp";
    if (typedText && (kind == SqlValue::Kind::Text || kind == SqlValue::Kind::Null)) p += "::text";
    return p;
}

}  // namespace

Query& Query::param(const std::string& name, SqlValue value) {
    // Upper-casing the key makes :id and :ID one parameter; setting it again replaces the earlier
    // value.
    params_.insert_or_assign(maiusculas(name), std::move(value));
    return *this;
}

Query& Query::macro(const std::string& name, std::string fragment) {
    macros_.insert_or_assign(maiusculas(name), std::move(fragment));
    return *this;
}

SqlValue Query::paramValue(const std::string& name) const {
    const auto it = params_.find(maiusculas(name));
    return it == params_.end() ? SqlValue::null() : it->second;
}

std::string Query::expandedSql() const {
    const std::vector<SqlMarker> found = findMacros(sql_);
    if (found.empty()) return sql_;
    std::string out;
    size_t done = 0;
    for (const SqlMarker& m : found) {
        out.append(sql_, done, m.offset - done);
        // A macro without a fragment still advances past its marker, so the marker itself is
        // dropped from the text.
        if (const auto it = macros_.find(m.name); it != macros_.end()) out += it->second;
        done = m.offset + m.length;
    }
    out.append(sql_, done);
    return out;
}

std::vector<std::string> Query::paramNames() const {
    std::vector<std::string> names;
    // Scans the expanded text, so parameters written inside macro fragments count; macroNames()
    // looks only at the raw text.
    for (const SqlMarker& m : findParameters(expandedSql()))
        if (std::find(names.begin(), names.end(), m.name) == names.end()) names.push_back(m.name);
    return names;
}

std::vector<std::string> Query::macroNames() const {
    std::vector<std::string> names;
    for (const SqlMarker& m : findMacros(sql_))
        if (std::find(names.begin(), names.end(), m.name) == names.end()) names.push_back(m.name);
    return names;
}

BoundStatement Query::bind(bool typedText) const {
    const std::string expanded = expandedSql();
    const std::vector<SqlMarker> found = findParameters(expanded);
    BoundStatement out;
    std::vector<std::string> order;
    std::string text;
    size_t done = 0;
    for (const SqlMarker& m : found) {
        text.append(expanded, done, m.offset - done);
        // Example: "A = :X OR B = :Y OR C = :X" becomes "A = $1 OR B = $2 OR C = $1" with values
        // [X, Y].
        auto pos = std::find(order.begin(), order.end(), m.name);
        if (pos == order.end()) {
            order.push_back(m.name);
            out.values.push_back(paramValue(m.name));
            pos = order.end() - 1;
        }
        const size_t index = static_cast<size_t>(pos - order.begin());
        text += placeholder(index + 1, out.values[index].kind(), typedText);
        done = m.offset + m.length;
    }
    text.append(expanded, done);
    out.sql = rewriteSysdate(text);
    return out;
}

std::string sqlLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        // Doubling each quote is enough because sessionSetup turns standard_conforming_strings on:
        // O'Neil becomes 'O''Neil'.
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

}  // namespace vbi::db
