#pragma once
// Splits SQL text into code and the parts where names mean nothing: string
// literals, quoted identifiers, comments and dollar-quoted bodies. Parameters,
// macros and SYSDATE are looked for in code only.
#include <string>
#include <string_view>
#include <vector>

namespace vbi::db {

struct SqlSegment {
    bool code;              // false for literals, quoted names and comments
    std::string_view text;
};

std::vector<SqlSegment> splitSql(std::string_view sql);

// One ":NAME" or "&NAME" found in code, with its place in the text.
struct SqlMarker {
    size_t offset;          // position of the ':' or '&'
    size_t length;          // marker and name
    std::string name;       // upper case
};

// ":NAME" parameters in order of appearance; "::type" casts are not parameters.
std::vector<SqlMarker> findParameters(std::string_view sql);
// "&NAME" macros in order of appearance.
std::vector<SqlMarker> findMacros(std::string_view sql);
// Writes the bare word SYSDATE (an Oracle pseudo-column) as the function call
// that the database understands, outside literals, comments and quoted names.
std::string rewriteSysdate(std::string_view sql);

}  // namespace vbi::db
