#pragma once
// Counting how many times the database really ran a statement: the statement
// calls a PL/pgSQL function of the fixture, and the database's own statistics
// count the calls, whichever connection, pool or login made them.
#include <string>

#include "support/test_database.hpp"

namespace vbi::test {

// Makes `nome(valor numeric, segundos float)` in the database: it sleeps
// `segundos` and returns `valor`; its calls are counted from now on.
void criaFuncaoContada(TestDatabase& database, const std::string& nome);
// The calls of the function so far, once the backends reported them (the
// statistics reach the database about a second after a statement ended).
long long chamadas(TestDatabase& database, const std::string& nome);

}  // namespace vbi::test
