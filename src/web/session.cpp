/*
 * Implements a session's lifetime and the screens it owns. Each adopted screen gets a number from
 * a counter shared with newElementId and the id of the screen that opened it, so withDescendants
 * can gather a whole subtree that callers release from the leaves up. takeTurn hands out the
 * session's lock to one request at a time and bounds how many may wait for it.
 */
#include "web/session.hpp"

#include <algorithm>

namespace vbi::web {

Session::Session(std::string sessaoId, std::string cookieToken, std::string csrfToken, ClientInfo clientInfo)
    : client(std::move(clientInfo)), sessaoId_(sessaoId), cookieToken_(std::move(cookieToken)), csrfToken_(std::move(csrfToken)) {
    // sessaoId was copied into the const member above, so moving it here still leaves both holding
    // the identifier.
    values.SessaoID = std::move(sessaoId);
    touch();
}

// Files offered and never fetched go with the session.
Session::~Session() {
    std::error_code ignored;
    // The error_code overload keeps a file that is already gone from throwing out of the
    // destructor.
    for (const auto& [token, offered] : downloads) std::filesystem::remove(offered.file, ignored);
}

std::optional<std::unique_lock<std::mutex>> Session::takeTurn(int maxWaiting) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (lock) return lock;
    // fetch_add answers the count before this request joined: with maxWaiting 2 and two already
    // waiting, the third sees 2, undoes its increment and is refused.
    if (waiting_.fetch_add(1) >= maxWaiting) {
        --waiting_;
        return std::nullopt;
    }
    lock.lock();
    --waiting_;
    return lock;
}

void Session::touch() {
    lastRequest_ = Clock::now().time_since_epoch().count();
    lastRequestWall_ = std::chrono::system_clock::now().time_since_epoch().count();
    // Zero is what closingSince reads as no pending close, so any request cancels one.
    closingSince_ = 0;
}

Screen& Session::adopt(std::unique_ptr<Screen> screen, const std::string& className, Placement placement,
                       const std::string& caption, const Screen* opener, std::optional<long long> grantOption) {
    // The counter is shared with newElementId, so each number is handed out once per session.
    screen->id_ = "tela" + std::to_string(nextScreenNumber_++);
    screen->className_ = className;
    screen->placement_ = placement;
    screen->caption_ = caption;
    screen->openerId_ = opener ? opener->id() : std::string();
    // A screen opened without an option of its own inherits its opener's grant.
    screen->grantOption_ = grantOption ? grantOption : (opener ? opener->grantOption() : std::nullopt);
    screens_.push_back(std::move(screen));
    return *screens_.back();
}

Screen* Session::find(const std::string& screenId) const {
    for (const auto& s : screens_)
        if (s->id() == screenId) return s.get();
    return nullptr;
}

Screen* Session::findTab(long long option) const {
    for (const auto& s : screens_)
        if (s->placement() == Placement::Tab && s->grantOption() == option) return s.get();
    return nullptr;
}

std::vector<Screen*> Session::withDescendants(const Screen& root) const {
    // Breadth-first: each found screen's children are appended and visited in turn; reversing then
    // puts the deepest screens first and the root last, the order release needs.
    std::vector<Screen*> found{find(root.id())};
    for (size_t i = 0; i < found.size(); ++i)
        for (const auto& s : screens_)
            if (s->openerId() == found[i]->id()) found.push_back(s.get());
    std::reverse(found.begin(), found.end());
    return found;
}

void Session::release(const Screen& screen) {
    std::erase_if(screens_, [&](const std::unique_ptr<Screen>& s) { return s.get() == &screen; });
}

std::vector<Screen*> Session::screens() const {
    std::vector<Screen*> out;
    for (const auto& s : screens_) out.push_back(s.get());
    return out;
}

}  // namespace vbi::web
