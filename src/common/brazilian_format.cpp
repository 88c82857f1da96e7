#include "common/brazilian_format.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <fmt/format.h>

namespace vbi {

std::string numeroSemFormato(std::string_view databaseText) {
    std::string out(databaseText);
    const size_t point = out.find('.');
    if (point == std::string::npos) return out;
    const size_t exponent = out.find_first_of("eE", point);
    std::string tail = exponent == std::string::npos ? std::string() : out.substr(exponent);
    std::string head = out.substr(0, exponent == std::string::npos ? out.size() : exponent);
    while (head.size() > point + 1 && head.back() == '0') head.pop_back();
    if (head.size() == point + 1) head.pop_back();
    else head[point] = ',';
    return head + tail;
}

std::string numeroDuasCasas(double value) {
    const long long cents = std::llround(std::fabs(value) * 100.0);
    const std::string whole = std::to_string(cents / 100);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
        grouped += whole[i];
    }
    const bool negative = value < 0 && cents != 0;
    return fmt::format("{}{},{:02}", negative ? "-" : "", grouped, cents % 100);
}

namespace {

// The digits of a decimal text with the position of its decimal point, the
// exponent ("1.5e-3") already applied.
struct Decimal {
    bool negative = false;
    std::string digits;   // without sign or point
    long pointAt = 0;     // digits before the point; may be negative or past the end
};

std::optional<Decimal> lerDecimal(std::string_view text) {
    Decimal d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
    bool point = false;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        const char c = text[i];
        if (c == '.' && !point) {
            point = true;
            d.pointAt = static_cast<long>(d.digits.size());
        } else if (c >= '0' && c <= '9') {
            d.digits += c;
        } else {
            return std::nullopt;
        }
    }
    if (d.digits.empty()) return std::nullopt;
    if (!point) d.pointAt = static_cast<long>(d.digits.size());
    if (i < text.size()) {
        long exponent = 0;
        const auto [end, ec] = std::from_chars(text.data() + i + 1 + (i + 1 < text.size() && text[i + 1] == '+'),
                                               text.data() + text.size(), exponent);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        d.pointAt += exponent;
    }
    return d;
}

}  // namespace

std::string numeroArredondado(std::string_view databaseText, int casas) {
    if (databaseText.empty()) return {};
    std::optional<Decimal> d = lerDecimal(databaseText);
    if (!d) return std::string(databaseText);
    // Zeros on the left until the point has a digit before it, and on the
    // right until every kept decimal and the rounding digit exist.
    if (d->pointAt < 1) {
        d->digits.insert(0, static_cast<size_t>(1 - d->pointAt), '0');
        d->pointAt = 1;
    }
    const size_t kept = static_cast<size_t>(d->pointAt) + static_cast<size_t>(casas);
    if (d->digits.size() < kept + 1) d->digits.append(kept + 1 - d->digits.size(), '0');
    const bool roundsUp = d->digits[kept] >= '5';
    std::string number = d->digits.substr(0, kept);
    if (roundsUp) {
        size_t k = number.size();
        while (k > 0 && number[k - 1] == '9') number[--k] = '0';
        if (k == 0) {
            number.insert(number.begin(), '1');
            ++d->pointAt;
        } else {
            ++number[k - 1];
        }
    }
    std::string whole = number.substr(0, static_cast<size_t>(d->pointAt));
    const std::string fraction = number.substr(static_cast<size_t>(d->pointAt));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
    std::string out = d->negative && number.find_first_not_of('0') != std::string::npos ? "-" : "";
    for (size_t i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0) out += '.';
        out += whole[i];
    }
    if (casas > 0) out += "," + fraction;
    return out;
}

std::string dataHoraTexto(db::DateTime value) {
    using namespace std::chrono;
    const auto day = floor<days>(value);
    const year_month_day ymd{day};
    const hh_mm_ss hms{value - day};
    std::string text = fmt::format("{:02}/{:02}/{:04}", unsigned(ymd.day()), unsigned(ymd.month()), int(ymd.year()));
    if (value != day)
        text += fmt::format(" {:02}:{:02}:{:02}", hms.hours().count(), hms.minutes().count(), hms.seconds().count());
    return text;
}

std::string textoCampo(const db::Field& field) {
    if (field.isNull()) return {};
    switch (field.column().kind) {
        case db::ColumnKind::Integer:
        case db::ColumnKind::Decimal:
            return numeroSemFormato(field.view());
        case db::ColumnKind::DateTime:
            if (const auto when = field.asDateTime()) return dataHoraTexto(*when);
            return field.str();
        default:
            return field.str();
    }
}

}  // namespace vbi
