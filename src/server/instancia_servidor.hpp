#pragma once
// This server process among those that share the database. Its number, drawn
// from SEQUENCIA_ID, marks the SESSION_CONTROL rows it writes; a lock named
// after the number, held on a connection of its own for as long as the process
// runs, tells the other processes that it is alive. The database frees the
// lock by itself when the process dies, however it dies.
#include <memory>
#include <mutex>
#include <string>

#include "database/cluster_lock.hpp"

namespace vbi {

class InstanciaServidor {
public:
    explicit InstanciaServidor(db::Database& db) : db_(db) {}

    // The number. Drawn, and the lock taken, on first use; the lock is taken
    // again when its connection was lost. Throws DbError while the database
    // cannot be reached.
    long long numero();

    // The name of the lock of the process with that number.
    static std::string nomeTrava(long long numero);

private:
    db::Database& db_;
    std::mutex mutex_;
    long long numero_ = 0;
    std::unique_ptr<db::LifetimeLock> trava_;
};

}  // namespace vbi
