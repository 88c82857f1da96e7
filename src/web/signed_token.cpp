/*
 * Issues and checks tokens of 64 hex digits: 32 random ones followed by 32 from an HMAC-SHA256 of
 * them, keeping the first 16 bytes of the digest. The key is a static local drawn on first use and
 * kept only in memory, so tokens issued before a restart no longer check.
 */
#include "web/signed_token.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "common/secret_compare.hpp"
#include "web/session_store.hpp"

namespace vbi::web {
namespace {

constexpr size_t kRandomDigits = 32;

std::string signatureOf(const std::string& random) {
    // Two random tokens give a key of 64 characters.
    static const std::string key = randomToken() + randomToken();
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(random.data()),
         random.size(), mac, &length);
    constexpr const char* kDigits = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < 16; ++i) {
        out += kDigits[mac[i] >> 4];
        out += kDigits[mac[i] & 0xF];
    }
    return out;
}

}  // namespace

std::string issueSignedToken() {
    const std::string random = randomToken();
    return random + signatureOf(random);
}

bool isSignedToken(const std::string& token) {
    // Checking the length first keeps both substr calls within the token.
    if (token.size() != 2 * kRandomDigits) return false;
    const std::string random = token.substr(0, kRandomDigits);
    return sameSecret(token.substr(kRandomDigits), signatureOf(random));
}

}  // namespace vbi::web
