#pragma once
// The Content-Disposition of every download: the name the user sees, any
// accent kept (RFC 5987's filename*), with a plain ASCII filename for old
// clients. The name is only ever a header value: files on the server get
// names of their own.
#include <string>
#include <string_view>

namespace vbi::web {

std::string contentDisposition(std::string_view nomeArquivo);

}  // namespace vbi::web
