#pragma once
// The minute tick: reads the active notifications and sends those that are due
// by their weekdays, window, timers and last successful run. Only the process
// holding the cluster-wide notification lock runs a tick, so that servers
// sharing one database send a due notification once.
#include <mutex>

#include "database/database.hpp"
#include "notifications/dispatcher.hpp"

namespace vbi::notifications {

class Agendador {
public:
    Agendador(db::Database& db, ConfiguracaoNotificacoes configuracao, Relogio relogio = agoraLocal);

    // One tick. It first finishes the intent rows whose outcome could not be
    // written before. A notification whose times cannot be read is skipped
    // (written to the operational log); any other error ends the tick (written
    // there too) and the notifications not yet considered wait for the next.
    void threadNotificacaoTimer();

private:
    void percorreNotificacoes(db::DateTime agora);

    db::Database& db_;
    Relogio relogio_;
    Despachante despachante_;
    std::mutex tick_;
};

}  // namespace vbi::notifications
