#include "database/cancel_request.hpp"

#include <libpq-fe.h>
#include <spdlog/spdlog.h>

#include "database/connection.hpp"

namespace vbi::db {

PedidoCancelamento::~PedidoCancelamento() { desarma(); }

bool PedidoCancelamento::arma(Connection& conn) {
    std::lock_guard lock(mutex_);
    if (cancelado_) return false;
    pedido_ = PQgetCancel(conn.raw());
    return true;
}

void PedidoCancelamento::desarma() {
    std::lock_guard lock(mutex_);
    if (pedido_) PQfreeCancel(pedido_);
    pedido_ = nullptr;
}

void PedidoCancelamento::cancela() {
    // Under the lock: the connection cannot be handed to anyone else while the
    // request is on its way (desarma waits for it).
    std::lock_guard lock(mutex_);
    if (cancelado_) return;
    cancelado_ = true;
    if (!pedido_) return;
    char erro[256] = {};
    if (!PQcancel(pedido_, erro, sizeof erro)) spdlog::warn("pedido de cancelamento não enviado: {}", erro);
}

bool PedidoCancelamento::cancelado() {
    std::lock_guard lock(mutex_);
    return cancelado_;
}

}  // namespace vbi::db
