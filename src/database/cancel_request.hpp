#pragma once
// Stopping a statement that is running on another thread: the database is
// asked, on a connection of its own, to cancel what the statement's backend
// is doing (libpq's cancel request). Only armed while the statement itself is
// on its way, so that a cancel arriving late never stops the next statement of
// that connection (a reset, or another caller's after the pool lent it again).
#include <mutex>

struct pg_cancel;

namespace vbi::db {

class Connection;

class PedidoCancelamento {
public:
    PedidoCancelamento() = default;
    ~PedidoCancelamento();
    PedidoCancelamento(const PedidoCancelamento&) = delete;
    PedidoCancelamento& operator=(const PedidoCancelamento&) = delete;

    // The statement about to be sent on `conn` may be cancelled from now on.
    // False when the cancel came first: then nothing is to be sent.
    bool arma(Connection& conn);
    // The statement answered: a cancel from now on reaches nobody.
    void desarma();
    // From any thread, at most once: stops the armed statement, or the next one
    // before it is sent.
    void cancela();
    bool cancelado();

private:
    std::mutex mutex_;
    pg_cancel* pedido_ = nullptr;
    bool cancelado_ = false;
};

}  // namespace vbi::db
