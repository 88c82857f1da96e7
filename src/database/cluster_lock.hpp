#pragma once
// Work that must run in one server process at a time, among all the processes
// that share the database (the notification tick). Held on one leased
// connection for the lifetime of this object; the database frees it by itself
// if that connection dies.
#include <string>

#include "database/database.hpp"

namespace vbi::db {

class ClusterLock {
public:
    // Tries once, without waiting, to take the lock named `name`.
    ClusterLock(Database& db, std::string name);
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

}  // namespace vbi::db
