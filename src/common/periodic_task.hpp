#pragma once
// Work a server process repeats on a thread of its own (the notification tick,
// the sweep of sessions left open by processes that died): run every interval
// once started, never twice at once; a run longer than the interval delays the
// next one.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace vbi {

class TarefaPeriodica {
public:
    TarefaPeriodica(std::chrono::milliseconds intervalo, std::function<void()> tarefa);
    ~TarefaPeriodica();  // stops the thread
    TarefaPeriodica(const TarefaPeriodica&) = delete;
    TarefaPeriodica& operator=(const TarefaPeriodica&) = delete;

    // Starts the thread; the first run comes one interval later.
    void inicia();
    // Waits for a run in progress to end; no run starts afterwards.
    void para();

private:
    void roda();

    std::chrono::milliseconds intervalo_;
    std::function<void()> tarefa_;
    std::mutex mutex_;
    std::condition_variable acorda_;
    bool parada_ = false;
    std::thread thread_;
};

}  // namespace vbi
