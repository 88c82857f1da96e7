#pragma once
// The browser's static files ("files" folder), kept in memory after their
// first request together with the brotli and gzip forms the build wrote beside
// them (tools/precompress.cpp). A client gets the smallest form it accepts,
// sent as it is: the HTTP server's own compression never sees these bytes.
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vbi::web {

class StaticFiles {
public:
    explicit StaticFiles(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Answers the file at `relative` (a path below the folder, as the client
    // wrote it) with `cacheControl`; 404 when it is missing or leaves the folder.
    void serve(const httplib::Request& req, httplib::Response& res, const std::string& relative, const std::string& cacheControl);

private:
    struct File;
    std::shared_ptr<const File> load(const std::filesystem::path& path);

    std::filesystem::path folder_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<const File>> cache_;
};

}  // namespace vbi::web
