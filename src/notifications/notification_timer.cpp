#include "notifications/notification_timer.hpp"

namespace vbi::notifications {

TimerNotificacao::TimerNotificacao(db::Database& db, const ServerConfig& config)
    : agendador_(db, leConfiguracaoNotificacoes(config)) {}

TimerNotificacao::~TimerNotificacao() { para(); }

void TimerNotificacao::habilita() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable() || parado_) return;
    thread_ = std::thread([this] { roda(); });
}

void TimerNotificacao::para() {
    {
        std::lock_guard lock(mutex_);
        parado_ = true;
    }
    acorda_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void TimerNotificacao::roda() {
    std::unique_lock lock(mutex_);
    while (!acorda_.wait_for(lock, kIntervalo, [this] { return parado_; })) {
        lock.unlock();
        agendador_.threadNotificacaoTimer();
        lock.lock();
    }
}

}  // namespace vbi::notifications
