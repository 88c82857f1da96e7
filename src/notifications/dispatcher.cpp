#include "notifications/dispatcher.hpp"

#include <chrono>

#include "base/text_case.hpp"
#include "notifications/composition.hpp"
#include "notifications/notification_log.hpp"

namespace vbi::notifications {
namespace {

constexpr auto kIntervaloProximaExecucao = std::chrono::minutes(1440);

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> separa(const std::string& text, char separator) {
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

}  // namespace

Despachante::Despachante(db::Database& db, ConfiguracaoNotificacoes configuracao, Relogio relogio)
    : db_(db), configuracao_(std::move(configuracao)), relogio_(std::move(relogio)) {}

void Despachante::disparaNotificacao(long long idNotificacao) {
    const db::DateTime agora = relogio_();
    db::Query q("SELECT * FROM NOTIFICACAO WHERE ID = :ID");
    q.param("ID", db::SqlValue::integer(idNotificacao));
    const db::ResultSet notificacao = db_.open(q);
    if (notificacao.empty()) return;
    if (maiusculas(notificacao.front()["TIPO"].str()) != "MOBILE") disparaEmail(notificacao.front(), agora);
    else disparaPush(notificacao.front(), agora);
}

void Despachante::disparaEmail(const db::Row& n, db::DateTime agora) {
    const long long id = n["ID"].asInt();
    const db::DateTime proxima = agora + kIntervaloProximaExecucao;
    db::Query enderecos(" SELECT TRIM(NU.SEQ_PLA_USUARIO) AS SEQ_PLA_USUARIO, US.EMAIL FROM NOTIFICACAO_USER NU, "
                        " USUARIOS US WHERE NU.SEQ_PLA_USUARIO = US.SEQ_PLA_USUARIO AND NU.ID_NOTIFICACAO = :ID");
    enderecos.param("ID", db::SqlValue::integer(id));
    const db::ResultSet usuarios = db_.open(enderecos);

    const auto sucesso = [&](const std::string& mensagem, const std::string& usuario) {
        gravaLogNotificacao(db_, kSucesso, mensagem, kTipoEmail, proxima, agora, usuario, id);
    };
    const auto envia = [&](const std::string& destinatario, const std::string& texto) {
        enviaEmail(db_, configuracao_.email,
                   {n["ASSUNTO"].str(), n["NOME_EMAIL"].str(), destinatario, texto, {}});
    };
    try {
        const std::vector<std::string> lista = separa(montaListaEmails(db_, id), ',');
        if (lista.empty()) {
            gravaLogNotificacao(db_, kErro, "Lista de email vazia", kTipoEmail, dataHoraZero(), agora, "", id);
            return;
        }
        if (n["USER_DEST"].asInt() == 1) {
            for (const std::string& usuario : lista) {
                const std::string chave = trimmed(usuario);
                int linha = -1;
                for (int r = 0; r < usuarios.size() && linha < 0; ++r)
                    if (usuarios.row(r)["SEQ_PLA_USUARIO"].str() == chave) linha = r;
                if (linha < 0) continue;  // no longer linked or without an address row
                const std::string texto = montaCorpoEmail(db_, id, n["CORPO_MENSAGEM"].str());
                if (texto.empty()) {
                    sucesso("Não há dados para envio", chave);
                    continue;
                }
                envia(usuarios.row(linha)["EMAIL"].str(), texto);
                sucesso("Email enviado com sucesso", chave);
            }
        } else {
            for (const std::string& endereco : lista) {
                const std::string texto = montaCorpoEmailEndereco(db_, id, n["CORPO_MENSAGEM"].str(), endereco);
                if (texto.empty()) continue;
                envia(endereco, texto);
                sucesso("Email enviado com sucesso", "");
            }
        }
    } catch (const std::exception& e) {
        gravaLogNotificacao(db_, kErro, e.what(), kTipoEmail, dataHoraZero(), agora, "", id);
    }
}

void Despachante::disparaPush(const db::Row& n, db::DateTime agora) {
    const long long id = n["ID"].asInt();
    db::Query q("SELECT "
                " TRIM(UD.SEQ_PLA_USUARIO) AS SEQ_PLA_USUARIO, UD.TOKEN "
                "FROM USER_DEVICE UD, NOTIFICACAO_USER NU "
                "WHERE  "
                " UD.SEQ_PLA_USUARIO = NU.SEQ_PLA_USUARIO "
                " AND UD.ATIVO = 1 "
                " AND NU.ID_NOTIFICACAO =  :ID "
                "GROUP BY UD.SEQ_PLA_USUARIO, TOKEN ");
    q.param("ID", db::SqlValue::integer(id));
    const db::ResultSet dispositivos = db_.open(q);
    if (dispositivos.empty()) return;

    const std::unique_ptr<EnvioPush> push = criaEnvioPush(configuracao_.push);
    for (const db::Row dispositivo : dispositivos) {
        const std::string usuario = dispositivo["SEQ_PLA_USUARIO"].str();
        try {
            MensagemPush mensagem{separa(dispositivo["TOKEN"].str(), ';'), n["DESCRICAO"].str(), {},
                                  n["PARAM_MOBILE_ID_DASH"].str()};
            mensagem.corpo = montaCorpoMobile(db_, id, n["CORPO_MENSAGEM_MOBILE"].str());
            if (mensagem.corpo.empty() || !push->envia(mensagem)) continue;
            gravaLogNotificacao(db_, kSucesso, mensagem.corpo, kTipoMobile, agora + kIntervaloProximaExecucao, agora,
                                usuario, id);
        } catch (const std::exception& e) {
            gravaLogNotificacao(db_, kErro, e.what(), kTipoMobile, dataHoraZero(), agora, usuario, id);
        }
    }
}

}  // namespace vbi::notifications
