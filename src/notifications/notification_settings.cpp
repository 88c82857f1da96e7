/*
 * Reads the notification settings from the server configuration and supplies the local clock.
 * agoraLocal breaks the current time into local fields and rebuilds them on the system-clock
 * calendar, so the DateTime carries local wall-clock values.
 */
#include "notifications/notification_settings.hpp"

#include <charconv>
#include <ctime>

namespace vbi::notifications {

db::DateTime agoraLocal() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    const year_month_day day{year{local.tm_year + 1900}, month{unsigned(local.tm_mon + 1)}, std::chrono::day{unsigned(local.tm_mday)}};
    return sys_days{day} + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

namespace {

// The whole text must be a positive decimal number: "90" gives 90, while "90s", "0", "-5" or an
// unset key give padrao.
int segundos(const std::string& text, int padrao) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && value > 0 ? value : padrao;
}

}  // namespace

ConfiguracaoNotificacoes leConfiguracaoNotificacoes(const ServerConfig& config) {
    ConfiguracaoNotificacoes c;
    c.tempoLimiteConsulta = segundos(config.setting("TempoLimiteNotificacao"), kTempoLimiteConsultaPadrao);
    c.email.arquivoCA = config.setting("SmtpArquivoCA");
    // Only exactly "N" turns verification off; "n" or any other text keeps it on.
    c.email.verificaCertificado = config.setting("SmtpVerificaCertificado", "S") != "N";
    c.push.chaveServidor = config.setting("PushChaveServidor");
    c.push.urlLegado = config.setting("PushUrl", "https://fcm.googleapis.com/fcm/send");
    c.push.arquivoContaServico = config.setting("PushContaServico");
    c.push.urlV1 = config.setting("PushUrlV1", "https://fcm.googleapis.com/v1/projects/{project_id}/messages:send");
    c.push.imagem = config.setting("PushImagem");
    return c;
}

}  // namespace vbi::notifications
