#pragma once
// "Carrega filtros": a dashboard's filter rows (DASHFILTROS) derived from the
// macros and parameters of the queries its indicators run.
#include <string>
#include <string_view>
#include <vector>

#include "database/executor.hpp"

namespace vbi::designers {

// A substitution point of a query: a macro (&NAME, TP_MACRO_PARAM 1) or a
// parameter (:NAME, 0), the name as written in the text, without its marker.
struct PontoSubstituicao {
    std::string nome;
    int tpMacroParam;
    bool operator==(const PontoSubstituicao&) const = default;
};

// The macros of the text in order of appearance, then its parameters; found as
// the query layer finds them (not in literals, comments or "::" casts).
std::vector<PontoSubstituicao> pontosDaConsulta(std::string_view sql);

// Adds a row for every name of the queries of the indicators placed on the
// dashboard and of their drill-down targets that the dashboard has no row of
// that kind for yet (names compare exactly). New rows are ordered after the
// highest existing one, 10 apart. Existing rows are left as they are. Throws
// db::DbError; run it in a transaction to keep all or nothing.
void carregaFiltros(db::Executor& db, const std::string& idDashboard);

}  // namespace vbi::designers
