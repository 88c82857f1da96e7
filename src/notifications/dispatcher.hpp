#pragma once
// `disparaNotificacao`: composes and sends one notification now, by e-mail or
// push according to its TIPO, and logs every outcome in NOTIFICACAO_LOG. The
// scheduler calls it for due notifications; the designer's "send now" too.
// Every message is recorded as an intent before it leaves (notification_log.hpp).
#include "database/database.hpp"
#include "notifications/notification_log.hpp"
#include "notifications/notification_settings.hpp"

namespace vbi::notifications {

class Despachante {
public:
    Despachante(db::Database& db, ConfiguracaoNotificacoes configuracao, Relogio relogio = agoraLocal);

    // Failures outside the e-mail guard and the per-device guard (reading the
    // notification, its recipients or its devices) propagate.
    void disparaNotificacao(long long idNotificacao);

    // Tries again to finish the intent rows whose outcome could not be written.
    void concluiPendentes() { conclusoes_.repete(db_); }

private:
    void disparaEmail(const db::Row& notificacao, db::DateTime agora);
    void disparaPush(const db::Row& notificacao, db::DateTime agora);

    db::Database& db_;
    ConfiguracaoNotificacoes configuracao_;
    Relogio relogio_;
    ConclusoesPendentes conclusoes_;
};

}  // namespace vbi::notifications
