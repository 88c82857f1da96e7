/*
 * Implements both locks with PostgreSQL advisory locks keyed by hashtext of the lock's name.
 * ClusterLock holds its lock on a connection leased from the pool, and LifetimeLock holds its lock
 * on a connection it opens itself. Each one unlocks in its destructor.
 */
#include "database/cluster_lock.hpp"

namespace vbi::db {
namespace {

Query lockStatement(const char* function, const std::string& name) {
    Query q(std::string("SELECT ") + function + "(hashtext(:NOME)) AS OBTIDO");
    q.text("NOME", name);
    return q;
}

// A connection that failed is dropped, and the lock with it.
void unlock(Connection& conn, const std::string& name) {
    // Failures are swallowed because this runs from destructors, where an exception must not
    // escape.
    try {
        conn.open(lockStatement("pg_advisory_unlock", name));
    } catch (...) {
    }
}

}  // namespace

ClusterLock::ClusterLock(Database& db, std::string name, Mode mode) : lease_(db.lease()), name_(std::move(name)) {
    if (mode == Mode::Wait) {
        lease_->open(lockStatement("pg_advisory_lock", name_));
        held_ = true;
        return;
    }
    // pg_try_advisory_lock answers a boolean, which arrives in text form as "t" when the lock was
    // obtained.
    held_ = lease_->open(lockStatement("pg_try_advisory_lock", name_)).front()["OBTIDO"].view() == "t";
}

ClusterLock::~ClusterLock() {
    if (held_) unlock(*lease_, name_);
}

LifetimeLock::LifetimeLock(const ConnectionSettings& settings, std::string name)
    : conn_(std::make_unique<Connection>(settings)), name_(std::move(name)) {
    // Blocks until the lock is free; a failure throws before the object exists, so the
    // destructor's unlock never runs for it.
    conn_->open(lockStatement("pg_advisory_lock", name_));
}

LifetimeLock::~LifetimeLock() { unlock(*conn_, name_); }

}  // namespace vbi::db
