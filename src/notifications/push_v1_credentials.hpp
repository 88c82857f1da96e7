#pragma once
// The push service's HTTP v1 credentials: the installation's service-account
// file, a JWT signed with its key (RS256) and the access token it is exchanged
// for, kept until shortly before it expires.
#include <chrono>
#include <string>

namespace vbi::notifications {

struct ContaServico {
    std::string projectId;
    std::string clientEmail;
    std::string privateKeyId;
    std::string privateKeyPem;
    std::string tokenUri;
};

// Throws std::runtime_error when the file cannot be read or lacks a member.
ContaServico leContaServico(const std::string& arquivo);

// header.claims.signature, each part base64url; RS256 with the PEM key.
std::string assinaJwt(const ContaServico& conta, std::chrono::system_clock::time_point agora);

// An access token for the account, from the cache or from its token URI.
// Throws when the exchange fails or the answer holds no token.
std::string tokenDeAcesso(const ContaServico& conta);

}  // namespace vbi::notifications
