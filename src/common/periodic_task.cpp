/*
 * One thread waits on the condition variable for the interval or the stop flag, and runs the task
 * between waits with the mutex released.
 */
#include "common/periodic_task.hpp"

namespace vbi {

TarefaPeriodica::TarefaPeriodica(std::chrono::milliseconds intervalo, std::function<void()> tarefa)
    : intervalo_(intervalo), tarefa_(std::move(tarefa)) {}

TarefaPeriodica::~TarefaPeriodica() { para(); }

void TarefaPeriodica::inicia() {
    std::lock_guard lock(mutex_);
    // A stopped task never restarts, because para leaves parada_ set.
    if (thread_.joinable() || parada_) return;
    thread_ = std::thread([this] { roda(); });
}

void TarefaPeriodica::para() {
    {
        std::lock_guard lock(mutex_);
        parada_ = true;
    }
    acorda_.notify_all();
    // The join happens outside the lock because roda needs the lock to see the flag and end.
    if (thread_.joinable()) thread_.join();
}

void TarefaPeriodica::roda() {
    std::unique_lock lock(mutex_);
    while (!acorda_.wait_for(lock, intervalo_, [this] { return parada_; })) {
        lock.unlock();
        tarefa_();
        lock.lock();
    }
}

}  // namespace vbi
