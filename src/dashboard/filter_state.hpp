#pragma once
// The filter state of a page and how it reaches the indicator queries. Every
// member's VALOR was written by the server: a macro's is the row's CODIGO
// with quoted literals in its slot, a parameter's a plain value that is bound.
#include <string>
#include <string_view>
#include <vector>

#include "widgets/indicator_query.hpp"

namespace vbi::dashboard {

// One member of the state. A macro and a parameter may share a name, so the
// state is an ordered list, not a map.
struct MembroFiltro {
    std::string nome, valor, visivel, tpMacroParam, tipoFiltro;
    // A real-time text for a CODIGO without a slot: it replaces the macro only
    // where the macro stands inside a string literal of the query (its quotes
    // doubled), and nothing elsewhere.
    bool soEmLiteral = false;

    bool ehMacro() const { return tpMacroParam == "1"; }
};
using EstadoFiltros = std::vector<MembroFiltro>;

// The text of CODIGO from its first "{" to the first "}" after it; empty
// when there is none.
std::string slotDoCodigo(std::string_view codigo);
// CODIGO with every copy of its slot replaced by `valor` (SQL already quoted).
std::string preencheSlot(std::string_view codigo, std::string_view valor);

// `sql` with "&<nome>" (exact name, as a whole word) inside string literals
// replaced by `texto` with its quotes doubled.
std::string substituiEmLiterais(std::string_view sql, std::string_view nome, std::string_view texto);

// The query's text and macros reset to its own, then the state applied:
// macros by exact name (VALOR, or nothing when empty or "01/01/1899"),
// parameters by exact name, typed by TIPO_FILTRO (DATA as text with
// "01/01/1899" empty, NUMERO as a number with an empty value 0, TEXTO as text).
void aplicaEstado(const EstadoFiltros& estado, widgets::QueryIndicador& query);

// The state as JSON text, members in the order given (for a drill-down).
std::string estadoJson(const EstadoFiltros& estado);

}  // namespace vbi::dashboard
