/*
 * Obtains push-service access tokens for a service account. leContaServico reads the account's
 * JSON file; assinaJwt signs an RS256 JWT with its private key through OpenSSL; trocaJwtPorToken
 * posts that JWT to the token URI with libcurl and returns the token with its renewal time.
 * tokenDeAcesso keeps one token per account in a process-wide cache under a mutex and exchanges a
 * new JWT only once the kept one reaches its renewal time.
 */
#include "notifications/push_v1_credentials.hpp"

#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sstream>
#include <stdexcept>

#include "base/base64.hpp"
#include "notifications/curl_session.hpp"

namespace vbi::notifications {
namespace {

using Json = nlohmann::ordered_json;
using Clock = std::chrono::system_clock;

constexpr auto kJwtLifetime = std::chrono::hours(1);
// Tokens count as expired this long before the service's expiry, so none is used right at its
// edge.
constexpr auto kRenewBeforeExpiry = std::chrono::minutes(5);
constexpr const char* kScope = "https://www.googleapis.com/auth/firebase.messaging";
constexpr long kTimeoutSeconds = 30;

// Returns the base64url signature; throws runtime_error when the PEM holds no readable private key
// or signing fails.
std::string assinaRs256(const std::string& input, const std::string& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    if (!key) throw std::runtime_error("chave privada da conta de serviço ilegível");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t size = 0;
    // The first EVP_DigestSign, with a null buffer, only reports the largest signature size; the
    // second signs, and resize keeps the bytes actually written.
    if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &size, reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1)
        throw std::runtime_error("falha ao assinar o token da conta de serviço");
    std::string signature(size, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(input.data()), input.size()) != 1)
        throw std::runtime_error("falha ao assinar o token da conta de serviço");
    signature.resize(size);
    return base64Url(signature);
}

std::string urlEncode(CURL* curl, const std::string& text) {
    std::unique_ptr<char, decltype(&curl_free)> out(curl_easy_escape(curl, text.c_str(), static_cast<int>(text.size())),
                                                     &curl_free);
    return out ? std::string(out.get()) : std::string();
}

struct TokenGuardado {
    std::string token;
    Clock::time_point validoAte;
};

std::mutex cacheMutex;
// Shared by every thread of the process; only touched under cacheMutex.
std::map<std::string, TokenGuardado> cache;  // by client e-mail and token URI

TokenGuardado trocaJwtPorToken(const ContaServico& conta) {
    // Taken before the request, so the renewal time counts from before the exchange, not after it.
    const Clock::time_point agora = Clock::now();
    CurlSession session;
    CURL* curl = session.handle();
    const std::string form = "grant_type=" + urlEncode(curl, "urn:ietf:params:oauth:grant-type:jwt-bearer") +
                             "&assertion=" + urlEncode(curl, assinaJwt(conta, agora));
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, conta.tokenUri.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendToString);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
    if (session.perform() != CURLE_OK)
        throw std::runtime_error("Falha ao obter o token de acesso do serviço de push: " + session.error());
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const Json answer = Json::parse(reply, nullptr, false);
    // Any status but 200, a reply that is not JSON, or one without a string access_token throws,
    // reporting the HTTP status.
    if (status != 200 || !answer.is_object() || !answer.contains("access_token") || !answer["access_token"].is_string())
        throw std::runtime_error("Falha ao obter o token de acesso do serviço de push: HTTP " + std::to_string(status));
    const long long expiresIn = answer.value("expires_in", 3600LL);
    // With expires_in absent the token is taken to last 3600 seconds, so renewal falls at agora
    // plus 55 minutes.
    return {answer["access_token"].get<std::string>(), agora + std::chrono::seconds(expiresIn) - kRenewBeforeExpiry};
}

}  // namespace

ContaServico leContaServico(const std::string& arquivo) {
    std::ifstream in(arquivo);
    if (!in) throw std::runtime_error("Arquivo da conta de serviço não encontrado: " + arquivo);
    std::stringstream text;
    text << in.rdbuf();
    // Parsed without exceptions: malformed JSON is not an object, so member throws for project_id.
    const Json j = Json::parse(text.str(), nullptr, false);
    const auto member = [&](const char* name) {
        if (!j.is_object() || !j.contains(name) || !j[name].is_string())
            throw std::runtime_error(std::string("Arquivo da conta de serviço sem \"") + name + "\": " + arquivo);
        return j[name].get<std::string>();
    };
    // Braced initialisers run left to right, so the first missing one of project_id, client_email,
    // private_key and token_uri is reported; private_key_id is optional and stays empty.
    ContaServico conta{member("project_id"), member("client_email"), "", member("private_key"), member("token_uri")};
    if (j.contains("private_key_id") && j["private_key_id"].is_string()) conta.privateKeyId = j["private_key_id"];
    return conta;
}

std::string assinaJwt(const ContaServico& conta, Clock::time_point agora) {
    Json header{{"alg", "RS256"}, {"typ", "JWT"}};
    if (!conta.privateKeyId.empty()) header["kid"] = conta.privateKeyId;
    // iat is seconds since the epoch and exp one hour later: iat 1000 gives exp 4600.
    const long long iat = std::chrono::duration_cast<std::chrono::seconds>(agora.time_since_epoch()).count();
    const Json claims{{"iss", conta.clientEmail},
                      {"scope", kScope},
                      {"aud", conta.tokenUri},
                      {"iat", iat},
                      {"exp", iat + std::chrono::duration_cast<std::chrono::seconds>(kJwtLifetime).count()}};
    const std::string signingInput = base64Url(header.dump()) + "." + base64Url(claims.dump());
    return signingInput + "." + assinaRs256(signingInput, conta.privateKeyPem);
}

std::string tokenDeAcesso(const ContaServico& conta) {
    // The newline keeps the e-mail and the URI apart within one key.
    const std::string key = conta.clientEmail + "\n" + conta.tokenUri;
    // The lock is held through the exchange, so concurrent callers for an expired token wait and
    // then read the fresh one instead of exchanging again.
    std::lock_guard lock(cacheMutex);
    const auto it = cache.find(key);
    if (it != cache.end() && Clock::now() < it->second.validoAte) return it->second.token;
    // A failed exchange throws before the cache is written, so the old entry stays and, being past
    // its renewal time, is not returned.
    TokenGuardado fresh = trocaJwtPorToken(conta);
    cache[key] = fresh;
    return fresh.token;
}

}  // namespace vbi::notifications
