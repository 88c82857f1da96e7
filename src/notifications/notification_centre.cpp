/*
 * Builds the notification centre's SQL from shared fragments (selected columns,
 * log-to-notification join, the user's read or unread filter, newest-first order) and turns each
 * row into an escaped HTML cell. Every reader binds STATUS to kSucesso and USUARIO to the user, so
 * counts and lists always cover the same rows. Marking an entry read, the unread count, the paged
 * lists and the single opening statement all reuse these fragments.
 */
#include "notifications/notification_centre.hpp"

#include <stdexcept>

#include "common/brazilian_format.hpp"
#include "base/text_case.hpp"
#include "notifications/notification_log.hpp"

namespace vbi::notifications {
namespace {

// The icon tells the channel; a screen reader says it in words.
constexpr const char* kIconeEmail = "<p><img src=\"./files/Images/emailNotificacao.png\" alt=\"E-mail\"></p>";
constexpr const char* kIconeCelular = "<p><img src=\"./files/Images/smartphone.png\" alt=\"Celular\"></p>";

// The user's entries, read or unread: the one filter of the count and the list
// (the index IX_NOTIFICACAO_LOG_USUARIO serves it).
std::string entradasDoUsuario(bool lidas) {
    return std::string(lidas ? "AND STATUS_RECEBIDA = 1 " : "AND STATUS_RECEBIDA <> 1 ") +
           "AND NL.STATUS = :STATUS AND NL.SEQ_PLA_USUARIO = :USUARIO ";
}

// Ends without a FROM, so callers append kEntradas; abreCentro first adds a LIDA column between
// the two.
constexpr const char* kColunas =
    "SELECT "
    "  N.ID, "
    "  NL.ID AS ID_LOG,"
    "  N.DESCRICAO, "
    "  NL.MENSAGEM AS MENSAGEM, "
    "  NL.DATA_EXECUCAO,"
    "  NL.SEQ_PLA_USUARIO,"
    "  NL.TIPO_NOTIFICACAO ";
constexpr const char* kEntradas = "FROM NOTIFICACAO_LOG NL, NOTIFICACAO N WHERE NL.ID_NOTIFICACAO = N.ID ";
// NL.ID breaks ties between entries with the same execution time, which keeps LIMIT/OFFSET pages
// from repeating or skipping rows.
constexpr const char* kMaisNovasPrimeiro = "ORDER BY NL.DATA_EXECUCAO DESC, NL.ID DESC";

std::string celula(const db::Row& row) {
    // The type is uppercased first, so "email" and "Email" both get the e-mail icon; any other
    // value gets the phone icon.
    const std::string icone = maiusculas(row["TIPO_NOTIFICACAO"].str()) == "EMAIL" ? kIconeEmail : kIconeCelular;
    return "<span style=\"float: left\"><p style=\"color: #6c757d; font-weight: 400;\">" +
           escapaHtml(textoCampo(row["DATA_EXECUCAO"])) + "&nbsp;&nbsp;&nbsp; ID:  " +
           escapaHtml(textoCampo(row["ID_LOG"])) + "</p>" + "<p>" + escapaHtml(row["DESCRICAO"].str()) + "</p>" +
           "<p style=\"font-size: 9px\">" + escapaHtml(row["MENSAGEM"].str()) + "</p>" + "</span> " +
           "<span style=\"float: right; margin: 25px 0 0 0;\">" + icone + "</span> ";
}

}  // namespace

std::string escapaHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Works byte by byte; the bytes of multibyte UTF-8 characters never equal these five ASCII
    // characters, so they pass through unchanged.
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

bool marcaNotificacaoLida(db::Database& db, const std::string& entrada, const std::string& usuario) {
    try {
        // The user condition means an ID belonging to someone else, or an unknown ID, updates no
        // row and yields false.
        db::Query marca("UPDATE NOTIFICACAO_LOG N SET STATUS_RECEBIDA = 1 WHERE N.ID  = :ENTRADA "
                        "AND N.SEQ_PLA_USUARIO = :USUARIO");
        marca.text("ENTRADA", entrada).text("USUARIO", usuario);
        return db.execute(marca) > 0;
    } catch (const std::exception&) {
        // Any failure is replaced by this fixed message, so the driver's own text is not passed
        // on.
        throw std::runtime_error("Erro ao atualizar a notificação");
    }
}

long long contaNotificacoesPendentes(db::Database& db, const std::string& entrada, const std::string& usuario) {
    // The result of the marking is ignored: the count runs whether or not a row was marked.
    if (!entrada.empty()) marcaNotificacaoLida(db, entrada, usuario);
    db::Query conta("SELECT COUNT(*) AS TOTAL " + std::string(kEntradas) + entradasDoUsuario(false));
    conta.text("STATUS", kSucesso).text("USUARIO", usuario);
    return db.open(conta).front()["TOTAL"].asInt();
}

std::vector<std::string> carregaNotificacoes(db::Database& db, const std::string& usuario, bool lidas,
                                             long long limite, long long deslocamento) {
    db::Query q(std::string(kColunas) + kEntradas + entradasDoUsuario(lidas) + kMaisNovasPrimeiro +
                (limite > 0 ? " LIMIT :LIMITE OFFSET :DESLOCAMENTO" : ""));
    q.text("STATUS", kSucesso).text("USUARIO", usuario);
    if (limite > 0)
        q.param("LIMITE", db::SqlValue::integer(limite)).param("DESLOCAMENTO", db::SqlValue::integer(deslocamento));
    std::vector<std::string> cells;
    for (const db::Row row : db.open(q)) cells.push_back(celula(row));
    return cells;
}

AberturaCentro abreCentro(db::Database& db, const std::string& usuario, long long porLista) {
    // Each list keeps its own ordered, limited read (and with it the index);
    // the count joins them so that it comes even when both lists are empty.
    const auto lista = [](bool lidas) {
        return std::string("(") + kColunas + ", " + (lidas ? "1" : "0") + " AS LIDA " + kEntradas + entradasDoUsuario(lidas) +
               kMaisNovasPrimeiro + " LIMIT :LIMITE)";
    };
    // The count subquery always gives one row, and LEFT JOIN ON TRUE pairs it with every listed
    // entry, or with a single all-null row when both lists are empty, so pendentes is set either
    // way.
    db::Query q("SELECT C.PENDENTES, E.* FROM (SELECT COUNT(*) AS PENDENTES " + std::string(kEntradas) + entradasDoUsuario(false) +
                ") C LEFT JOIN (" + lista(false) + " UNION ALL " + lista(true) +
                ") E ON TRUE ORDER BY E.LIDA, E.DATA_EXECUCAO DESC, E.ID_LOG DESC");
    q.text("STATUS", kSucesso).text("USUARIO", usuario).param("LIMITE", db::SqlValue::integer(porLista));
    AberturaCentro centro;
    for (const db::Row row : db.open(q)) {
        centro.pendentes = row["PENDENTES"].asInt();
        // A null LIDA occurs only in that lone row for empty lists; it carries the count but no
        // cell.
        if (row["LIDA"].isNull()) continue;
        (row["LIDA"].asInt() == 1 ? centro.lidas : centro.pendente).push_back(celula(row));
    }
    return centro;
}

}  // namespace vbi::notifications
