/*
 * Sends a file through a content provider. The file is opened and sized, then unlinked, and the
 * open stream keeps its data readable. The provider lambda holds a shared OpenFile, so the stream
 * and its buffer live as long as the provider does. Each call seeks to the offset it is asked for
 * and writes at most one piece.
 */
#include "web/download_stream.hpp"

#include <algorithm>
#include <fstream>
#include <httplib.h>
#include <memory>
#include <vector>

#include "web/download_name.hpp"

namespace vbi::web {
namespace {

constexpr size_t kPiece = 64 * 1024;

// Keeps the stream and its one buffer together, so every copy of the lambda shares them.
struct OpenFile {
    std::ifstream in;
    std::vector<char> buffer = std::vector<char>(kPiece);
};

}  // namespace

bool streamDownload(const std::filesystem::path& file, const std::string& fileName, const std::string& contentType,
                    httplib::Response& res) {
    auto open = std::make_shared<OpenFile>();
    open->in.open(file, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // On failure the function returns before remove, so the file stays on disk and nothing is set
    // on res.
    if (!open->in || error) return false;
    // A failed removal leaves `error` set and the download still goes ahead.
    std::filesystem::remove(file, error);
    res.set_content_provider(static_cast<size_t>(size), contentType.c_str(),
                             [open](size_t offset, size_t length, httplib::DataSink& sink) {
                                 // A short read at the end sets eof/fail, and seekg would do
                                 // nothing until these flags are cleared.
                                 open->in.clear();
                                 open->in.seekg(static_cast<std::streamoff>(offset));
                                 // A call asking for more than kPiece gets at most 64 KiB.
                                 open->in.read(open->buffer.data(), static_cast<std::streamsize>(std::min(length, kPiece)));
                                 const std::streamsize read = open->in.gcount();
                                 // A file cut short under us ends the answer: the client sees a short download.
                                 return read > 0 && sink.write(open->buffer.data(), static_cast<size_t>(read));
                             });
    res.set_header("Content-Disposition", contentDisposition(fileName));
    return true;
}

}  // namespace vbi::web
