/*
 * Formats database numbers and dates the Brazilian way (comma for decimals, point for thousands,
 * day/month/year) and reads typed numbers back to plain decimal text. Rounding works on the
 * decimal digits as text, not on doubles, so the value the database sent is rounded exactly.
 * lerDecimal splits the text into sign, digits and point position, and acrescentaNumeroArredondado
 * rounds and groups those. textoCampo picks the plain format for a field by its column kind.
 */
#include "common/brazilian_format.hpp"

#include <algorithm>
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
    // The exponent is searched for only after the point and kept as it stands: "1.2500E+3" gives
    // "1,25E+3".
    const size_t exponent = out.find_first_of("eE", point);
    std::string tail = exponent == std::string::npos ? std::string() : out.substr(exponent);
    std::string head = out.substr(0, exponent == std::string::npos ? out.size() : exponent);
    while (head.size() > point + 1 && head.back() == '0') head.pop_back();
    // When every decimal is zero, the point goes too: "12.000" gives "12".
    if (head.size() == point + 1) head.pop_back();
    else head[point] = ',';
    return head + tail;
}

std::string numeroDuasCasas(double value) {
    // The absolute value is rounded to whole cents and the sign is applied later, so -0.004 prints
    // "0,00", not "-0,00".
    const long long cents = std::llround(std::fabs(value) * 100.0);
    const std::string whole = std::to_string(cents / 100);
    std::string grouped;
    for (size_t i = 0; i < whole.size(); ++i) {
        // A point goes before each group of three digits counted from the right: "1234567" gives
        // "1.234.567".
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
    // For "1.5e-3": digits "15", pointAt 1 - 3 = -2.
    long pointAt = 0;     // digits before the point; may be negative or past the end
};

std::optional<Decimal> lerDecimal(std::string_view text) {
    Decimal d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
    bool point = false;
    // A second point falls to the else branch and rejects the text.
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
        // An explicit "+" after the e is skipped, since from_chars takes no leading plus; an empty
        // exponent, as in "1e", fails.
        const auto [end, ec] = std::from_chars(text.data() + i + 1 + (i + 1 < text.size() && text[i + 1] == '+'),
                                               text.data() + text.size(), exponent);
        if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
        d.pointAt += exponent;
    }
    return d;
}

}  // namespace

void acrescentaNumeroArredondado(std::string& out, std::string_view databaseText, int casas) {
    if (databaseText.empty()) return;
    std::optional<Decimal> d = lerDecimal(databaseText);
    if (!d) {
        // Text that is not a plain decimal is appended unchanged.
        out.append(databaseText);
        return;
    }
    std::string& digits = d->digits;
    // Zeros on the left until the point has a digit before it, and on the
    // right until every kept decimal and the rounding digit exist.
    if (d->pointAt < 1) {
        // Digits "15" with pointAt -2 become "00015" with pointAt 1, that is 0.0015.
        digits.insert(0, static_cast<size_t>(1 - d->pointAt), '0');
        d->pointAt = 1;
    }
    const size_t pointAt = static_cast<size_t>(d->pointAt);
    const size_t kept = pointAt + static_cast<size_t>(casas);
    // The rounding digit sits at index kept and must exist: "00015" with casas 2 pads nothing, and
    // digits[3] is '1'.
    if (digits.size() < kept + 1) digits.append(kept + 1 - digits.size(), '0');
    // Rounds half up on the first dropped digit alone: 2.345 to 2 places gives 2,35.
    const bool roundsUp = digits[kept] >= '5';
    digits.resize(kept);
    size_t whole = pointAt;
    if (roundsUp) {
        size_t k = digits.size();
        while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
        // Nines carry leftward, and past the first digit a "1" is added: "9.99" to 1 place gives
        // "99", then "00", then "100" with whole 2, so "10,0".
        if (k == 0) {
            digits.insert(digits.begin(), '1');
            ++whole;
        } else {
            ++digits[k - 1];
        }
    }
    // Leading zeros are skipped, but one whole digit always stays.
    size_t start = 0;
    while (start + 1 < whole && digits[start] == '0') ++start;
    // The minus is written only if some digit is non-zero after rounding: "-0.001" to 2 places
    // gives "0,00".
    if (d->negative && digits.find_first_not_of('0') != std::string::npos) out += '-';
    const size_t wholeDigits = whole - start;
    for (size_t i = 0; i < wholeDigits; ++i) {
        if (i > 0 && (wholeDigits - i) % 3 == 0) out += '.';
        out += digits[start + i];
    }
    // With casas 0 neither the comma nor any decimals are written.
    if (casas > 0) {
        out += ',';
        out.append(digits, whole, static_cast<size_t>(casas));
    }
}

std::string numeroArredondado(std::string_view databaseText, int casas) {
    std::string out;
    acrescentaNumeroArredondado(out, databaseText, casas);
    return out;
}

namespace {

bool soDigitos(std::string_view texto) {
    return texto.find_first_not_of("0123456789") == std::string_view::npos;
}

// The whole part with its thousands points taken out: "1.234.567" gives
// "1234567"; nothing when a point stands where no thousands point may.
std::optional<std::string> semPontosDeMilhar(std::string_view inteira) {
    std::string digitos;
    size_t grupo = 0;
    // The first group may hold one to three digits and each later group exactly three: "1.234"
    // gives "1234", while "12.34" and ".123" fail.
    for (size_t ponto = inteira.find('.'); ; ponto = inteira.find('.', grupo)) {
        const std::string_view parte = inteira.substr(grupo, ponto == std::string_view::npos ? ponto : ponto - grupo);
        const bool primeira = grupo == 0;
        if (!soDigitos(parte) || (primeira ? parte.empty() || parte.size() > 3 : parte.size() != 3)) return std::nullopt;
        digitos += parte;
        if (ponto == std::string_view::npos) return digitos;
        grupo = ponto + 1;
    }
}

}  // namespace

std::optional<std::string> numeroDigitado(std::string_view texto) {
    const size_t inicio = texto.find_first_not_of(" \t");
    // Blank input reads as zero.
    if (inicio == std::string_view::npos) return "0";
    texto = texto.substr(inicio, texto.find_last_not_of(" \t") + 1 - inicio);
    std::string numero;
    if (texto.front() == '-' || texto.front() == '+') {
        if (texto.front() == '-') numero += '-';
        texto.remove_prefix(1);
    }
    const size_t virgula = texto.find(',');
    const std::string_view inteira = texto.substr(0, virgula);
    const std::string_view decimais = virgula == std::string_view::npos ? std::string_view() : texto.substr(virgula + 1);
    // Only digits may follow the comma, so a second comma fails here.
    if (!soDigitos(decimais)) return std::nullopt;
    const size_t pontos = static_cast<size_t>(std::ranges::count(inteira, '.'));
    // One point and no comma is a decimal point to some and a thousands point to others.
    if (pontos == 1 && virgula == std::string_view::npos) return std::nullopt;
    // With two or more points the thousands grouping is checked: "1.234.567,8" gives "1234567.8".
    std::optional<std::string> digitos = pontos == 0 ? std::optional<std::string>(inteira) : semPontosDeMilhar(inteira);
    // This catches letters when there is no point, and a text with neither whole nor decimal
    // digits; "-,5" passes and gives "-0.5".
    if (!digitos || !soDigitos(*digitos) || (digitos->empty() && decimais.empty())) return std::nullopt;
    numero += digitos->empty() ? std::string("0") : *digitos;
    if (!decimais.empty()) {
        numero += '.';
        numero += decimais;
    }
    return numero;
}

std::string dataHoraTexto(db::DateTime value) {
    using namespace std::chrono;
    // floor to days gives midnight of the same date, also for times before the epoch.
    const auto day = floor<days>(value);
    const year_month_day ymd{day};
    const hh_mm_ss hms{value - day};
    std::string text = fmt::format("{:02}/{:02}/{:04}", unsigned(ymd.day()), unsigned(ymd.month()), int(ymd.year()));
    // The time is written only when it is not exactly midnight, as " HH:MM:SS".
    if (value != day)
        text += fmt::format(" {:02}:{:02}:{:02}", hms.hours().count(), hms.minutes().count(), hms.seconds().count());
    return text;
}

std::string textoCampo(const db::Field& field) {
    if (field.isNull()) return {};
    switch (field.column().kind) {
        case db::ColumnKind::Integer:
        case db::ColumnKind::Decimal:
            // Numbers keep every digit: decimal comma, no grouping, no rounding.
            return numeroSemFormato(field.view());
        case db::ColumnKind::DateTime:
            // If the value cannot be read as a date, the raw text stands.
            if (const auto when = field.asDateTime()) return dataHoraTexto(*when);
            return field.str();
        default:
            return field.str();
    }
}

}  // namespace vbi
