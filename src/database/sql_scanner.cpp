/*
 * Splits SQL text into code segments and opaque ones (quoted strings or names, line and block
 * comments, dollar-quoted bodies). The other scans look only at code segments, so a ':name',
 * '&name' or SYSDATE inside a string or comment is ignored. splitSql's segments concatenate back
 * to the input exactly, so findMarkers turns in-segment positions into whole-text offsets by
 * summing segment lengths.
 */
#include "database/sql_scanner.hpp"

#include <cctype>

#include "base/text_case.hpp"

namespace vbi::db {
namespace {

bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// Length of the quoted run starting at `pos` (which holds `quote`); a doubled
// quote inside stands for one quote. Runs to the end when unterminated.
size_t quotedLength(std::string_view sql, size_t pos, char quote) {
    size_t i = pos + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            // A doubled quote is skipped as one unit, so 'it''s' ends only at its final quote and
            // yields length 7.
            if (i + 1 < sql.size() && sql[i + 1] == quote) { i += 2; continue; }
            return i + 1 - pos;
        }
        ++i;
    }
    return sql.size() - pos;
}

// "$tag$...$tag$" (tag possibly empty); 0 when `pos` does not open one.
size_t dollarQuotedLength(std::string_view sql, size_t pos) {
    size_t end = pos + 1;
    while (end < sql.size() && isNameChar(sql[end]) && sql[end] != '$') ++end;
    if (end >= sql.size() || sql[end] != '$') return 0;
    // A digit after '$' means a positional parameter like $1$, not a tag.
    if (end > pos + 1 && std::isdigit(static_cast<unsigned char>(sql[pos + 1]))) return 0;  // $1
    const std::string_view tag = sql.substr(pos, end - pos + 1);
    const size_t close = sql.find(tag, end + 1);
    // An unterminated body swallows the rest of the text, like an unterminated quote.
    return close == std::string_view::npos ? sql.size() - pos : close + tag.size() - pos;
}

std::vector<SqlMarker> findMarkers(std::string_view sql, char sigil) {
    std::vector<SqlMarker> found;
    size_t base = 0;
    for (const SqlSegment& seg : splitSql(sql)) {
        const std::string_view t = seg.text;
        if (seg.code) {
            for (size_t i = 0; i < t.size(); ++i) {
                if (t[i] != sigil) continue;
                if (sigil == ':' && i + 1 < t.size() && t[i + 1] == ':') {
                    // A cast: skip both colons and the type name after them.
                    i += 2;
                    while (i < t.size() && isNameChar(t[i])) ++i;
                    // This steps back one because the for loop's ++i lands on the first character
                    // after the type name, which must still be examined.
                    --i;
                    continue;
                }
                // A sigil not followed by a letter or '_' is not a marker, such as ':=' or '&1'.
                if (i + 1 >= t.size() || !isNameStart(t[i + 1])) continue;
                size_t end = i + 1;
                while (end < t.size() && isNameChar(t[end])) ++end;
                // The offset is into the whole text and the length includes the sigil. The name is
                // upper-cased, so ':Id' and ':ID' name the same marker.
                found.push_back({base + i, end - i, maiusculas(t.substr(i + 1, end - i - 1))});
                i = end - 1;
            }
        }
        base += t.size();
    }
    return found;
}

}  // namespace

std::vector<SqlSegment> splitSql(std::string_view sql) {
    std::vector<SqlSegment> out;
    size_t codeStart = 0;
    size_t i = 0;
    auto flushCode = [&](size_t upTo) {
        if (upTo > codeStart) out.push_back({true, sql.substr(codeStart, upTo - codeStart)});
    };
    while (i < sql.size()) {
        size_t len = 0;
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            len = quotedLength(sql, i, c);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const size_t eol = sql.find('\n', i);
            len = (eol == std::string_view::npos ? sql.size() : eol) - i;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const size_t close = sql.find("*/", i + 2);
            len = (close == std::string_view::npos ? sql.size() : close + 2) - i;
        } else if (c == '$' && (i == 0 || !isNameChar(sql[i - 1]))) {
            len = dollarQuotedLength(sql, i);
        }
        // Zero length means an ordinary code character, which stays in the pending code run.
        if (len == 0) { ++i; continue; }
        flushCode(i);
        out.push_back({false, sql.substr(i, len)});
        i += len;
        codeStart = i;
    }
    flushCode(sql.size());
    return out;
}

std::vector<SqlMarker> findParameters(std::string_view sql) { return findMarkers(sql, ':'); }
std::vector<SqlMarker> findMacros(std::string_view sql) { return findMarkers(sql, '&'); }

std::string rewriteSysdate(std::string_view sql) {
    static constexpr std::string_view kWord = "SYSDATE";
    std::string out;
    out.reserve(sql.size() + 8);
    for (const SqlSegment& seg : splitSql(sql)) {
        const std::string_view t = seg.text;
        if (!seg.code) { out.append(t); continue; }
        size_t i = 0;
        while (i < t.size()) {
            // A preceding '.' marks a qualified name such as t.sysdate, which is left as it is.
            const bool startsWord = (i == 0 || (!isNameChar(t[i - 1]) && t[i - 1] != '.'));
            if (startsWord && t.size() - i >= kWord.size() && maiusculas(t.substr(i, kWord.size())) == kWord &&
                (i + kWord.size() == t.size() || !isNameChar(t[i + kWord.size()]))) {
                size_t next = i + kWord.size();
                while (next < t.size() && std::isspace(static_cast<unsigned char>(t[next]))) ++next;
                out.append(t.substr(i, kWord.size()));
                // The word keeps its original case. For example, "sysdate + 1" becomes "sysdate()
                // + 1", while "SYSDATE ()" gains nothing.
                if (next >= t.size() || t[next] != '(') out.append("()");
                i += kWord.size();
                continue;
            }
            out.push_back(t[i]);
            ++i;
        }
    }
    return out;
}

}  // namespace vbi::db
