#include "navigation/test_mail.hpp"

#include "notifications/email_sender.hpp"
#include "notifications/notification_settings.hpp"

namespace vbi::nav {

EnvioDeTeste::~EnvioDeTeste() {
    if (thread_.joinable()) thread_.join();
}

bool EnvioDeTeste::inicia(db::Database& db, const ServerConfig& config, const std::string& destinatario) {
    if (emAndamento()) return false;
    if (thread_.joinable()) thread_.join();
    terminou_ = false;
    erro_.clear();
    destinatario_ = destinatario;
    notifications::MensagemEmail mensagem;
    mensagem.assunto = "VeltrimaxBI: e-mail de teste";
    mensagem.nomeRemetente = "VeltrimaxBI";
    mensagem.destinatario = destinatario;
    mensagem.corpoHtml = "<p>Este é um e-mail de teste enviado pela tela de parâmetros do VeltrimaxBI.</p>";
    const notifications::SegurancaEmail seguranca = notifications::leConfiguracaoNotificacoes(config).email;
    thread_ = std::thread([this, &db, seguranca, mensagem] {
        try {
            notifications::enviaEmail(db, seguranca, mensagem);
        } catch (const std::exception& e) {
            erro_ = e.what();
        }
        terminou_ = true;
    });
    return true;
}

std::optional<std::string> EnvioDeTeste::resultado() {
    if (!thread_.joinable() || !terminou_) return std::nullopt;
    thread_.join();
    return erro_;
}

}  // namespace vbi::nav
