#pragma once
// Base64 of bytes: the standard alphabet with padding (MIME encoded words) and
// the URL alphabet without padding (JSON Web Tokens).
#include <optional>
#include <string>
#include <string_view>

namespace vbi {

std::string base64(std::string_view bytes);
std::string base64Url(std::string_view bytes);
// The bytes of standard base64 text (padding optional); nothing when the text
// holds any other character or ends mid-byte.
std::optional<std::string> bytesDeBase64(std::string_view texto);

}  // namespace vbi
