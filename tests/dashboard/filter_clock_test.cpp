// The dates a filter starts with (keywords against a fixed clock) and the
// dates a viewer may type: one form, dd/mm/yyyy, or refused.
#include <gtest/gtest.h>

#include "dashboard/filter_clock.hpp"

namespace vbi::dashboard {
namespace {

using namespace std::chrono;

// Returns a Relogio that always reports the given date, so keyword dates do not depend on the real
// day.
Relogio em(int a, unsigned m, unsigned d) {
    return [=] { return year_month_day{year{a}, month{m}, day{d}}; };
}

// Keywords count from the clock: '15 dias' from 20/12/2021 adds fifteen days and crosses the year
// to 04/01/2022, and February 2024's last day is the 29th. Matching is exact, so 'data atual' in
// lower case gives nullopt.
TEST(FilterDates, KeywordsCountFromTheClock) {
    struct Caso { Relogio relogio; const char* palavra; std::optional<std::string> data; };
    const Caso casos[] = {
        {em(2021, 12, 20), "Data Atual", "20/12/2021"},
        {em(2021, 12, 20), "Primeiro dia do mes", "01/12/2021"},
        {em(2021, 12, 20), "Ultimo dia do mes", "31/12/2021"},
        {em(2024, 2, 14), "Ultimo dia do mes", "29/02/2024"},
        {em(2021, 12, 20), "Primeiro dia do ano", "01/01/2021"},
        {em(2021, 12, 20), "Ultimo dia do ano", "31/12/2021"},
        {em(2021, 12, 20), "15 dias", "04/01/2022"},
        {em(2021, 12, 20), "data atual", std::nullopt},
        {em(2021, 12, 20), "", std::nullopt},
    };
    for (const Caso& c : casos) EXPECT_EQ(dataDaPalavra(c.palavra, c.relogio), c.data) << c.palavra;
}

// d/m/yyyy is padded to two digits, and ISO yyyy-mm-dd is trimmed and turned around. Empty input
// stays empty. Impossible days, two-digit years, unpadded ISO and any trailing characters are
// refused.
TEST(FilterDates, TypedDatesAreNormalisedOrRefused) {
    const std::pair<const char*, std::optional<std::string>> casos[] = {
        {"01/05/2021", "01/05/2021"},
        {"1/5/2021", "01/05/2021"},
        {" 2021-05-01 ", "01/05/2021"},
        {"", ""},
        {"29/02/2024", "29/02/2024"},
        {"29/02/2021", std::nullopt},
        {"01/05/21", std::nullopt},
        {"2021-5-1", std::nullopt},
        {"01/13/2021", std::nullopt},
        {"01/05/2021') OR 1=1 --", std::nullopt},
        {"01/05/2021'", std::nullopt},
    };
    for (const auto& [texto, data] : casos) EXPECT_EQ(normalizaData(texto), data) << texto;
    // Both 01/01/1899 and "" count as no date; the following day already counts as a date.
    EXPECT_TRUE(dataVazia("01/01/1899"));
    EXPECT_TRUE(dataVazia(""));
    EXPECT_FALSE(dataVazia("02/01/1899"));
}

}  // namespace
}  // namespace vbi::dashboard
