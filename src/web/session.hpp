#pragma once
// One browser's web session: its values, its screens and its lock. The
// requests of a session run one at a time under `mutex()`.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "web/background_outbox.hpp"
#include "web/commands.hpp"
#include "web/screen.hpp"
#include "web/session_values.hpp"

namespace vbi::web {

struct ClientInfo {
    std::string address;    // the client's IP address
    std::string userAgent;  // the browser's user-agent header
};

enum class EndReason { Logout, Timeout, BrowserClosed, TooManyLogins, Terminated, Shutdown };

class Session : public std::enable_shared_from_this<Session> {
public:
    using Clock = std::chrono::steady_clock;

    Session(std::string sessaoId, std::string cookieToken, std::string csrfToken, ClientInfo client);
    ~Session();

    std::mutex& mutex() { return mutex_; }
    // The session's lock for one request, unless `maxWaiting` requests of the
    // session already wait for it (nullopt): each waiting request holds an
    // HTTP worker, so one browser firing requests in parallel must not hold them all.
    std::optional<std::unique_lock<std::mutex>> takeTurn(int maxWaiting);
    SessionValues values;
    ClientInfo client;

    // SessaoID as given at creation; readable without the session's lock.
    const std::string& sessaoId() const { return sessaoId_; }
    const std::string& cookieToken() const { return cookieToken_; }
    const std::string& csrfToken() const { return csrfToken_; }
    Clock::time_point lastRequest() const { return Clock::time_point(Clock::duration(lastRequest_.load())); }
    std::chrono::system_clock::time_point lastRequestWallClock() const {
        return std::chrono::system_clock::time_point(std::chrono::system_clock::duration(lastRequestWall_.load()));
    }
    // Every request; it also cancels a pending browser close.
    void touch();
    bool ended() const { return ended_; }
    // Logged in: the session has its own time-out and does not count among
    // those that may give way to newer ones.
    bool signedIn() const { return signedIn_; }

    // The page that holds the session's screens: each page load gets the next
    // number, so a page replaced by a newer one (another tab, a reload) no
    // longer speaks for the session.
    long long newPage() { return ++page_; }
    long long page() const { return page_; }
    // The page said it is going away (the browser or tab closed, or it left).
    void closing() { closingSince_ = Clock::now().time_since_epoch().count(); }
    std::optional<Clock::time_point> closingSince() const {
        const Clock::rep since = closingSince_.load();
        return since == 0 ? std::nullopt : std::optional(Clock::time_point(Clock::duration(since)));
    }

    // Takes ownership of a screen and gives it its place; answers it.
    Screen& adopt(std::unique_ptr<Screen> screen, const std::string& className, Placement placement,
                  const std::string& caption, const Screen* opener, std::optional<long long> grantOption);
    Screen* find(const std::string& screenId) const;
    // An element id no other element of the session's pages carries (widgets:
    // one indicator shown twice, or in a page and a preview at once, gets two).
    std::string newElementId(const std::string& prefix) { return prefix + std::to_string(nextScreenNumber_++); }
    // The tab a menu option opened: two options with one caption are two tabs.
    Screen* findTab(long long option) const;
    // The screen and every screen it opened, most recent first.
    std::vector<Screen*> withDescendants(const Screen& screen) const;
    void release(const Screen& screen);  // frees it; children are released by the caller first
    std::vector<Screen*> screens() const;

    // Files offered for download, by their one-time token: temp files, removed
    // once downloaded or when the session ends.
    struct Download {
        std::filesystem::path file;
        std::string fileName;
        std::string contentType;
    };
    std::map<std::string, Download> downloads;

    // The background work of the session and what it has for the browser.
    SaidaSegundoPlano segundoPlano;

    // Commands kept for the next page the browser loads (after a redirect).
    Commands pending;

private:
    friend class SessionStore;
    std::mutex mutex_;
    std::atomic<int> waiting_{0};  // requests blocked on mutex_
    const std::string sessaoId_;
    std::string cookieToken_;
    std::string csrfToken_;
    // Written by the session's own requests, read by the store's time-out sweep.
    std::atomic<Clock::rep> lastRequest_{0};
    std::atomic<std::chrono::system_clock::rep> lastRequestWall_{0};
    std::atomic<bool> ended_{false};
    std::atomic<bool> signedIn_{false};
    std::atomic<Clock::rep> closingSince_{0};
    long long page_ = 0;
    long long nextScreenNumber_ = 1;
    std::vector<std::unique_ptr<Screen>> screens_;
};

}  // namespace vbi::web
