#include "common/brazilian_format.hpp"

#include <chrono>
#include <cmath>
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
