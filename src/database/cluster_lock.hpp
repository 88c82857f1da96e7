#pragma once
// Locks that the processes sharing the database see. A ClusterLock keeps work
// that must run in one server process at a time (the notification tick, the
// schema update) to one of them; a LifetimeLock marks a process as alive for as long as it runs, so
// that the others can tell whether it still does. Either is freed by the
// database by itself when its connection dies.
#include <memory>
#include <string>

#include "database/database.hpp"

namespace vbi::db {

class ClusterLock {
public:
    enum class Mode { Try, Wait };

    // Takes the lock named `name`, held on one leased connection for the
    // lifetime of this object: Try asks once without waiting, Wait waits for
    // whoever holds it.
    ClusterLock(Database& db, std::string name, Mode mode = Mode::Try);
    ~ClusterLock();
    ClusterLock(const ClusterLock&) = delete;
    ClusterLock& operator=(const ClusterLock&) = delete;

    // False when another connection holds the lock.
    bool held() const { return held_; }

private:
    Lease lease_;
    std::string name_;
    bool held_ = false;
};

class LifetimeLock {
public:
    // Opens a connection of its own (outside the pool, which keeps its size)
    // and waits for the lock named `name`. Throws DbError.
    LifetimeLock(const ConnectionSettings& settings, std::string name);
    ~LifetimeLock();  // frees the lock before closing, so others see it free at once
    LifetimeLock(const LifetimeLock&) = delete;
    LifetimeLock& operator=(const LifetimeLock&) = delete;

    // False once the connection, and the lock with it, was lost.
    bool intact() { return conn_->healthy(); }

private:
    std::unique_ptr<Connection> conn_;
    std::string name_;
};

}  // namespace vbi::db
