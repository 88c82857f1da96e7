/*
 * Hands out this process's number, drawn once, and keeps its liveness lock; the mutex makes
 * concurrent first calls share a single number.
 */
#include "server/instancia_servidor.hpp"

#include "common/parameters.hpp"

namespace vbi {

long long InstanciaServidor::numero() {
    std::lock_guard lock(mutex_);
    if (numero_ == 0) numero_ = proximoID(db_);
    // A lock that is missing or no longer intact is taken again under the same number.
    if (!trava_ || !trava_->intact()) {
        trava_.reset();
        trava_ = std::make_unique<db::LifetimeLock>(db_.settings(), nomeTrava(numero_));
    }
    return numero_;
}

std::string InstanciaServidor::nomeTrava(long long numero) { return "VeltrimaxBI.instancia." + std::to_string(numero); }

}  // namespace vbi
