#pragma once
// How a widget shows the values of its query's columns: the display format
// each field's TIPO_CAMPO gives (CONSULTACAMPO), applied when the column's
// kind fits it.
#include <map>
#include <string>
#include <string_view>

#include "database/executor.hpp"

namespace vbi::widgets {

enum class FormatoCampo {
    Nenhum,   // as the column's own kind writes it
    Data,     // "DATA": dd/mm/yyyy
    Numero,   // "NUMERO": thousands point, exactly two decimals
    Inteiro,  // "INTEIRO": thousands point, rounded to a whole number
};

// TIPO_CAMPO in any letter case; anything else ("TEXTO") has no format.
FormatoCampo formatoDoTipo(std::string_view tipoCampo);

// The formats of a query's fields, by CAMPO exactly as written: a column
// matches only the field of the same name in the same case. Read once for
// every widget of a page that shows the query.
using FormatosConsulta = std::map<std::string, FormatoCampo, std::less<>>;
FormatosConsulta formatosDaConsulta(db::Executor& db, const std::string& idConsulta);

// The value as a widget shows it. A format that does not fit the column (a
// date format on a number) is not applied. NULL shows as an empty text.
std::string valorExibido(const db::Field& valor, FormatoCampo formato);
// The same, written at the end of `out`.
void acrescentaValorExibido(std::string& out, const db::Field& valor, FormatoCampo formato);

}  // namespace vbi::widgets
