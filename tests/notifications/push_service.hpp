#pragma once
// A local HTTP server standing in for the push service, for one test: it
// records every request, answers the token endpoint (/token) with numbered
// access tokens and every other POST with a fixed status.
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vbi::test {

class PushService {
public:
    struct Request {
        std::string path, contentType, authorization, body;
    };

    explicit PushService(int status = 200);
    ~PushService();

    std::string url(const std::string& path) const;
    // What reached it so far: message requests, and the token endpoint's bodies.
    std::vector<Request> requests() const;
    std::vector<std::string> tokenRequests() const;

private:
    int status_;
    int port_ = 0;
    httplib::Server http_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<std::string> tokenRequests_;
    std::thread thread_;
};

}  // namespace vbi::test
