#pragma once
// Errors raised by the database: the server's message text and its SQLSTATE.
#include <stdexcept>
#include <string>

namespace vbi::db {

// What a database that cannot be reached says to users, on every screen and
// after every screen's own prefix: the client library's text names the
// server's socket or host, the operator's business, and goes to the log.
inline constexpr const char* kBancoIndisponivel = "Banco de dados indisponível. Tente novamente em instantes.";

class DbError : public std::runtime_error {
public:
    // `primary`: the server's primary message when `message` adds its detail;
    // empty when the message is all there is.
    DbError(const std::string& message, std::string sqlstate, std::string primary = {})
        : std::runtime_error(message), sqlstate_(std::move(sqlstate)),
          primary_(primary.empty() ? message : std::move(primary)) {}

    // Five-character SQLSTATE; "08001" when no connection could be made.
    const std::string& sqlstate() const { return sqlstate_; }
    // The server's one-line account of the error, without the detail that
    // quotes the rows or values involved.
    const std::string& primary() const { return primary_; }

private:
    std::string sqlstate_;
    std::string primary_;
};

}  // namespace vbi::db
