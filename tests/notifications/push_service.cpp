/*
 * Runs a loopback HTTP server on any free port in its own thread and records, under a mutex, every
 * POST it receives. Posts to /token are stored apart and answered with numbered access tokens. All
 * other posts are stored with their headers and answered with the status given to the constructor.
 * The constructor returns only once the server loop is running, and the accessors return copies
 * taken under the lock.
 */
#include "push_service.hpp"

#include <chrono>

namespace vbi::test {

PushService::PushService(int status) : status_(status) {
    http_.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex_);
        if (req.path == "/token") {
            tokenRequests_.push_back(req.body);
            // N is the count including this request, so the first token is "tok-1" and the second
            // is "tok-2".
            res.set_content(R"({"access_token":"tok-)" + std::to_string(tokenRequests_.size()) +
                                R"(","expires_in":3600,"token_type":"Bearer"})",
                            "application/json");
            return;
        }
        requests_.push_back({req.path, req.get_header_value("Content-Type"), req.get_header_value("Authorization"), req.body});
        res.status = status_;
        res.set_content(R"({"failure":0})", "application/json");
    });
    port_ = http_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { http_.listen_after_bind(); });
    // stop() before the loop runs would be lost and leave it waiting forever.
    while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// stop() ends the loop, which lets join() return. Reversing the two calls would block forever.
PushService::~PushService() {
    http_.stop();
    thread_.join();
}

std::string PushService::url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

std::vector<PushService::Request> PushService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<std::string> PushService::tokenRequests() const {
    std::lock_guard lock(mutex_);
    return tokenRequests_;
}

}  // namespace vbi::test
