#pragma once
// Files users pick in the browser (a picture, a dashboard file) reach their
// screen through one route, POST /upload/<screen>/<event>, as
// multipart/form-data: the file in the part "arquivo", the event's parameters
// in the other parts. The CSRF token travels in its header as on every post,
// and the route has a body cap of its own, checked before the body is read.
// Only events registered with Screen::onUpload take a file.
#include <cstddef>

namespace vbi::web {

constexpr const char* kUploadPath = R"(/upload/([A-Za-z0-9_]+)/([A-Za-z0-9_]+))";
constexpr const char* kUploadFilePart = "arquivo";
// The largest file a screen takes: a dashboard file with long query texts.
// Each screen checks its own, smaller or equal, limit with its own message.
constexpr std::size_t kLargestUpload = 8 * 1024 * 1024;
// The route's body cap: that file, the parts' headers and the parameters.
constexpr std::size_t kUploadBodyCap = kLargestUpload + 64 * 1024;

}  // namespace vbi::web
