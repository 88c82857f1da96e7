#pragma once
// Numbers, dates and times written the Brazilian way (decimal comma, thousands
// point, dd/mm/yyyy), in one place for every text the system composes.
#include <optional>
#include <string>
#include <string_view>

#include "database/result_set.hpp"
#include "database/sql_value.hpp"

namespace vbi {

// A number as the database sends it ("1234.50", "-0.5", "12") without
// grouping, with a decimal comma and without trailing fraction zeros ("1234,5").
std::string numeroSemFormato(std::string_view databaseText);

// The "#,##0.00" pattern: thousands point, two decimals ("1.234,50").
std::string numeroDuasCasas(double value);

// A number as the database sends it, rounded to `casas` decimals half away
// from zero on its exact digits (never through a double: "1.005" gives
// "1,01"), with a thousands point and a decimal comma; a result of zero never
// carries a minus sign. Text that is not a number ("NaN", "Infinity") is
// returned as it is; an empty text (NULL) stays empty.
std::string numeroArredondado(std::string_view databaseText, int casas);
// The same, written at the end of `out` (a widget's payload, row after row).
void acrescentaNumeroArredondado(std::string& out, std::string_view databaseText, int casas);

// A number typed the Brazilian way, as the database reads it: "1.234,5" and
// "1234,5" give "1234.5", "-3" gives "-3", an empty text "0". A point only
// groups thousands, and only where it cannot be a decimal point: before a
// comma ("1.234,5") or more than once ("1.234.567"). Nothing when the text is
// no number or could be read two ways ("99.5", "1.23", "1.234"), so that no
// number other than the one meant is ever stored.
std::optional<std::string> numeroDigitado(std::string_view texto);

// "dd/mm/yyyy hh:mm:ss"; only "dd/mm/yyyy" when the time is midnight.
std::string dataHoraTexto(db::DateTime value);

// The text form of a value read from a query: numbers and dates as above,
// NULL as the empty string, everything else as stored.
std::string textoCampo(const db::Field& field);

}  // namespace vbi
