#pragma once
// The notification timer of the server module: a thread of its own that runs
// the scheduler's tick every interval, created disabled, enabled at the end of
// start-up and stopped at shutdown. A tick longer than the interval delays the
// next one; ticks never overlap.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "notifications/scheduler.hpp"

namespace vbi::notifications {

class TimerNotificacao {
public:
    static constexpr std::chrono::milliseconds kIntervalo{60000};

    TimerNotificacao(db::Database& db, const ServerConfig& config);
    ~TimerNotificacao();  // stops the thread

    void habilita();
    // Waits for a running tick to end; no tick starts afterwards.
    void para();

private:
    void roda();

    Agendador agendador_;
    std::mutex mutex_;
    std::condition_variable acorda_;
    bool parado_ = false;
    std::thread thread_;
};

}  // namespace vbi::notifications
