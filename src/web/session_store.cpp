/*
 * Keeps the live sessions in a map keyed by cookie token, all under one lock, and counts those not
 * logged in so create can make the least recently used one give way at the limit. Sessions leave
 * the map only through drop, which marks them ended. Sessions ended by time-out, a closed browser
 * or eviction are handed to the caller by takeExpired, while remove and takeBySessaoId also
 * remember the CSRF token in a bounded revoked list. find answers nothing for an ended or idle
 * session but leaves its removal to that sweep.
 */
#include "web/session_store.hpp"

#include <stdexcept>
#include <sys/random.h>

#include "web/signed_token.hpp"

namespace vbi::web {

std::string randomToken() {
    unsigned char bytes[16];
    size_t filled = 0;
    // getrandom may fill fewer bytes than asked, so the loop resumes where it stopped; a failure
    // throws.
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) throw std::runtime_error("sem fonte de números aleatórios");
        filled += static_cast<size_t>(n);
    }
    constexpr const char* kDigits = "0123456789abcdef";
    std::string out;
    // Each of the 16 bytes becomes two hex digits, high nibble first: byte 0x3a writes "3a",
    // giving 32 digits in all.
    for (const unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

std::shared_ptr<Session> SessionStore::create(ClientInfo client) {
    auto session = std::make_shared<Session>(randomToken(), randomToken(), issueSignedToken(), std::move(client));
    std::lock_guard lock(mutex_);
    // At the limit one anonymous session gives way: with maxAnonymous 2000 and 2000 live, creating
    // another evicts the least recently used.
    if (anonymous_ >= limits_.maxAnonymous) evictAnonymous();
    byToken_[session->cookieToken()] = session;
    ++anonymous_;
    return session;
}

void SessionStore::evictAnonymous() {
    auto oldest = byToken_.end();
    for (auto it = byToken_.begin(); it != byToken_.end(); ++it)
        if (!it->second->signedIn() && (oldest == byToken_.end() || it->second->lastRequest() < oldest->second->lastRequest()))
            oldest = it;
    if (oldest == byToken_.end()) return;
    // The evicted session waits in evicted_ so the next takeExpired reports it with the Timeout
    // reason.
    evicted_.push_back(oldest->second);
    drop(oldest);
}

SessionStore::Live::iterator SessionStore::drop(Live::iterator it) {
    it->second->ended_ = true;
    // Only anonymous sessions are counted, which keeps anonymous_ equal to the sessions in the map
    // not logged in; the next iterator comes back for erasing loops.
    if (!it->second->signedIn()) --anonymous_;
    return byToken_.erase(it);
}

bool SessionStore::expired(const Session& session, Session::Clock::time_point now) const {
    // Strictly longer than the time-out: under the 300000 ms anonymous limit a session idle
    // exactly 300000 ms is still live.
    return now - session.lastRequest() > (session.signedIn() ? limits_.timeout : limits_.anonymousTimeout);
}

std::shared_ptr<Session> SessionStore::find(const std::string& cookieToken) {
    std::lock_guard lock(mutex_);
    const auto it = byToken_.find(cookieToken);
    // An ended or idle session stays in the map until takeExpired removes it.
    if (it == byToken_.end() || it->second->ended() || expired(*it->second, Session::Clock::now())) return nullptr;
    return it->second;
}

void SessionStore::signIn(Session& session) {
    std::lock_guard lock(mutex_);
    const auto it = byToken_.find(session.cookieToken_);
    if (it == byToken_.end()) return;
    // keep holds the session while its entry is erased and re-inserted under a new token; the old
    // token then finds nothing.
    std::shared_ptr<Session> keep = it->second;
    byToken_.erase(it);
    // exchange answers the previous state, so a session signed in twice is taken off the anonymous
    // count only once.
    if (!session.signedIn_.exchange(true)) --anonymous_;
    session.cookieToken_ = randomToken();
    byToken_[session.cookieToken_] = std::move(keep);
}

void SessionStore::revoke(const Session& session) {
    // A token already remembered is not queued twice; past 4096 the oldest is forgotten. Called
    // with the lock held.
    if (!revoked_.insert(session.csrfToken()).second) return;
    revokedOrder_.push_back(session.csrfToken());
    if (revokedOrder_.size() > kRevokedKept) {
        revoked_.erase(revokedOrder_.front());
        revokedOrder_.pop_front();
    }
}

bool SessionStore::revoked(const std::string& csrfToken) {
    std::lock_guard lock(mutex_);
    return revoked_.count(csrfToken) > 0;
}

bool SessionStore::remove(Session& session) {
    std::lock_guard lock(mutex_);
    // The session is marked ended and revoked even when no longer live, in which case false comes
    // back.
    session.ended_ = true;
    revoke(session);
    const auto it = byToken_.find(session.cookieToken_);
    if (it == byToken_.end()) return false;
    drop(it);
    return true;
}

std::vector<std::pair<std::shared_ptr<Session>, EndReason>> SessionStore::takeExpired() {
    std::vector<std::pair<std::shared_ptr<Session>, EndReason>> out;
    const auto now = Session::Clock::now();
    std::lock_guard lock(mutex_);
    for (std::shared_ptr<Session>& session : evicted_) out.emplace_back(std::move(session), EndReason::Timeout);
    evicted_.clear();
    for (auto it = byToken_.begin(); it != byToken_.end();) {
        const std::optional<Session::Clock::time_point> closing = it->second->closingSince();
        // A page that announced its closing and did not return within closeGrace counts as closed
        // by the browser; that reason takes precedence over Timeout.
        const bool browserClosed = closing && now - *closing > closeGrace_;
        if (browserClosed || expired(*it->second, now)) {
            out.emplace_back(it->second, browserClosed ? EndReason::BrowserClosed : EndReason::Timeout);
            it = drop(it);
        } else {
            ++it;
        }
    }
    return out;
}

std::vector<std::shared_ptr<Session>> SessionStore::takeAll() {
    std::lock_guard lock(mutex_);
    // evicted_ is cleared after the move so it is surely empty; these sessions come back without a
    // reason.
    std::vector<std::shared_ptr<Session>> out = std::move(evicted_);
    evicted_.clear();
    while (!byToken_.empty()) {
        out.push_back(byToken_.begin()->second);
        drop(byToken_.begin());
    }
    return out;
}

std::shared_ptr<Session> SessionStore::takeBySessaoId(const std::string& sessaoId) {
    std::lock_guard lock(mutex_);
    for (auto it = byToken_.begin(); it != byToken_.end(); ++it) {
        if (it->second->sessaoId() != sessaoId) continue;
        std::shared_ptr<Session> found = it->second;
        revoke(*found);
        drop(it);
        return found;
    }
    return nullptr;
}

std::vector<std::shared_ptr<Session>> SessionStore::live() {
    std::vector<std::shared_ptr<Session>> out;
    std::lock_guard lock(mutex_);
    for (const auto& [token, session] : byToken_) out.push_back(session);
    return out;
}

size_t SessionStore::size() {
    std::lock_guard lock(mutex_);
    return byToken_.size();
}

size_t SessionStore::anonymousCount() {
    std::lock_guard lock(mutex_);
    return anonymous_;
}

}  // namespace vbi::web
