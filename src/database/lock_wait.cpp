/*
 * Applies the shared lock-wait limit through the dialect and recognises its SQLSTATE when it runs
 * out.
 */
#include "database/lock_wait.hpp"

#include "database/dialect.hpp"

namespace vbi::db {

void limitaEsperaTrava(Executor& tx) { tx.execute(dialect::lockTimeout(kEsperaTravaSegundos)); }

bool esperaTravaEsgotada(const DbError& e) { return dialect::isLockTimeout(e.sqlstate()); }

}  // namespace vbi::db
