/*
 * Runs a test mail on a detached thread that shares only an Estado with this object: inicia starts
 * the send, emAndamento reports whether it is still running, and resultado hands over the outcome
 * once.
 */
#include "navigation/test_mail.hpp"

#include <thread>

#include "notifications/email_sender.hpp"
#include "notifications/notification_settings.hpp"

namespace vbi::nav {

bool EnvioDeTeste::inicia(db::Database& db, const ServerConfig& config, const std::string& destinatario) {
    if (emAndamento()) return false;
    auto estado = std::make_shared<Estado>();
    estado_ = estado;
    destinatario_ = destinatario;
    notifications::MensagemEmail mensagem;
    mensagem.assunto = "VeltrimaxBI: e-mail de teste";
    mensagem.nomeRemetente = "VeltrimaxBI";
    mensagem.destinatario = destinatario;
    mensagem.corpoHtml = "<p>Este é um e-mail de teste enviado pela tela de parâmetros do VeltrimaxBI.</p>";
    const notifications::SegurancaEmail seguranca = notifications::leConfiguracaoNotificacoes(config).email;
    notifications::ServidorSmtp smtp;
    try {
        // Read here, so that the thread reaches nothing but its own copies.
        smtp = notifications::leServidorSmtp(db);
    } catch (const std::exception& e) {
        // Failing to read the server settings is reported like a failed send. The state is
        // finished at once and true is returned, so the next poll collects the error.
        estado->erro = e.what();
        estado->terminou = true;
        return true;
    }
    std::thread([estado, smtp, seguranca, mensagem] {
        try {
            notifications::enviaEmail(smtp, seguranca, mensagem, kTempoLimite);
        } catch (const std::exception& e) {
            estado->erro = e.what();
        }
        // Set last and atomically, so a reader that sees it true also sees erro.
        estado->terminou = true;
    }).detach();
    return true;
}

std::optional<std::string> EnvioDeTeste::resultado() {
    if (!estado_ || !estado_->terminou) return std::nullopt;
    std::string erro = std::move(estado_->erro);
    // Dropping the state makes the result collectable only once and lets inicia start a new send.
    estado_.reset();
    return erro;
}

}  // namespace vbi::nav
