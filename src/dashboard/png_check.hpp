#pragma once
// libharu reads PNG pictures through libpng without catching libpng's errors:
// a damaged chunk (a wrong checksum, a broken compressed stream) makes libpng
// abort the whole process. Every PNG is therefore read through once here, with
// the errors caught, before libharu is given it.
#include <optional>
#include <string>
#include <string_view>

namespace vbi::dashboard {

// Nothing when libpng reads the whole picture without an error; its message
// otherwise. Only one row is held at a time.
std::optional<std::string> erroDoPng(std::string_view bytes);

}  // namespace vbi::dashboard
