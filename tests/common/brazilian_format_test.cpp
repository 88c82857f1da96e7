// Numbers and dates in the Brazilian forms every composed text uses.
#include <gtest/gtest.h>

#include <optional>

#include "common/brazilian_format.hpp"

namespace vbi {
namespace {

// numeroSemFormato turns the decimal point into a comma and drops trailing fractional zeros,
// dropping the point too when no decimals remain. For example, 1234.00 gives 1234 and 0.000 gives
// 0. No thousands points are added, and an exponent is kept as written.
TEST(BrazilianFormat, NumbersAsTheDatabaseSendsThemGetADecimalCommaAndNoGrouping) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1234.50", "1234,5"}, {"1234.00", "1234"}, {"-0.25", "-0,25"}, {"12", "12"},
        {"1234567.891", "1234567,891"}, {"0.000", "0"}, {"1.5e+20", "1,5e+20"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(numeroSemFormato(in), out) << in;
}

// numeroDuasCasas takes a double and always shows two decimals, with a point every three digits.
// 999.995 rounds up to 1.000,00, and a value that rounds to zero, such as -0.001, loses its sign.
TEST(BrazilianFormat, TwoDecimalsWithThousandsPoint) {
    const std::vector<std::pair<double, std::string>> cases = {
        {1234.5, "1.234,50"}, {0, "0,00"}, {999.995, "1.000,00"}, {-1234567.891, "-1.234.567,89"},
        {12.3, "12,30"}, {-0.001, "0,00"}, {100000, "100.000,00"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(numeroDuasCasas(in), out) << in;
}

// numeroArredondado rounds the decimal text itself rather than a double, half away from zero, and
// it groups thousands even with no decimals. NaN and Infinity pass through unchanged, and an empty
// text (a NULL) stays empty.
TEST(BrazilianFormat, RoundedFromTheExactDigitsHalfAwayFromZero) {
    const std::vector<std::tuple<std::string, int, std::string>> cases = {
        {"1.005", 2, "1,01"},          // a double would hold 1.00499...
        {"2.5", 0, "3"},
        {"-2.5", 0, "-3"},
        {"0.5", 2, "0,50"},
        {"1234", 0, "1.234"},
        {"1234", 2, "1.234,00"},
        {"1234567.891", 2, "1.234.567,89"},
        {"1234567.6", 0, "1.234.568"},
        {"999.995", 2, "1.000,00"},    // the carry reaches a new digit and a new group
        {"-999.5", 0, "-1.000"},
        {"-0.001", 2, "0,00"},         // never "-0,00"
        {"-0.4", 0, "0"},
        {".5", 0, "1"},
        {"0.00", 2, "0,00"},
        {"123456789012345678.49", 0, "123.456.789.012.345.678"},
        {"1.5e3", 2, "1.500,00"},
        {"1.5e-3", 2, "0,00"},
        {"5E-3", 2, "0,01"},
        {"NaN", 2, "NaN"},
        {"Infinity", 0, "Infinity"},
        {"", 2, ""},                   // NULL
    };
    for (const auto& [in, casas, out] : cases) EXPECT_EQ(numeroArredondado(in, casas), out) << in << " / " << casas;
}

// numeroDigitado reads what a user typed and returns it with a decimal point and no grouping. It
// returns nullopt when the text is ambiguous or is not a number, and a blank entry reads as 0.
TEST(BrazilianFormat, TypedNumbersAreReadOnlyWhenTheyCanMeanOneNumber) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"1.234,5", "1234.5"},     {"1234,5", "1234.5"},   {"99,5", "99.5"},      {"1.234.567", "1234567"},
        {"1.234.567,89", "1234567.89"}, {"-1.234,5", "-1234.5"}, {"+7", "7"},     {"2000", "2000"},
        {"-3", "-3"},              {" 12,50 ", "12.50"},   {",5", "0.5"},         {"12,", "12"},
        {"", "0"},                 {"  ", "0"},            {"0", "0"},
        // A point alone could be a decimal point: refused, never read as thousands.
        {"99.5", std::nullopt},    {"1.23", std::nullopt}, {"1.234", std::nullopt}, {"-0.5", std::nullopt},
        // Points that group no thousands, or stand after the comma.
        {"12.34,5", std::nullopt}, {"1234.567,8", std::nullopt}, {"1.2345,6", std::nullopt}, {".123,4", std::nullopt},
        {"1..234,5", std::nullopt}, {"1.234.56", std::nullopt}, {"1,234.5", std::nullopt}, {"1,2,3", std::nullopt},
        // No number at all.
        {"abc", std::nullopt},     {"-", std::nullopt},    {",", std::nullopt},   {"1e5", std::nullopt},
        {"1 234", std::nullopt},   {"--1", std::nullopt},  {"12a", std::nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(numeroDigitado(in), out) << '"' << in << '"';
}

// Dates come day first. A time of exactly 00:00:00 is left out, while one second past midnight is
// shown.
TEST(BrazilianFormat, DateTimesDayFirstAndMidnightWithoutTime) {
    EXPECT_EQ(dataHoraTexto(*db::parseIsoDateTime("2026-03-07 08:05:09")), "07/03/2026 08:05:09");
    EXPECT_EQ(dataHoraTexto(*db::parseIsoDateTime("2026-12-31")), "31/12/2026");
    EXPECT_EQ(dataHoraTexto(*db::parseIsoDateTime("2026-12-31 00:00:01")), "31/12/2026 00:00:01");
}

}  // namespace
}  // namespace vbi
