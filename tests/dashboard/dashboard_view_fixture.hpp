#pragma once
// A small dashboard seeded by SQL for the dashboard view's tests:
//
// "Vendas" (500, refreshed every 5 minutes): a card (20) and a table (21) on
// the query "Vendas por região" (1), a card (22) on "Clientes" (2, which also
// tells the time it was read), a
// real-time filter card (DASHFILTROS 41), and a placement whose indicator was
// deleted. Filters: the list "Região" (40, macro &REGIAO over the options of
// query 3) and the real-time "Região digitada" (41, macro &TEXTO). Ana (77)
// has the saved sets "Norte" (60) and "Sul" (61, her default); Rui (88) has
// "Do Rui" (62).
// "Quebrado" (501, no timer): a card on "Clientes" and one on a query that
// fails.
// Both are options of the "Dashboards" menu granted to Ana (700 and 701); Rui
// holds no grant.
#include "support/test_database.hpp"

namespace vbi::test {

inline constexpr const char* kDashVendas = "500";
inline constexpr const char* kDashQuebrado = "501";
inline constexpr const char* kAna = "77";

// Users ANA/a and RUI/r, and the two dashboards with their menu options.
void preparaDashboards(TestDatabase& database);

}  // namespace vbi::test
