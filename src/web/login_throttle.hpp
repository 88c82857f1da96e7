#pragma once
// Failed logins slowed per login name and client address together, whatever
// the way in (login form, start URL, "/validalogin", "/painel") and across
// sessions. After a few free failures each one makes the pair wait twice as
// long before its next attempt, up to a ceiling: a delay, never a lock-out,
// and a name guessed at from one address is not slowed from another.
//
// An attempt during the wait is answered at once as a failed one, without
// looking at the password, and counts as one: waiting holds neither a worker
// thread nor the session's lock. A success clears the pair's count. At most
// kMaxPairs pairs are kept, never by forgetting one that is being slowed.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace vbi {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::seconds kFirstWait{1};
    static constexpr std::chrono::seconds kLongestWait{60};
    static constexpr size_t kMaxPairs = 10000;

    // Runs `check` unless the pair must still wait; answers its result, or
    // false while waiting. `check` answers true for a valid login, false for a
    // wrong one, nullopt when it could not tell (the database was away), which
    // counts for nothing.
    bool attempt(const std::string& login, const std::string& address, const std::function<std::optional<bool>()>& check);

private:
    struct Pair {
        int failures = 0;
        Clock::time_point lastFailure;
        Clock::time_point waitUntil;
    };
    static std::string keyOf(const std::string& login, const std::string& address);
    void failed(const std::string& key, Clock::time_point now);
    void makeRoom(Clock::time_point now);

    std::mutex mutex_;
    std::unordered_map<std::string, Pair> pairs_;
};

}  // namespace vbi
