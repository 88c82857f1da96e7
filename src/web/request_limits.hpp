#pragma once
// The largest request body each route accepts, checked on the length the
// request declares before any of its body is read. Every route takes the
// standard cap ("TamanhoMaximoRequisicao"); the few that receive large files
// (a dashboard capture sent for sharing, an image, a dashboard import file)
// declare a larger cap of their own with `allow` before `install`.
#include <cstddef>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace httplib { class Server; }

namespace vbi::web {

class RequestLimits {
public:
    static constexpr size_t kMegabyte = 1024 * 1024;

    explicit RequestLimits(size_t standardBytes) : standard_(standardBytes) {}

    // Requests whose whole path matches `pathPattern` (as the routes match
    // theirs) may carry up to `bytes`.
    void allow(const std::string& pathPattern, size_t bytes);
    size_t limitFor(const std::string& path) const;
    size_t largest() const;

    // Before routing, a body larger than its route's cap is answered 413 and a
    // body without a declared length 411, and the connection is closed without
    // reading the body; the server never reads more than the largest cap.
    // Takes the server's pre-routing hook; this object must outlive the server.
    // `onArrival`, when given, runs first for every request (the request
    // metrics start their clock there).
    void install(httplib::Server& http, std::function<void()> onArrival = nullptr) const;

private:
    struct Route {
        std::regex pattern;
        size_t bytes;
    };
    size_t standard_;
    std::vector<Route> routes_;
};

}  // namespace vbi::web
