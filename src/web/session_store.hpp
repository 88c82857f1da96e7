#pragma once
// The live web sessions, found by their secret cookie token. A session idle
// for longer than the time-out counts as gone.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "web/session.hpp"

namespace vbi::web {

// 128 random bits as 32 hexadecimal digits, from the kernel's generator.
std::string randomToken();

class SessionStore {
public:
    // `closeGrace`: how long a page that said it is going away has to come back
    // (a reload) before its session counts as closed by the browser.
    SessionStore(std::chrono::milliseconds timeout, std::chrono::milliseconds closeGrace)
        : timeout_(timeout), closeGrace_(closeGrace) {}

    std::shared_ptr<Session> create(ClientInfo client);
    // The session of a cookie token; null when unknown, ended or timed out.
    std::shared_ptr<Session> find(const std::string& cookieToken);
    // A new cookie token for the session (at login), so a token known before
    // login is worth nothing after it.
    void renewToken(Session& session);
    // Removes the session from the live list and marks it ended; true when it was live.
    bool remove(Session& session);
    // Removes and answers the sessions idle for longer than the time-out, and
    // those whose browser closed, with the reason.
    std::vector<std::pair<std::shared_ptr<Session>, EndReason>> takeExpired();
    std::vector<std::shared_ptr<Session>> takeAll();
    // Removes the live session whose SessaoID is given and marks it ended;
    // null when none is live. The list's lock is held while looking.
    std::shared_ptr<Session> takeBySessaoId(const std::string& sessaoId);
    // The live sessions at this moment.
    std::vector<std::shared_ptr<Session>> live();
    size_t size();
    std::chrono::milliseconds timeout() const { return timeout_; }

private:
    bool expired(const Session& session, Session::Clock::time_point now) const;

    std::chrono::milliseconds timeout_;
    std::chrono::milliseconds closeGrace_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Session>> byToken_;
};

}  // namespace vbi::web
