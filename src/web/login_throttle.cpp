#include "web/login_throttle.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

#include "base/text.hpp"
#include "base/text_case.hpp"

namespace vbi {
namespace {

// Failures this old are forgotten first.
constexpr auto kForgetAfter = std::chrono::hours(1);

// When every remembered pair is being slowed, failures of new pairs count
// against their client address alone, kept in the same table under a key no
// pair has (a pair's key always holds the separator '\x1f'), and at most
// kMaxPairs of them beside the pairs.
std::string addressKey(const std::string& address) { return '\x1e' + address; }

std::string addressOf(const std::string& pairKey) { return pairKey.substr(pairKey.rfind('\x1f') + 1); }

bool isAddressKey(const std::string& key) { return key.find('\x1f') == std::string::npos; }

template <class Table>
void forgetIdlestAddress(Table& table) {
    auto idlest = table.end();
    for (auto it = table.begin(); it != table.end(); ++it)
        if (isAddressKey(it->first) && (idlest == table.end() || it->second.lastFailure < idlest->second.lastFailure)) idlest = it;
    if (idlest != table.end()) table.erase(idlest);
}

template <class Table>
bool waiting(const Table& table, const std::string& key, std::chrono::steady_clock::time_point now) {
    const auto it = table.find(key);
    return it != table.end() && now < it->second.waitUntil;
}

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
        const auto now = Clock::now();
        if (waiting(pairs_, key, now) || waiting(pairs_, addressKey(address), now)) {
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
    std::string counted = key;
    if (!pairs_.count(key)) {
        const size_t before = pairs_.size();
        makeRoom(now);
        // No room was made: every pair kept is being slowed, and a flood of
        // new names from one address slows that address.
        if (pairs_.size() >= kMaxPairs && pairs_.size() == before) {
            counted = addressKey(addressOf(key));
            if (!pairs_.count(counted) && pairs_.size() >= 2 * kMaxPairs) forgetIdlestAddress(pairs_);
        }
    }
    Pair& pair = pairs_[counted];
    ++pair.failures;
    pair.lastFailure = now;
    const int doublings = pair.failures - kFreeFailures - 1;
    if (doublings >= 0) pair.waitUntil = now + std::min<std::chrono::seconds>(kFirstWait * (1 << std::min(doublings, 6)), kLongestWait);
}

void LoginThrottle::makeRoom(Clock::time_point now) {
    if (pairs_.size() < kMaxPairs) return;
    std::erase_if(pairs_, [&](const auto& item) { return now - item.second.lastFailure > kForgetAfter; });
    if (pairs_.size() < kMaxPairs) return;
    // Still full: an eighth goes at once, so that this scan is rare. Only
    // pairs with free failures left may go (forgetting a slowed pair would
    // give it fresh guesses), those with the fewest failures and idle longest
    // first: a flood of junk names makes room only among its own.
    using Rank = std::tuple<int, Clock::time_point, const std::string*>;
    std::vector<Rank> candidates;
    for (const auto& [key, pair] : pairs_)
        if (pair.failures < kFreeFailures && !isAddressKey(key)) candidates.emplace_back(pair.failures, pair.lastFailure, &key);
    if (candidates.empty()) return;
    const auto cut = candidates.begin() + static_cast<long>(std::min(candidates.size(), pairs_.size() / 8));
    std::nth_element(candidates.begin(), cut - 1, candidates.end());
    std::vector<std::string> leaving;
    for (auto it = candidates.begin(); it != cut; ++it) leaving.push_back(*std::get<2>(*it));
    for (const std::string& key : leaving) pairs_.erase(key);
}

}  // namespace vbi
