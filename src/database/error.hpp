#pragma once
// Errors raised by the database: the server's message text and its SQLSTATE.
#include <stdexcept>
#include <string>

namespace vbi::db {

class DbError : public std::runtime_error {
public:
    DbError(const std::string& message, std::string sqlstate)
        : std::runtime_error(message), sqlstate_(std::move(sqlstate)) {}

    // Five-character SQLSTATE; "08001" when no connection could be made.
    const std::string& sqlstate() const { return sqlstate_; }

private:
    std::string sqlstate_;
};

}  // namespace vbi::db
