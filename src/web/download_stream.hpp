#pragma once
// A file offered for download, sent from disk a piece at a time: a large
// export costs the server one buffer, not its size in memory.
#include <filesystem>
#include <string>

namespace httplib { struct Response; }

namespace vbi::web {

// Answers `file` under `fileName` (Content-Disposition) and removes it from
// the disk at once: it stays readable through the open handle until it has
// been sent, and the token that named it was good for one download. False,
// with nothing answered, when the file cannot be opened.
bool streamDownload(const std::filesystem::path& file, const std::string& fileName, const std::string& contentType,
                    httplib::Response& res);

}  // namespace vbi::web
