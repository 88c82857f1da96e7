#include "notifications/notification_centre.hpp"

#include <stdexcept>

#include "common/brazilian_format.hpp"
#include "base/text_case.hpp"

namespace vbi::notifications {
namespace {

constexpr const char* kIconeEmail = "<p><img src=\"./files/images/emailNotificacao.png\"></p>";
constexpr const char* kIconeCelular = "<p><img src=\"./files/images/smartphone.png\"></p>";

std::string celula(const db::Row& row) {
    const std::string icone = maiusculas(row["TIPO_NOTIFICACAO"].str()) == "EMAIL" ? kIconeEmail : kIconeCelular;
    return "<span style=\"float: left\"><p style=\"color: #adb3b8; font-weight: 400;\">" +
           escapaHtml(textoCampo(row["DATA_EXECUCAO"])) + "&nbsp;&nbsp;&nbsp; ID:  " +
           escapaHtml(textoCampo(row["ID_LOG"])) + "</p>" + "<p>" + escapaHtml(row["DESCRICAO"].str()) + "</p>" +
           "<p style=\"font-size: 9px\">" + escapaHtml(row["MENSAGEM"].str()) + "</p>" + "</span> " +
           "<span style=\"float: right; margin: 25px 0 0 0;\">" + icone + "</span> ";
}

}  // namespace

std::string escapaHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

long long contaNotificacoesPendentes(db::Database& db, const std::string& entrada, const std::string& usuario) {
    if (!entrada.empty()) {
        try {
            db::Query marca("UPDATE NOTIFICACAO_LOG N SET STATUS_RECEBIDA = 1 WHERE N.ID  = :ENTRADA");
            marca.text("ENTRADA", entrada);
            db.execute(marca);
        } catch (const std::exception&) {
            throw std::runtime_error("Erro ao atualizar a notificação");
        }
    }
    db::Query conta("SELECT COUNT(*) AS TOTAL  "
                    "FROM NOTIFICACAO_LOG NL, NOTIFICACAO N, NOTIFICACAO_USER NU  "
                    "WHERE "
                    "NL.ID_NOTIFICACAO = N.ID AND  "
                    "NU.ID_NOTIFICACAO = N.ID AND  "
                    "STATUS_RECEBIDA <> 1 AND UPPER(STATUS) = :STATUS "
                    "AND NU.SEQ_PLA_USUARIO = :USUARIO");
    conta.text("STATUS", "SUCESSO").text("USUARIO", usuario);
    return db.open(conta).front()["TOTAL"].asInt();
}

std::vector<std::string> carregaNotificacoes(db::Database& db, const std::string& usuario, bool lidas) {
    db::Query q(std::string("SELECT "
                            "  N.ID, "
                            "  NL.ID AS ID_LOG,"
                            "  N.DESCRICAO, "
                            "  NL.MENSAGEM AS MENSAGEM, "
                            "  NL.DATA_EXECUCAO,"
                            "  NL.SEQ_PLA_USUARIO,"
                            "  NL.TIPO_NOTIFICACAO "
                            "FROM NOTIFICACAO_LOG NL, NOTIFICACAO N "
                            "WHERE "
                            "NL.ID_NOTIFICACAO = N.ID ") +
                (lidas ? "AND STATUS_RECEBIDA = 1 AND STATUS = :STATUS AND NL.SEQ_PLA_USUARIO = :USUARIO "
                       : "AND STATUS_RECEBIDA <> 1 AND STATUS = :STATUS AND NL.SEQ_PLA_USUARIO = :USUARIO ") +
                "ORDER BY NL.DATA_EXECUCAO DESC");
    q.text("STATUS", "SUCESSO").text("USUARIO", usuario);
    std::vector<std::string> cells;
    for (const db::Row row : db.open(q)) cells.push_back(celula(row));
    return cells;
}

}  // namespace vbi::notifications
