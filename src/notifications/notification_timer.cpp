/*
 * Builds the scheduler from the read settings first, as declared, then the task whose every run
 * calls its tick.
 */
#include "notifications/notification_timer.hpp"

namespace vbi::notifications {

TimerNotificacao::TimerNotificacao(db::Database& db, const ServerConfig& config)
    : agendador_(db, leConfiguracaoNotificacoes(config)),
      tarefa_(kIntervalo, [this] { agendador_.threadNotificacaoTimer(); }) {}

}  // namespace vbi::notifications
