#pragma once
// The pool of connections every caller goes through. A "session connection"
// is a lease for one request, the "server-wide connection" a lease for one
// routine; nobody holds a database backend while idle. Connections are opened
// on demand, so the pool recovers by itself once an unreachable database comes
// back.
//
// Analysts' statements (read_only_run.hpp) are code the server did not write:
// they run on a second pool of their own, under a login of their own when the
// installation has one, and each of its connections is reset before it serves
// again, so that no lock, setting or temporary object an analyst left behind
// reaches the next statement.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "database/connection.hpp"

namespace vbi::db {

class Database;

// Exclusive use of one connection until destroyed.
class Lease {
public:
    Lease(Database& owner, std::unique_ptr<Connection> conn) : owner_(&owner), conn_(std::move(conn)) {}
    Lease(Lease&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)), conn_(std::move(other.conn_)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease();
    Connection& operator*() { return *conn_; }
    Connection* operator->() { return conn_.get(); }

private:
    Database* owner_;
    std::unique_ptr<Connection> conn_;
};

class Database : public Executor {
public:
    static constexpr int kDefaultPoolSize = 20;
    static constexpr int kLeaseWaitSeconds = 30;

    Database(ConnectionSettings settings, int poolSize = kDefaultPoolSize, AnalystPoolSettings analysts = {});
    ~Database() override;

    // Waits for a free connection when all are leased; throws DbError when
    // none can be opened. An idle connection that the server closed is found
    // closed here, before anything is sent on it, and replaced by a new one.
    Lease lease();
    // The one way to a connection for an analyst's statement: from the
    // analysts' pool, reset when given back.
    Lease leaseForAnalyst();
    // The analysts' pool itself (its settings and counts).
    Database& analysts() { return analysts_ ? *analysts_ : *this; }

    // Runs `work` inside BEGIN/COMMIT on one connection; any exception rolls
    // back and is passed on.
    void transaction(const std::function<void(Executor&)>& work);

    const ConnectionSettings& settings() const { return settings_; }
    // Connections leased right now (for the server monitor and tests).
    int leasedCount();
    // Callers waiting for a connection right now (for the metrics).
    int waitingCount();
    int poolSize() const { return poolSize_; }

protected:
    // One statement on a leased connection, committed on its own. It is sent
    // once: a connection lost while the statement was on its way may have run
    // it, so the failure reaches the caller instead of a second copy reaching
    // the server.
    ResultSet runQuery(const Query& query) override;

private:
    friend class Lease;
    struct ForAnalysts {};
    Database(ForAnalysts, ConnectionSettings settings, int poolSize);

    // Pool bookkeeping only runs under the mutex; health checks, opening and
    // closing connections run outside it.
    void giveBack(std::unique_ptr<Connection> conn);

    ConnectionSettings settings_;
    int poolSize_;
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int leased_ = 0;
    int waiting_ = 0;
    bool resetOnReturn_ = false;          // the analysts' pool
    std::unique_ptr<Database> analysts_;  // none in the analysts' pool itself
};

}  // namespace vbi::db
