#include "database/database.hpp"

#include <chrono>

#include "database/dialect.hpp"
#include "database/error.hpp"

namespace vbi::db {

Lease::~Lease() {
    if (owner_) owner_->giveBack(std::move(conn_));
}

Database::Database(ConnectionSettings settings, int poolSize)
    : settings_(std::move(settings)), poolSize_(poolSize > 0 ? poolSize : kDefaultPoolSize) {}

Lease Database::lease() {
    std::unique_lock lock(mutex_);
    const bool got = freed_.wait_for(lock, std::chrono::seconds(kLeaseWaitSeconds),
                                     [&] { return !idle_.empty() || leased_ < poolSize_; });
    if (!got) throw DbError("Todas as conexões com o banco de dados estão ocupadas", "53300");
    ++leased_;
    while (!idle_.empty()) {
        std::unique_ptr<Connection> conn = std::move(idle_.back());
        idle_.pop_back();
        if (conn->healthy()) return Lease(*this, std::move(conn), true);
    }
    lock.unlock();
    try {
        return Lease(*this, std::make_unique<Connection>(settings_), false);
    } catch (...) {
        giveBack(nullptr);
        throw;
    }
}

int Database::leasedCount() {
    std::lock_guard lock(mutex_);
    return leased_;
}

void Database::giveBack(std::unique_ptr<Connection> conn) {
    {
        std::lock_guard lock(mutex_);
        --leased_;
        if (conn && conn->healthy()) idle_.push_back(std::move(conn));
    }
    freed_.notify_one();
}

ResultSet Database::open(const Query& query) {
    {
        Lease conn = lease();
        try {
            return conn->run(query);
        } catch (const DbError& e) {
            if (!conn.reused() || !dialect::isConnectionFailure(e.sqlstate())) throw;
        }
    }
    Lease fresh = lease();
    return fresh->run(query);
}

void Database::transaction(const std::function<void(Connection&)>& work) {
    Lease conn = lease();
    conn->run("BEGIN");
    try {
        work(*conn);
        conn->run("COMMIT");
    } catch (...) {
        try {
            conn->run("ROLLBACK");
        } catch (const DbError&) {
            // The connection broke; the pool drops it and the first error is the one that matters.
        }
        throw;
    }
}

}  // namespace vbi::db
