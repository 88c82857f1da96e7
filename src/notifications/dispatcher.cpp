/*
 * Sends one notification now: disparaNotificacao reads its row and picks the e-mail or the push
 * path by TIPO. Both paths compose texts through the composition functions and record an intent
 * row before each message leaves. They then conclude or withdraw that intent through conclusoes_,
 * which keeps outcomes that could not be written for concluiPendentes. The time read from relogio_
 * at the start stamps every row of the dispatch.
 */
#include "notifications/dispatcher.hpp"

#include <chrono>
#include <optional>
#include <utility>

#include "base/text.hpp"
#include "base/text_case.hpp"
#include "notifications/composition.hpp"

namespace vbi::notifications {
namespace {

// 24 hours: the next run written with a successful outcome is one day after the dispatch time.
constexpr auto kIntervaloProximaExecucao = std::chrono::minutes(1440);

// Splits on the separator and drops empty items: "a,,b," gives {"a", "b"} and an empty text gives
// no items.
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
    // Every TIPO but MOBILE, in any letter case, takes the e-mail path, an empty TIPO included.
    if (maiusculas(notificacao.front()["TIPO"].str()) != "MOBILE") disparaEmail(notificacao.front(), agora);
    else disparaPush(notificacao.front(), agora);
}

void Despachante::disparaEmail(const db::Row& n, db::DateTime agora) {
    const long long id = n["ID"].asInt();
    const db::DateTime proxima = agora + kIntervaloProximaExecucao;
    db::Query enderecos(" SELECT TRIM(NU.SEQ_PLA_USUARIO) AS SEQ_PLA_USUARIO, US.EMAIL FROM NOTIFICACAO_USER NU, "
                        " USUARIOS US WHERE NU.SEQ_PLA_USUARIO = US.SEQ_PLA_USUARIO AND NU.ID_NOTIFICACAO = :ID");
    enderecos.param("ID", db::SqlValue::integer(id));
    // Read once, to map each user key of the list to its address row.
    const db::ResultSet usuarios = db_.open(enderecos);

    const int segundos = configuracao_.tempoLimiteConsulta;
    std::optional<long long> emEnvio;  // the intent of the message leaving now
    // std::exchange clears emEnvio before conclui, so a failure inside conclui is logged as a new
    // error row rather than concluding the same intent twice.
    const auto envia = [&](const std::string& destinatario, const std::string& texto, const std::string& usuario) {
        emEnvio = registraIntencao(db_, kTipoEmail, agora, usuario, id);
        enviaEmail(db_, configuracao_.email,
                   {n["ASSUNTO"].str(), n["NOME_EMAIL"].str(), destinatario, texto, {}});
        conclusoes_.conclui(db_, *std::exchange(emEnvio, std::nullopt),
                            {kSucesso, "Email enviado com sucesso", proxima, usuario});
    };
    try {
        // The guard wraps the whole loop: an exception for one recipient ends the dispatch, and
        // the recipients after it get nothing.
        const std::vector<std::string> lista = separa(montaListaEmails(db_, id, segundos), ',');
        if (lista.empty()) {
            // Every error row written by this path carries a zero next date.
            gravaLogNotificacao(db_, kErro, "Lista de email vazia", kTipoEmail, dataHoraZero(), agora, "", id);
            return;
        }
        if (n["USER_DEST"].asInt() == 1) {
            for (const std::string& usuario : lista) {
                const std::string chave(aparado(usuario));
                int linha = -1;
                for (int r = 0; r < usuarios.size() && linha < 0; ++r)
                    if (usuarios.row(r)["SEQ_PLA_USUARIO"].str() == chave) linha = r;
                if (linha < 0) continue;  // no longer linked or without an address row
                // The text does not depend on the user, yet the linked queries run again for each
                // one.
                const std::string texto = montaCorpoEmail(db_, id, n["CORPO_MENSAGEM"].str(), segundos);
                if (texto.empty()) {
                    // Unlike the address mode, an empty text here writes a success row per user.
                    gravaLogNotificacao(db_, kSucesso, "Não há dados para envio", kTipoEmail, proxima, agora, chave, id);
                    continue;
                }
                envia(usuarios.row(linha)["EMAIL"].str(), texto, chave);
            }
        } else {
            for (const std::string& endereco : lista) {
                const std::string texto =
                    montaCorpoEmailEndereco(db_, id, n["CORPO_MENSAGEM"].str(), endereco, segundos);
                if (texto.empty()) continue;
                envia(endereco, texto, "");
            }
        }
    } catch (const std::exception& e) {
        // A message that failed to leave turns its intent into the error row.
        if (emEnvio) conclusoes_.conclui(db_, *emEnvio, {kErro, e.what(), dataHoraZero(), ""});
        else gravaLogNotificacao(db_, kErro, e.what(), kTipoEmail, dataHoraZero(), agora, "", id);
    }
}

// Each device has its own guard, so one failing device does not stop the others; devices come
// grouped by user and token.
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
    // No active device among the recipients: nothing is sent and nothing is logged.
    if (dispositivos.empty()) return;

    const std::unique_ptr<EnvioPush> push = criaEnvioPush(configuracao_.push);
    for (const db::Row dispositivo : dispositivos) {
        const std::string usuario = dispositivo["SEQ_PLA_USUARIO"].str();
        std::optional<long long> emEnvio;
        try {
            // TOKEN may hold several tokens separated by ';', all sent in one message.
            MensagemPush mensagem{separa(dispositivo["TOKEN"].str(), ';'), n["DESCRICAO"].str(), {},
                                  n["PARAM_MOBILE_ID_DASH"].str()};
            mensagem.corpo = montaCorpoMobile(db_, id, n["CORPO_MENSAGEM_MOBILE"].str(), configuracao_.tempoLimiteConsulta);
            // An empty body skips the device before any intent row exists.
            if (mensagem.corpo.empty()) continue;
            emEnvio = registraIntencao(db_, kTipoMobile, agora, usuario, id);
            const bool enviado = push->envia(mensagem);
            const long long intencao = *std::exchange(emEnvio, std::nullopt);
            // A post that could not be made is not logged: the notification stays due.
            if (!enviado) conclusoes_.retira(db_, intencao);
            else conclusoes_.conclui(db_, intencao, {kSucesso, mensagem.corpo, agora + kIntervaloProximaExecucao, usuario});
        } catch (const std::exception& e) {
            if (emEnvio) conclusoes_.conclui(db_, *emEnvio, {kErro, e.what(), dataHoraZero(), usuario});
            else gravaLogNotificacao(db_, kErro, e.what(), kTipoMobile, dataHoraZero(), agora, usuario, id);
        }
    }
}

}  // namespace vbi::notifications
