#pragma once
// The installation's notification settings, from CONFIG.INI, and the clock the
// scheduler and the dispatch read (replaced in tests to walk through a day).
#include <functional>

#include "database/sql_value.hpp"
#include "notifications/composition.hpp"
#include "notifications/email_sender.hpp"
#include "notifications/push_sender.hpp"
#include "base/config.hpp"

namespace vbi::notifications {

// The local wall-clock time, to the second.
using Relogio = std::function<db::DateTime()>;
db::DateTime agoraLocal();

struct ConfiguracaoNotificacoes {
    SegurancaEmail email;
    ConfiguracaoPush push;
    int tempoLimiteConsulta = kTempoLimiteConsultaPadrao;  // seconds each linked query may run
};

// Keys of section CONFIGURACOES: PushChaveServidor, PushUrl, PushContaServico,
// PushUrlV1, PushImagem, SmtpArquivoCA, SmtpVerificaCertificado ("N" turns
// verification off), TempoLimiteNotificacao (seconds; anything but a positive
// whole number keeps the default).
ConfiguracaoNotificacoes leConfiguracaoNotificacoes(const ServerConfig& config);

}  // namespace vbi::notifications
