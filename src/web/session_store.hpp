#pragma once
// The live web sessions, found by their secret cookie token. A session idle
// for longer than its time-out counts as gone. Anyone can open a session by
// asking for a page, so the sessions that have not logged in live a short time
// and are limited in number: when they are as many as allowed, the least
// recently used gives way.
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "web/session.hpp"

namespace vbi::web {

// 128 random bits as 32 hexadecimal digits, from the kernel's generator.
std::string randomToken();

struct SessionLimits {
    std::chrono::milliseconds timeout{2000000};         // idle time of a logged-in session
    std::chrono::milliseconds anonymousTimeout{300000}; // idle time of a session not logged in
    size_t maxAnonymous = 2000;                         // sessions not logged in at once
};

class SessionStore {
public:
    // `closeGrace`: how long a page that said it is going away has to come back
    // (a reload) before its session counts as closed by the browser.
    SessionStore(SessionLimits limits, std::chrono::milliseconds closeGrace) : limits_(limits), closeGrace_(closeGrace) {}

    // A session not logged in, with a signed CSRF token (see signed_token.hpp).
    std::shared_ptr<Session> create(ClientInfo client);
    // The session of a cookie token; null when unknown, ended or timed out.
    std::shared_ptr<Session> find(const std::string& cookieToken);
    // At login: the session gets a new cookie token, so a token known before
    // login is worth nothing after it, and the logged-in time-out.
    void signIn(Session& session);
    // Ends the session on purpose (logout, too many logins): removes it from
    // the live list and marks it ended; true when it was live. Its page's token
    // is remembered as revoked (see `revoked`).
    bool remove(Session& session);
    // Removes and answers the sessions idle for longer than their time-out,
    // those whose browser closed and those that gave way to newer ones, with
    // the reason.
    std::vector<std::pair<std::shared_ptr<Session>, EndReason>> takeExpired();
    std::vector<std::shared_ptr<Session>> takeAll();
    // Removes the live session whose SessaoID is given, marks it ended and its
    // token revoked; null when none is live. The list's lock is held while looking.
    std::shared_ptr<Session> takeBySessaoId(const std::string& sessaoId);
    // The live sessions at this moment.
    std::vector<std::shared_ptr<Session>> live();
    size_t size();
    // The live sessions that have not logged in.
    size_t anonymousCount();
    std::chrono::milliseconds timeout() const { return limits_.timeout; }
    // True for the CSRF token of a session recently ended on purpose: a page of
    // a session that merely timed out may start over (see
    // WebApplication::reopen), one that was ended may not.
    bool revoked(const std::string& csrfToken);

private:
    using Live = std::map<std::string, std::shared_ptr<Session>>;

    bool expired(const Session& session, Session::Clock::time_point now) const;
    // Takes the session out of the live list and marks it ended; the list's lock is held.
    Live::iterator drop(Live::iterator it);
    // Makes room for one more session not logged in; the list's lock is held.
    void evictAnonymous();
    void revoke(const Session& session);

    SessionLimits limits_;
    std::chrono::milliseconds closeGrace_;
    std::mutex mutex_;
    Live byToken_;
    size_t anonymous_ = 0;
    std::vector<std::shared_ptr<Session>> evicted_;  // gave way; finished by the next takeExpired
    static constexpr size_t kRevokedKept = 4096;
    std::deque<std::string> revokedOrder_;
    std::unordered_set<std::string> revoked_;
};

}  // namespace vbi::web
