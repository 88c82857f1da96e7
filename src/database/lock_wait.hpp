#pragma once
// How long a request waits for a lock that another transaction holds. A
// user's gesture (a login, saving a filter set) gives up after a while with a
// message, instead of holding its worker for as long as someone else's
// transaction, or an analyst's stray lock, lasts. Routines that must wait
// their turn whatever it takes (the schema update, the process-lifetime lock)
// do not use this.
#include "database/error.hpp"
#include "database/executor.hpp"

namespace vbi::db {

inline constexpr int kEsperaTravaSegundos = 10;

// Inside a transaction: from here on, a statement of it that waits more than
// kEsperaTravaSegundos for a lock fails (esperaTravaEsgotada).
void limitaEsperaTrava(Executor& tx);
// True when the error is such a wait running out.
bool esperaTravaEsgotada(const DbError& e);

}  // namespace vbi::db
