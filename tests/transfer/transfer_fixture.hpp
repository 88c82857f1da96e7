#pragma once
// Dashboards to export, seeded row by row on a database the updater brought up.
#include "support/test_database.hpp"

namespace vbi::test {

// Dashboard 60 "Vendas/Mês": card 30 drills to 31, which drills to 32; card 33
// drills to 32 too; a real-time filter widget points at filter 80, whose list
// query 11 is not behind any indicator. Dashboard 61 has no widgets.
// Categories 1 to 4 (4 unused), queries 10 to 12 (12 unused); new IDs start above 1000.
void semeiaPaineis(TestDatabase& database);

}  // namespace vbi::test
