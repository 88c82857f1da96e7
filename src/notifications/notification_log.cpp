#include "notifications/notification_log.hpp"

#include "common/parameters.hpp"

namespace vbi::notifications {

db::DateTime dataHoraZero() {
    using namespace std::chrono;
    return sys_days{year{1899} / December / 30};
}

std::string cortaTexto(const std::string& text, size_t limit) {
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (startsCharacter && characters++ == limit) return text.substr(0, i);
    }
    return text;
}

void gravaLogNotificacao(db::Database& db, const std::string& status, const std::string& mensagem,
                         const std::string& tipo, db::DateTime proximaExecucao, db::DateTime execucao,
                         const std::string& usuario, long long idNotificacao) {
    db::Query insert(
        "INSERT INTO NOTIFICACAO_LOG (ID, MENSAGEM, TIPO_NOTIFICACAO, DATA_EXECUCAO, PROXIMA_EXECUCAO, STATUS, "
        "ID_NOTIFICACAO, SEQ_PLA_USUARIO) VALUES (:ID, :MENSAGEM, :TIPO, :EXECUCAO, :PROXIMA, :STATUS, "
        ":ID_NOTIFICACAO, :USUARIO)");
    insert.param("ID", db::SqlValue::integer(proximoID(db)))
        .text("MENSAGEM", cortaTexto(mensagem, kTamanhoMensagem))
        .text("TIPO", tipo)
        .param("EXECUCAO", db::SqlValue::date(execucao))
        .param("PROXIMA", db::SqlValue::date(proximaExecucao))
        .text("STATUS", status)
        .param("ID_NOTIFICACAO", db::SqlValue::integer(idNotificacao))
        .text("USUARIO", usuario);
    db.execute(insert);
}

}  // namespace vbi::notifications
