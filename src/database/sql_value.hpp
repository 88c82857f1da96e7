#pragma once
// A value bound to a statement parameter: text, number, date/time or NULL.
// Empty text is stored as NULL, as the system has always done.
#include <chrono>
#include <optional>
#include <string>

namespace vbi::db {

using DateTime = std::chrono::sys_seconds;  // wall-clock time, no time zone

class SqlValue {
public:
    enum class Kind { Null, Text, Number, Date };

    static SqlValue null() { return SqlValue(Kind::Null, {}); }
    static SqlValue text(std::string value);
    static SqlValue number(double value);
    static SqlValue integer(long long value);
    static SqlValue date(DateTime value);

    Kind kind() const { return kind_; }
    bool isNull() const { return kind_ == Kind::Null; }
    // The value as PostgreSQL's text input form; empty for NULL.
    const std::string& wireText() const { return wire_; }

private:
    SqlValue(Kind kind, std::string wire) : kind_(kind), wire_(std::move(wire)) {}
    Kind kind_;
    std::string wire_;
};

// "YYYY-MM-DD HH:MM:SS", the form PostgreSQL reads and writes for timestamps.
std::string formatIsoDateTime(DateTime value);
// Reads "YYYY-MM-DD[ HH:MM:SS[.fff]]"; nullopt when the text is not such a date.
std::optional<DateTime> parseIsoDateTime(std::string_view text);

}  // namespace vbi::db
