#include "web/login_throttle.hpp"

#include <algorithm>
#include <vector>

#include "base/text.hpp"
#include "base/text_case.hpp"

namespace vbi {
namespace {

// A pair whose last failure is this old is forgotten first.
constexpr auto kForgetAfter = std::chrono::hours(1);

}  // namespace

std::string LoginThrottle::keyOf(const std::string& login, const std::string& address) {
    // The name as validaLogin compares it, so "admin" and " A D M I N " are one name.
    return maiusculas(semBrancos(login)) + '\x1f' + address;
}

bool LoginThrottle::attempt(const std::string& login, const std::string& address,
                            const std::function<std::optional<bool>()>& check) {
    const std::string key = keyOf(login, address);
    {
        std::lock_guard lock(mutex_);
        const auto it = pairs_.find(key);
        const auto now = Clock::now();
        if (it != pairs_.end() && now < it->second.waitUntil) {
            failed(key, now);
            return false;
        }
    }
    // The password check reads the database: outside the lock.
    const std::optional<bool> valid = check();
    if (!valid) return false;
    std::lock_guard lock(mutex_);
    if (*valid)
        pairs_.erase(key);
    else
        failed(key, Clock::now());
    return *valid;
}

void LoginThrottle::failed(const std::string& key, Clock::time_point now) {
    if (!pairs_.count(key)) makeRoom(now);
    Pair& pair = pairs_[key];
    ++pair.failures;
    pair.lastFailure = now;
    const int doublings = pair.failures - kFreeFailures - 1;
    if (doublings >= 0) pair.waitUntil = now + std::min<std::chrono::seconds>(kFirstWait * (1 << std::min(doublings, 6)), kLongestWait);
}

void LoginThrottle::makeRoom(Clock::time_point now) {
    if (pairs_.size() < kMaxPairs) return;
    std::erase_if(pairs_, [&](const auto& item) { return now - item.second.lastFailure > kForgetAfter; });
    if (pairs_.size() < kMaxPairs) return;
    // Still full: the eighth idle longest goes, so that this scan is rare.
    std::vector<Clock::time_point> ages;
    ages.reserve(pairs_.size());
    for (const auto& [key, pair] : pairs_) ages.push_back(pair.lastFailure);
    const auto cut = ages.begin() + static_cast<long>(ages.size() / 8);
    std::nth_element(ages.begin(), cut, ages.end());
    std::erase_if(pairs_, [&](const auto& item) { return item.second.lastFailure <= *cut; });
}

}  // namespace vbi
