#pragma once
// The notification timer of the server module: runs the scheduler's tick every
// interval on a thread of its own, created disabled, enabled at the end of
// start-up and stopped at shutdown. A tick longer than the interval delays the
// next one; ticks never overlap.
#include <chrono>

#include "common/periodic_task.hpp"
#include "notifications/scheduler.hpp"

namespace vbi::notifications {

class TimerNotificacao {
public:
    static constexpr std::chrono::milliseconds kIntervalo{60000};

    TimerNotificacao(db::Database& db, const ServerConfig& config);

    void habilita() { tarefa_.inicia(); }
    // Waits for a running tick to end; no tick starts afterwards.
    void para() { tarefa_.para(); }

private:
    Agendador agendador_;
    TarefaPeriodica tarefa_;
};

}  // namespace vbi::notifications
