#include "web/session_store.hpp"

#include <stdexcept>
#include <sys/random.h>

namespace vbi::web {

std::string randomToken() {
    unsigned char bytes[16];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t n = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0) throw std::runtime_error("sem fonte de números aleatórios");
        filled += static_cast<size_t>(n);
    }
    constexpr const char* kDigits = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

std::shared_ptr<Session> SessionStore::create(ClientInfo client) {
    auto session = std::make_shared<Session>(randomToken(), randomToken(), randomToken(), std::move(client));
    std::lock_guard lock(mutex_);
    byToken_[session->cookieToken()] = session;
    return session;
}

bool SessionStore::expired(const Session& session, Session::Clock::time_point now) const {
    return now - session.lastRequest() > timeout_;
}

std::shared_ptr<Session> SessionStore::find(const std::string& cookieToken) {
    std::lock_guard lock(mutex_);
    const auto it = byToken_.find(cookieToken);
    if (it == byToken_.end() || it->second->ended() || expired(*it->second, Session::Clock::now())) return nullptr;
    return it->second;
}

void SessionStore::renewToken(Session& session) {
    std::lock_guard lock(mutex_);
    const auto it = byToken_.find(session.cookieToken_);
    if (it == byToken_.end()) return;
    std::shared_ptr<Session> keep = it->second;
    byToken_.erase(it);
    session.cookieToken_ = randomToken();
    byToken_[session.cookieToken_] = std::move(keep);
}

bool SessionStore::remove(Session& session) {
    std::lock_guard lock(mutex_);
    session.ended_ = true;
    return byToken_.erase(session.cookieToken_) > 0;
}

std::vector<std::pair<std::shared_ptr<Session>, EndReason>> SessionStore::takeExpired() {
    std::vector<std::pair<std::shared_ptr<Session>, EndReason>> out;
    const auto now = Session::Clock::now();
    std::lock_guard lock(mutex_);
    for (auto it = byToken_.begin(); it != byToken_.end();) {
        const std::optional<Session::Clock::time_point> closing = it->second->closingSince();
        const bool browserClosed = closing && now - *closing > closeGrace_;
        if (browserClosed || expired(*it->second, now)) {
            it->second->ended_ = true;
            out.emplace_back(it->second, browserClosed ? EndReason::BrowserClosed : EndReason::Timeout);
            it = byToken_.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

std::vector<std::shared_ptr<Session>> SessionStore::takeAll() {
    std::vector<std::shared_ptr<Session>> out;
    std::lock_guard lock(mutex_);
    for (auto& [token, session] : byToken_) {
        session->ended_ = true;
        out.push_back(session);
    }
    byToken_.clear();
    return out;
}

std::shared_ptr<Session> SessionStore::takeBySessaoId(const std::string& sessaoId) {
    std::lock_guard lock(mutex_);
    for (auto it = byToken_.begin(); it != byToken_.end(); ++it) {
        if (it->second->sessaoId() != sessaoId) continue;
        std::shared_ptr<Session> found = it->second;
        found->ended_ = true;
        byToken_.erase(it);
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

}  // namespace vbi::web
