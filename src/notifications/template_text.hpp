#pragma once
// The text operations of the notification template language: placeholders
// "{CONSULTA_<query>_<COLUMN>}" and "{COLUMN}", loop sections between
// "<LOOP_<query>>" and "<FLOOP_<query>>". Templates are filled by repeated
// whole-text substitution, as analysts have always written them.
#include <string>
#include <string_view>

#include "database/result_set.hpp"

namespace vbi::notifications {

// Every occurrence of `from` replaced by `to`, letters compared without regard
// to case. An empty `from` changes nothing.
std::string substituiTodos(std::string_view text, std::string_view from, std::string_view to);

std::string marcadorValor(long long idConsulta, std::string_view coluna);   // {CONSULTA_12_TOTAL}
std::string marcadorAbertura(long long idConsulta);                        // <LOOP_12>
std::string marcadorFechamento(long long idConsulta);                      // <FLOOP_12>

// Fills the single-value placeholders of one query from one row of its result:
// a column is recognised when its placeholder occurs in the exact case the
// database reports, and then every occurrence is replaced regardless of case.
// `replaced` tells whether any placeholder was found.
std::string preencheValores(std::string text, long long idConsulta, const db::ResultSet& rs, int row,
                            bool& replaced);

// One copy of a loop body for one row: its "{COLUMN}" placeholders filled;
// empty when the body holds no placeholder of the result's columns.
std::string copiaLoop(std::string copy, const db::ResultSet& rs, int row);

// The body of the query's loop section: the text between the first opening
// and the first closing marker, with the opening marker itself when
// `withOpeningMarker`. Empty when a marker is missing or the closing one
// comes first.
std::string corpoLoop(std::string_view text, long long idConsulta, bool withOpeningMarker);

}  // namespace vbi::notifications
