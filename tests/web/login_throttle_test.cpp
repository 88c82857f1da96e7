// The login throttle's memory under a flood of junk names: a pair that has
// used its free failures is never forgotten to make room, and once every
// remembered pair is such a pair, the flooding address itself is slowed.
#include <gtest/gtest.h>

#include "web/login_throttle.hpp"

namespace vbi {
namespace {

constexpr int kFree = LoginThrottle::kFreeFailures;
constexpr int kFull = static_cast<int>(LoginThrottle::kMaxPairs);

// Tries a login whose password check answers `right`; true when it logged in.
// `compared` counts the checks that actually ran.
bool tenta(LoginThrottle& freio, const std::string& nome, const std::string& endereco, bool right, int* compared = nullptr) {
    return freio.attempt(nome, endereco, [&]() -> std::optional<bool> {
        if (compared) ++*compared;
        return right;
    });
}

TEST(LoginThrottle, AFloodOfJunkNamesNeverGivesASlowedPairFreshGuesses) {
    LoginThrottle freio;
    for (int i = 0; i < kFree + 3; ++i) EXPECT_FALSE(tenta(freio, "admin", "10.0.0.1", false));
    // Junk names, interleaved from the target's address and from others, twice
    // what the table holds.
    for (int i = 0; i < 2 * kFull; ++i)
        EXPECT_FALSE(tenta(freio, "lixo" + std::to_string(i), i % 3 ? "10.0.0.1" : "10.0.0." + std::to_string(2 + i % 50), false));
    // Had the pair been forgotten, this would be its first failure and the
    // right password would then get in.
    EXPECT_FALSE(tenta(freio, "admin", "10.0.0.1", false));
    int compared = 0;
    EXPECT_FALSE(tenta(freio, "admin", "10.0.0.1", true, &compared));
    EXPECT_EQ(compared, 0) << "still slowed: the password is not even compared";
    // Junk that never used its free failures is what made room: a fresh name still gets in.
    EXPECT_TRUE(tenta(freio, "ana", "10.0.0.1", true));
}

TEST(LoginThrottle, WhenEverySlotHoldsASlowedPairTheFloodingAddressIsSlowed) {
    LoginThrottle freio;
    for (int i = 0; i < kFull; ++i)
        for (int f = 0; f < kFree; ++f) tenta(freio, "lixo" + std::to_string(i), "10.0.1." + std::to_string(i % 200), false);
    // No room left: new names from one address count against the address.
    for (int i = 0; i <= kFree; ++i) EXPECT_FALSE(tenta(freio, "novo" + std::to_string(i), "10.7.7.7", false));
    int compared = 0;
    EXPECT_FALSE(tenta(freio, "ana", "10.7.7.7", true, &compared)) << "any name from the flooding address waits";
    EXPECT_EQ(compared, 0);
    // Not a lock-out of everyone: another address still gets in, and so do
    // the pairs already remembered.
    EXPECT_TRUE(tenta(freio, "ana", "10.8.8.8", true));
    EXPECT_TRUE(tenta(freio, "lixo1", "10.0.1.1", true));
}

}  // namespace
}  // namespace vbi
