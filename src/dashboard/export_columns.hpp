#pragma once
// The one place where a query's column becomes a spreadsheet column: its
// kind of cell, display format and width, for the ".xls" and the ".xlsx"
// alike.
//
// | database column                                   | cell      | .xls format           | .xlsx format           |
// |---------------------------------------------------|-----------|-----------------------|------------------------|
// | smallint, integer, bigint, numeric(p)             | Inteiro   | "0"                   | 0                      |
// | numeric(p,s), numeric, real, double precision     | Decimal   | "#.##0,0000"          | #,##0.0000             |
// | date                                              | Data      | "dd/mm/aaaa"          | dd/mm/yyyy             |
// | timestamp (with or without time zone)             | DataHora  | "dd/mm/aaaa hh:mm:ss" | dd/mm/yyyy hh:mm:ss    |
// | time                                              | Hora      | "hh:mm:ss"            | hh:mm:ss               |
// | varchar, char, text, boolean                      | Rotulo    | (none), cut to 255 B  | text                   |
// | json, jsonb (the large text)                      | Memo      | no cell               | text                   |
// | bytea                                             | SemRegra  | the export fails      | the export fails       |
//
// Width: the larger of the title and the declared size (varchar(n): n,
// numeric(p,s): p plus sign and mark, dates and times: their written length),
// plus one, in characters; at most 80.
#include <optional>
#include <string>
#include <vector>

#include "database/result_set.hpp"

namespace vbi::dashboard {

enum class TipoCelula { Rotulo, Inteiro, Decimal, Data, Hora, DataHora, Memo, SemRegra };

struct ColunaExportada {
    int indice = 0;          // position in the rows
    std::string titulo;
    TipoCelula tipo = TipoCelula::Rotulo;
    int larguraExibicao = 0; // the declared size in characters
    std::string nomeTipo;    // the database's type, for the message of a type with no rule
};

TipoCelula tipoCelula(const db::Column& coluna);
int larguraExibicao(const db::Column& coluna);
// Every column of the rows, in order, titled by its name.
std::vector<ColunaExportada> colunasDasLinhas(const db::ResultSet& linhas);

// The column's width in characters: title or display width, plus one, at most 80.
int larguraColuna(const ColunaExportada& coluna);
// The ".xlsx" number format of a numeric cell kind; "" for text.
const char* formatoXlsx(TipoCelula tipo);

// A date, time or timestamp as the spreadsheets count it: days since
// 30 December 1899, the time of day as the fraction. None for NULL or an
// unreadable value.
std::optional<double> diasPlanilha(const db::Field& valor, TipoCelula tipo);

}  // namespace vbi::dashboard
