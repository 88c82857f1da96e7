#include "database/cluster_lock.hpp"

namespace vbi::db {

ClusterLock::ClusterLock(Database& db, std::string name) : lease_(db.lease()), name_(std::move(name)) {
    Query q("SELECT pg_try_advisory_lock(hashtext(:NOME)) AS OBTIDO");
    q.text("NOME", name_);
    held_ = lease_->open(q).front()["OBTIDO"].view() == "t";
}

ClusterLock::~ClusterLock() {
    if (!held_) return;
    try {
        Query q("SELECT pg_advisory_unlock(hashtext(:NOME))");
        q.text("NOME", name_);
        lease_->open(q);
    } catch (...) {
        // A connection that failed is dropped by the pool, and the lock with it.
    }
}

}  // namespace vbi::db
