// Display formats of a query's fields, applied only where the column's kind fits.
#include <gtest/gtest.h>

#include "support/test_database.hpp"
#include "widgets/field_formats.hpp"

namespace vbi::widgets {
namespace {

TEST(FormatoCampo, TheFieldTypeInAnyCaseChoosesTheFormat) {
    EXPECT_EQ(formatoDoTipo("DATA"), FormatoCampo::Data);
    EXPECT_EQ(formatoDoTipo("data"), FormatoCampo::Data);
    EXPECT_EQ(formatoDoTipo("Numero"), FormatoCampo::Numero);
    EXPECT_EQ(formatoDoTipo("INTEIRO"), FormatoCampo::Inteiro);
    EXPECT_EQ(formatoDoTipo("TEXTO"), FormatoCampo::Nenhum);
    EXPECT_EQ(formatoDoTipo(""), FormatoCampo::Nenhum);
}

// The date, numeric, float and null columns come from one row, so each case below reads a column
// of that same row.
TEST(FormatoCampo, ValuesShowInTheirFormatWhereTheColumnFitsIt) {
    test::TestDatabase database("widgets_formats");
    // The single row holds one column of each kind that matters: numeric with and without scale,
    // float8, timestamp, text and a NULL numeric.
    const db::ResultSet linha = database.db().open(
        "SELECT 0.5::numeric AS MEIO, 1234::numeric(10) AS INTEIRO, 1.005::numeric AS TIE, -0.001::numeric AS QUASE_ZERO,"
        " 1234567.6::float8 AS REAL, TIMESTAMP '2021-03-05 14:30:00' AS QUANDO, 'abc'::text AS TEXTO,"
        " NULL::numeric AS NADA");
    const db::Row r = linha.front();
    using F = FormatoCampo;
    // Displayed numbers use a comma for decimals and a dot for thousands. Numero keeps two places:
    // 0.5 becomes "0,50". The numeric 1.005 rounds up to "1,01", so rounding works on the exact
    // decimal. -0.001 shows as "0,00" with no minus sign. With Inteiro, the float 1234567.6 rounds
    // to "1.234.568".
    const std::vector<std::tuple<const char*, F, std::string>> casos = {
        {"MEIO", F::Numero, "0,50"},
        {"INTEIRO", F::Inteiro, "1.234"},
        {"INTEIRO", F::Numero, "1.234,00"},
        {"TIE", F::Numero, "1,01"},
        {"QUASE_ZERO", F::Numero, "0,00"},
        {"REAL", F::Inteiro, "1.234.568"},
        {"QUANDO", F::Data, "05/03/2021"},
        {"QUANDO", F::Numero, "05/03/2021 14:30:00"},  // a number format on a date: not applied
        {"MEIO", F::Data, "0,5"},                       // a date format on a number: not applied
        {"TEXTO", F::Numero, "abc"},
        {"MEIO", F::Nenhum, "0,5"},
        {"NADA", F::Numero, ""},
    };
    // The format is cast to int only so a failing case can print which enum value it used.
    for (const auto& [coluna, formato, esperado] : casos)
        EXPECT_EQ(valorExibido(r[coluna], formato), esperado) << coluna << " / " << static_cast<int>(formato);
}

}  // namespace
}  // namespace vbi::widgets
