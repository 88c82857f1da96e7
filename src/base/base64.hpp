#pragma once
// Base64 of bytes: the standard alphabet with padding (MIME encoded words) and
// the URL alphabet without padding (JSON Web Tokens).
#include <string>
#include <string_view>

namespace vbi {

std::string base64(std::string_view bytes);
std::string base64Url(std::string_view bytes);

}  // namespace vbi
