/*
 * Serves files from one folder, refusing any relative path with an empty, "." or ".." step. load
 * keeps each file in memory together with any brotli or gzip form written beside it, reusing the
 * cached entry while the file's write time and size stay the same. serve picks the form the
 * Accept-Encoding header weighs highest and streams it from that entry.
 */
#include "web/static_files.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <httplib.h>
#include <iterator>
#include <map>

namespace vbi::web {
namespace fs = std::filesystem;

namespace {

// Looked up by the exact extension, so ".PNG" gets application/octet-stream.
const std::map<std::string, std::string> kContentTypes = {
    {".js", "application/javascript; charset=UTF-8"},
    {".css", "text/css; charset=UTF-8"},
    {".html", "text/html; charset=UTF-8"},
    {".json", "application/json; charset=UTF-8"},
    {".txt", "text/plain; charset=UTF-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".ico", "image/x-icon"},
    {".woff", "application/font"},
    {".woff2", "application/font"},
    {".ttf", "application/font"},
};

std::string contentTypeOf(const fs::path& file) {
    const auto it = kContentTypes.find(file.extension().string());
    return it == kContentTypes.end() ? "application/octet-stream" : it->second;
}

// A path below the folder: no empty, "." or ".." step, nothing a file name
// cannot hold.
bool safeRelative(const std::string& relative) {
    // Backslashes and NUL bytes are refused outright; the rest is split on "/", where a leading,
    // trailing or doubled slash yields an empty step, so "/etc", "a/" and "a//b" are refused.
    if (relative.empty() || relative.find('\\') != std::string::npos || relative.find('\0') != std::string::npos) return false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        const std::string_view step(relative.data() + start, end - start);
        if (step.empty() || step == "." || step == "..") return false;
        start = end + 1;
    }
    return true;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The weight ("q") an Accept-Encoding header gives a content coding, or the
// weight of "*" when the coding is not named; 0 when neither is.
double weightOf(const std::string& header, const std::string& coding) {
    double named = -1;
    double star = 0;
    size_t start = 0;
    while (start < header.size()) {
        size_t end = header.find(',', start);
        if (end == std::string::npos) end = header.size();
        std::string item = header.substr(start, end - start);
        start = end + 1;
        double q = 1;
        const size_t semicolon = item.find(';');
        if (semicolon != std::string::npos) {
            const size_t equals = item.find('=', semicolon);
            // Takes the number after the first "=" past the semicolon; text that is no number
            // gives 0.
            if (equals != std::string::npos) q = std::atof(item.c_str() + equals + 1);
            item.erase(semicolon);
        }
        item.erase(std::remove_if(item.begin(), item.end(), [](unsigned char c) { return std::isspace(c); }), item.end());
        std::transform(item.begin(), item.end(), item.begin(), [](unsigned char c) { return std::tolower(c); });
        // named starts at -1 so that an explicit weight, even 0, beats "*": for "gzip;q=0.5,
        // *;q=0.1" gzip gets 0.5 and br 0.1, while "br;q=0, *" gives br 0.
        if (item == coding) named = q;
        if (item == "*") star = q;
    }
    return named >= 0 ? named : star;
}

}  // namespace

struct StaticFiles::File {
    fs::file_time_type modified;
    std::uintmax_t size = 0;
    std::string contentType;
    std::string plain;
    // The forms the build wrote beside the file; empty when it wrote none or
    // the file changed after it did.
    std::string brotli;
    std::string gzip;
};

std::shared_ptr<const StaticFiles::File> StaticFiles::load(const fs::path& path) {
    std::error_code error;
    const fs::file_time_type modified = fs::last_write_time(path, error);
    const std::uintmax_t size = error ? 0 : fs::file_size(path, error);
    // A missing, unreadable or non-regular path answers null, which serve turns into 404.
    if (error || !fs::is_regular_file(path, error)) return nullptr;
    {
        std::lock_guard lock(mutex_);
        const auto it = cache_.find(path.string());
        // A hit needs both the write time and the size unchanged.
        if (it != cache_.end() && it->second->modified == modified && it->second->size == size) return it->second;
    }
    // The file is read outside the lock, so two requests may both read it; the later one's entry
    // replaces the earlier.
    auto file = std::make_shared<File>();
    file->modified = modified;
    file->size = size;
    file->contentType = contentTypeOf(path);
    file->plain = readFile(path);
    const auto sibling = [&](const char* extension) {
        fs::path packed = path;
        packed += extension;
        std::error_code missing;
        const fs::file_time_type written = fs::last_write_time(packed, missing);
        // A compressed form older than the file is left empty, so the plain body is served
        // instead.
        return !missing && written >= modified ? readFile(packed) : std::string();
    };
    file->brotli = sibling(".br");
    file->gzip = sibling(".gz");
    std::lock_guard lock(mutex_);
    cache_[path.string()] = file;
    return file;
}

void StaticFiles::serve(const httplib::Request& req, httplib::Response& res, const std::string& relative,
                        const std::string& cacheControl) {
    const std::shared_ptr<const File> file = safeRelative(relative) ? load(folder_ / relative) : nullptr;
    if (!file) {
        res.status = 404;
        return;
    }
    // The form the client weighs highest; brotli, the smaller, on a tie.
    const std::string accepted = req.get_header_value("Accept-Encoding");
    const std::string* body = &file->plain;
    const char* coding = nullptr;
    double best = 0;
    // br is tried first and gzip replaces it only with a strictly higher weight: "gzip, br" gives
    // br, "br;q=0.5, gzip" gives gzip; a weight of 0 never beats the plain body.
    for (const auto& [name, bytes] : {std::pair{"br", &file->brotli}, std::pair{"gzip", &file->gzip}}) {
        const double weight = bytes->empty() ? 0 : weightOf(accepted, name);
        if (weight > best) {
            best = weight;
            body = bytes;
            coding = name;
        }
    }
    res.set_header("Cache-Control", cacheControl);
    // Set even when the plain body goes out, since the answer depends on that header.
    if (!file->brotli.empty() || !file->gzip.empty()) res.set_header("Vary", "Accept-Encoding");
    if (coding) res.set_header("Content-Encoding", coding);
    if (body->empty()) {
        res.set_content(std::string(), file->contentType);
        return;
    }
    // Given with its length, the body is sent as it is: the server compresses
    // only bodies set as content.
    res.set_content_provider(body->size(), file->contentType, [file, body](size_t offset, size_t length, httplib::DataSink& sink) {
        return sink.write(body->data() + offset, length);
    });
}

}  // namespace vbi::web
