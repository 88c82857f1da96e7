#pragma once
// How a drill-down click joins the filter state it opens with. The clicked
// value is one the server sent for that widget; it reaches the detail query as
// a bound parameter, or as a quoted literal in the slot of the macro's CODIGO.
#include <string>
#include <vector>

#include "dashboard/filter_rows.hpp"
#include "dashboard/filter_state.hpp"

namespace vbi::dashboard {

// Every member named exactly like `coluna` takes `valor` (a macro through its
// row's CODIGO, the others as they are); a macro filter of the dashboard with
// that name and no member gets one; with no member at all, a visible TEXTO
// parameter of that name is added. The user's key (SEQ_PLA_USER_LOGIN) is never replaced,
// and a macro whose row is gone or has no slot is dropped rather than left
// holding the dashboard's older choice.
void mesclaClique(EstadoFiltros& estado, const std::vector<LinhaFiltro>& linhas, const std::string& coluna,
                  const std::string& valor);

// The state from the JSON text `estadoJson` wrote; an unreadable text is empty.
EstadoFiltros estadoDeJson(const std::string& json);

}  // namespace vbi::dashboard
