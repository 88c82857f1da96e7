#pragma once
// The dates a filter starts with and the dates a viewer types: the default
// keywords of a date filter against a clock the caller can fix, and the one
// text form (dd/mm/yyyy) every date takes before it reaches SQL.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vbi::dashboard {

// Today's date.
using Relogio = std::function<std::chrono::year_month_day()>;
Relogio relogioDoSistema();

// The date of a VLR_PADRAO_DATA keyword ("Data Atual", "Primeiro dia do mes",
// "Ultimo dia do mes", "Primeiro dia do ano", "Ultimo dia do ano", "15 dias")
// as dd/mm/yyyy; nullopt for any other text.
std::optional<std::string> dataDaPalavra(std::string_view palavra, const Relogio& relogio);

// A date as dd/mm/yyyy from "d/m/yyyy" or "yyyy-mm-dd" (blanks around are
// ignored); empty stays empty; nullopt when it is no real date.
std::optional<std::string> normalizaData(std::string_view texto);

// "01/01/1899" is how an empty date box used to be stored: it means no date.
bool dataVazia(std::string_view texto);

}  // namespace vbi::dashboard
