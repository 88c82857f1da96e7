/*
 * A connection pool that caps leased connections at poolSize. lease waits on a condition variable
 * for an idle connection or a free slot, for up to kLeaseWaitSeconds. It reuses the most recently
 * returned idle connection if that one is still healthy, or else opens a new one. A Lease's
 * destructor hands the connection back through giveBack, which drops broken connections, frees the
 * slot and wakes one waiter. A second pool for analysts resets every connection it gets back.
 */
#include "database/database.hpp"

#include <chrono>

#include "database/error.hpp"
#include "database/shared_reads.hpp"

namespace vbi::db {

Lease::~Lease() {
    if (owner_) owner_->giveBack(std::move(conn_));
}

Database::Database(ConnectionSettings settings, int poolSize, AnalystPoolSettings analysts)
    : settings_(std::move(settings)), poolSize_(poolSize > 0 ? poolSize : kDefaultPoolSize) {
    // The analysts' pool logs in with its own settings when given, and with the main ones
    // otherwise. Its constructor creates no pool of its own, so leaseForAnalyst called on it falls
    // back to lease.
    analysts_.reset(new Database(ForAnalysts{}, analysts.login.value_or(settings_),
                                 analysts.size > 0 ? analysts.size : AnalystPoolSettings::kDefaultSize));
}

Database::Database(ForAnalysts, ConnectionSettings settings, int poolSize)
    : settings_(std::move(settings)), poolSize_(poolSize), resetOnReturn_(true) {}

// The reads kept for this database must not answer a later one made at the same address.
Database::~Database() { esqueceLeiturasDe(*this); }

Lease Database::lease() {
    std::unique_ptr<Connection> idle;
    {
        std::unique_lock lock(mutex_);
        ++waiting_;
        const bool got = freed_.wait_for(lock, std::chrono::seconds(kLeaseWaitSeconds),
                                         [&] { return !idle_.empty() || leased_ < poolSize_; });
        --waiting_;
        if (!got) throw DbError("Todas as conexões com o banco de dados estão ocupadas", "53300");
        // The slot is counted before any connection is opened, so callers leasing at the same time
        // cannot pass poolSize while one is still connecting.
        ++leased_;
        if (!idle_.empty()) {
            idle = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    // An idle connection that is broken is discarded, but its slot is kept for the new connection
    // opened below.
    if (idle && idle->healthy()) return Lease(*this, std::move(idle));
    idle.reset();
    try {
        return Lease(*this, std::make_unique<Connection>(settings_));
    } catch (...) {
        // A failed connect frees its slot and wakes a waiter through giveBack, which handles a
        // null connection.
        giveBack(nullptr);
        throw;
    }
}

Lease Database::leaseForAnalyst() { return analysts_ ? analysts_->lease() : lease(); }

int Database::leasedCount() {
    std::lock_guard lock(mutex_);
    return leased_;
}

int Database::waitingCount() {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void Database::giveBack(std::unique_ptr<Connection> conn) {
    if (conn && !conn->healthy()) conn.reset();
    // Only the analysts' pool has resetOnReturn_ set, so connections of the main pool come back as
    // they were left.
    if (conn && resetOnReturn_) {
        try {
            conn->reset();
        } catch (const DbError&) {
            conn.reset();  // a connection that cannot be cleaned is not kept
        }
    }
    {
        std::lock_guard lock(mutex_);
        // The count drops even when the connection was discarded, so a bad connection still frees
        // its slot.
        --leased_;
        if (conn) idle_.push_back(std::move(conn));
    }
    freed_.notify_one();
}

ResultSet Database::runQuery(const Query& query) {
    Lease conn = lease();
    return conn->open(query);
}

void Database::transaction(const std::function<void(Executor&)>& work) {
    Lease conn = lease();
    // A failing COMMIT also lands in the catch, so a ROLLBACK is attempted before the error goes
    // on to the caller.
    conn->execute("BEGIN");
    try {
        work(*conn);
        conn->execute("COMMIT");
    } catch (...) {
        try {
            conn->execute("ROLLBACK");
        } catch (const DbError&) {
            // The connection broke; the pool drops it and the first error is the one that matters.
        }
        throw;
    }
}

}  // namespace vbi::db
