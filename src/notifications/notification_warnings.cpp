/*
 * Builds the warnings shown for one saved notification. The row is read once. An active row gets
 * the schedule checks of avisosAgenda, which uses the scheduler's own time parser, so a time it
 * would reject is reported here. E-mail rows are then checked for recipients; every other type is
 * treated as push and checked for users without access to the opening dashboard.
 */
#include "notifications/notification_warnings.hpp"

#include <stdexcept>

#include "base/text_case.hpp"
#include "notifications/schedule_rules.hpp"

namespace vbi::notifications {
namespace {

// Runs a COUNT query bound to :ID and returns the first column of its first row.
long long conta(db::Database& db, const std::string& sql, long long id) {
    db::Query q(sql);
    q.param("ID", db::SqlValue::integer(id));
    return db.open(q).front()[0].asInt();
}

std::vector<std::string> avisosAgenda(const db::Row& n) {
    std::vector<std::string> avisos;
    Agenda agenda{.horaInicio = n["HORA_INICIO"].str(), .horaFim = n["HORA_FIM"].str(),
                  .timerDiario = n["TIMER_DIARIO"].asInt() == 1, .timerHoras = n["TIMER_HORAS"].asInt() == 1,
                  .horaEspecifica = n["HORA_ESPECIFICA"].str()};
    bool algumDia = false;
    // Any one of the seven weekday columns set to 1 is enough.
    for (const char* coluna : kColunasDiaSemana) algumDia = algumDia || n[coluna].asInt() == 1;
    if (!algumDia) avisos.push_back("Nenhum dia da semana marcado: a notificação ativa nunca será enviada.");
    if (!agenda.timerDiario && !agenda.timerHoras)
        avisos.push_back("Nenhuma frequência de disparo marcada (\"A cada hora\" ou \"A cada 24 horas\"): a notificação ativa nunca será enviada.");
    // A start without an end gets this warning alone; otherwise confereHorarios checks the times,
    // and with no start it ignores HORA_FIM.
    if (!agenda.horaInicio.empty() && agenda.horaFim.empty())
        avisos.push_back("\"Horario inicial\" sem \"Horario de parada\": a notificação ativa nunca será enviada.");
    else {
        try {
            confereHorarios(agenda);
        } catch (const std::invalid_argument& e) {
            avisos.push_back(std::string("Horário que o agendador não entende: ") + e.what());
        }
    }
    return avisos;
}

}  // namespace

std::vector<std::string> avisosNotificacao(db::Database& db, long long id) {
    db::Query q("SELECT * FROM NOTIFICACAO WHERE ID = :ID");
    q.param("ID", db::SqlValue::integer(id));
    const db::ResultSet lida = db.open(q);
    // An unknown ID gives no warnings.
    if (lida.empty()) return {};
    const db::Row n = lida.front();
    const bool ativa = n["ATIVO"].asInt() == 1;
    // Inactive rows skip the schedule checks but still reach the push access check below.
    std::vector<std::string> avisos = ativa ? avisosAgenda(n) : std::vector<std::string>{};

    // The type is compared uppercased, so "Email" and "EMAIL" both match; any other type goes to
    // the push check.
    if (maiusculas(n["TIPO"].str()) == "EMAIL") {
        const bool paraUsuarios = n["USER_DEST"].asInt() == 1;
        // USER_DEST = 1 means the recipients are listed users; otherwise the addresses come from
        // linked queries, so those are counted.
        const long long destinos = paraUsuarios
            ? conta(db, "SELECT COUNT(*) FROM NOTIFICACAO_USER WHERE ID_NOTIFICACAO = :ID", id)
            : conta(db, "SELECT COUNT(*) FROM NOTIFICACAO_QUERY WHERE ID_NOTIFICACAO = :ID", id);
        if (ativa && destinos == 0)
            avisos.push_back(paraUsuarios
                ? "Notificação de email sem destinatários: cada minuto da janela de envio gravará um ERRO no log."
                : "Notificação de email sem consulta vinculada que dê os endereços: cada minuto da janela de envio gravará um ERRO no log.");
        return avisos;
    }
    // Push recipients without a grant for the opening dashboard.
    db::Query semAcesso(
        "SELECT U.NOME_USUARIO FROM NOTIFICACAO_USER NU, USUARIOS U "
        "WHERE NU.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO AND NU.ID_NOTIFICACAO = :ID AND NOT EXISTS ("
        " SELECT 1 FROM MENU_OPCOES MO, MENU_ITENS MI WHERE MO.ID = MI.ID_MENUOPCAO"
        " AND MI.SEQ_PLA_USUARIO = NU.SEQ_PLA_USUARIO AND TO_CHAR(MO.ID_DASHBOARD) = :PAINEL) "
        "ORDER BY U.NOME_USUARIO");
    semAcesso.param("ID", db::SqlValue::integer(id)).text("PAINEL", n["PARAM_MOBILE_ID_DASH"].str());
    // With no opening dashboard there is no grant to check, so the query is not run.
    if (n["PARAM_MOBILE_ID_DASH"].str().empty()) return avisos;
    std::string nomes;
    // Names arrive sorted and are joined with ", ".
    for (const db::Row row : db.open(semAcesso)) nomes += (nomes.empty() ? "" : ", ") + row["NOME_USUARIO"].str();
    if (!nomes.empty())
        avisos.push_back("Sem acesso ao painel de abertura (o celular mostrará o menu): " + nomes + ".");
    return avisos;
}

}  // namespace vbi::notifications
