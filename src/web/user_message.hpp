#pragma once
// What the user reads when a gesture ends in an exception. A database that
// cannot be reached is told in one plain sentence, the same for every screen
// (db::kBancoIndisponivel): the client library's own text names the server's
// socket or host, which is the operator's business, so it goes to the log.
#include <exception>
#include <string>

#include "database/error.hpp"

namespace vbi::web {

inline constexpr const char* kDatabaseUnavailable = db::kBancoIndisponivel;

// True when the exception says the database could not be reached or went away.
bool databaseUnavailable(const std::exception& e);

// The exception's own text, or kDatabaseUnavailable (the real error logged).
std::string userMessage(const std::exception& e);

}  // namespace vbi::web
