#pragma once
// Text for files read by programs that take the Windows Latin-1 code page
// (the old spreadsheet format): UTF-8 in, one byte per character out.
#include <string>
#include <string_view>

namespace vbi {

// A character the code page lacks becomes "?"; a malformed UTF-8 byte too.
std::string paraWindows1252(std::string_view utf8);

}  // namespace vbi
