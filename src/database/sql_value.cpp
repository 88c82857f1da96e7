/*
 * Builds parameter values as a kind plus PostgreSQL's text input form, turning empty text and
 * non-finite numbers into NULL, and converts whole-second times to and from "YYYY-MM-DD HH:MM:SS".
 */
#include "database/sql_value.hpp"

#include <cmath>
#include <cstdio>
#include <fmt/format.h>

namespace vbi::db {

SqlValue SqlValue::text(std::string value) {
    if (value.empty()) return null();
    return SqlValue(Kind::Text, std::move(value));
}

SqlValue SqlValue::number(double value) {
    if (!std::isfinite(value)) return null();
    return SqlValue(Kind::Number, fmt::format("{}", value));
}

SqlValue SqlValue::integer(long long value) {
    return SqlValue(Kind::Number, std::to_string(value));
}

SqlValue SqlValue::date(DateTime value) {
    return SqlValue(Kind::Date, formatIsoDateTime(value));
}

std::string formatIsoDateTime(DateTime value) {
    using namespace std::chrono;
    // Flooring to days keeps the time of day non-negative for times before the epoch.
    const auto day = floor<days>(value);
    const year_month_day ymd{day};
    const hh_mm_ss hms{value - day};
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", int(ymd.year()), unsigned(ymd.month()),
                       unsigned(ymd.day()), hms.hours().count(), hms.minutes().count(),
                       hms.seconds().count());
}

std::optional<DateTime> parseIsoDateTime(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    const std::string copy(text);
    // %*[ T] skips the separator, and anything past the seconds, such as a fraction, is ignored; a
    // date alone reads 3 fields, a full time 6, and a time cut short is refused.
    const int read = std::sscanf(copy.c_str(), "%4d-%2d-%2d%*[ T]%2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s);
    if (read != 3 && read != 6) return std::nullopt;
    using namespace std::chrono;
    const year_month_day ymd{year{y}, month{unsigned(mo)}, day{unsigned(d)}};
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    return sys_days{ymd} + hours{h} + minutes{mi} + seconds{s};
}

}  // namespace vbi::db
