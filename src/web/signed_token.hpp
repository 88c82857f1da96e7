#pragma once
// Tokens this process can recognise as its own without keeping them: a random
// part and its HMAC-SHA256 under a key drawn when the process starts. A page's
// CSRF token is one, so a login form that outlived its session still proves
// that it came from this server.
#include <string>

namespace vbi::web {

std::string issueSignedToken();
// True for a token issueSignedToken of this process gave out.
bool isSignedToken(const std::string& token);

}  // namespace vbi::web
