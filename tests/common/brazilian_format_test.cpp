// Numbers and dates in the Brazilian forms every composed text uses.
#include <gtest/gtest.h>

#include "common/brazilian_format.hpp"

namespace vbi {
namespace {

TEST(BrazilianFormat, NumbersAsTheDatabaseSendsThemGetADecimalCommaAndNoGrouping) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1234.50", "1234,5"}, {"1234.00", "1234"}, {"-0.25", "-0,25"}, {"12", "12"},
        {"1234567.891", "1234567,891"}, {"0.000", "0"}, {"1.5e+20", "1,5e+20"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(numeroSemFormato(in), out) << in;
}

TEST(BrazilianFormat, TwoDecimalsWithThousandsPoint) {
    const std::vector<std::pair<double, std::string>> cases = {
        {1234.5, "1.234,50"}, {0, "0,00"}, {999.995, "1.000,00"}, {-1234567.891, "-1.234.567,89"},
        {12.3, "12,30"}, {-0.001, "0,00"}, {100000, "100.000,00"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(numeroDuasCasas(in), out) << in;
}

TEST(BrazilianFormat, DateTimesDayFirstAndMidnightWithoutTime) {
    EXPECT_EQ(dataHoraTexto(*db::parseIsoDateTime("2026-03-07 08:05:09")), "07/03/2026 08:05:09");
    EXPECT_EQ(dataHoraTexto(*db::parseIsoDateTime("2026-12-31")), "31/12/2026");
    EXPECT_EQ(dataHoraTexto(*db::parseIsoDateTime("2026-12-31 00:00:01")), "31/12/2026 00:00:01");
}

}  // namespace
}  // namespace vbi
