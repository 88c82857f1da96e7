/*
 * Implements the template text helpers: a case-insensitive search and whole-text replacement,
 * builders for the marker strings, filling of one query's value placeholders from one result row,
 * per-row copies of loop bodies, and extraction of a loop body. Placeholders are detected with an
 * exact-case std::string::find but then replaced case-insensitively through substituiTodos. Field
 * values become text through textoCampo.
 */
#include "notifications/template_text.hpp"

#include <cctype>

#include "common/brazilian_format.hpp"

namespace vbi::notifications {
namespace {

// Compares single bytes; the unsigned char cast keeps bytes above 127 valid arguments for toupper.
bool sameLetter(char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

// Returns the first match at or after `from`, or npos. An empty `what` would match at once, which
// is why substituiTodos rejects it first.
size_t findIgnoringCase(std::string_view text, std::string_view what, size_t from) {
    if (what.size() > text.size()) return std::string_view::npos;
    for (size_t i = from; i + what.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < what.size() && sameLetter(text[i + k], what[k])) ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string substituiTodos(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    size_t done = 0;
    // The search resumes at `done`, after the replaced source text, so inserted text is never
    // searched again: "axbx" with "x" replaced by "xx" gives "axxbxx" and ends.
    for (size_t at = findIgnoringCase(text, from, 0); at != std::string_view::npos;
         at = findIgnoringCase(text, from, done)) {
        out.append(text.substr(done, at - done));
        out.append(to);
        done = at + from.size();
    }
    out.append(text.substr(done));
    return out;
}

std::string marcadorValor(long long idConsulta, std::string_view coluna) {
    return "{CONSULTA_" + std::to_string(idConsulta) + "_" + std::string(coluna) + "}";
}

std::string marcadorAbertura(long long idConsulta) { return "<LOOP_" + std::to_string(idConsulta) + ">"; }

std::string marcadorFechamento(long long idConsulta) { return "<FLOOP_" + std::to_string(idConsulta) + ">"; }

std::string preencheValores(std::string text, long long idConsulta, const db::ResultSet& rs, int row,
                            bool& replaced) {
    replaced = false;
    // Columns are handled in result order and each works on the text left by the ones before it.
    for (size_t col = 0; col < rs.columns().size(); ++col) {
        const std::string placeholder = marcadorValor(idConsulta, rs.columns()[col].name);
        // Only the exact case the database reports is looked for here; a template that spells a
        // column only in another case is left unfilled.
        if (text.find(placeholder) == std::string::npos) continue;
        text = substituiTodos(text, placeholder, textoCampo(rs.row(row)[static_cast<int>(col)]));
        replaced = true;
    }
    return text;
}

std::string copiaLoop(std::string copy, const db::ResultSet& rs, int row) {
    bool replaced = false;
    for (size_t col = 0; col < rs.columns().size(); ++col) {
        const std::string placeholder = "{" + rs.columns()[col].name + "}";
        if (copy.find(placeholder) == std::string::npos) continue;
        copy = substituiTodos(copy, placeholder, textoCampo(rs.row(row)[static_cast<int>(col)]));
        replaced = true;
    }
    // An empty result lets the caller drop the copy for a row when the body uses none of this
    // result's columns.
    return replaced ? copy : std::string();
}

// Example: in "a<LOOP_3>x{V}<FLOOP_3>b", open is 1 and close is 13. Without the marker, start is 9
// and the result is "x{V}"; with it, start is 1 and the result is "<LOOP_3>x{V}".
std::string corpoLoop(std::string_view text, long long idConsulta, bool withOpeningMarker) {
    const std::string opening = marcadorAbertura(idConsulta);
    const size_t open = text.find(opening);
    const size_t close = text.find(marcadorFechamento(idConsulta));
    if (open == std::string_view::npos || close == std::string_view::npos) return {};
    const size_t start = withOpeningMarker ? open : open + opening.size();
    // Checked before substr so that close - start cannot wrap around when the closing marker
    // starts inside or before the opening one.
    if (close < open + opening.size()) return {};
    return std::string(text.substr(start, close - start));
}

}  // namespace vbi::notifications
