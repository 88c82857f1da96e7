/*
 * Runs the minute notification tick. Ticks are serialized in this process by a mutex, and the
 * dispatcher finishes its pending work first. A cluster lock then lets only one server process
 * walk the active notifications. For each one, an Agenda is built from its row; one whose times
 * fail confereHorarios is skipped. The rest are sent when today is one of their weekdays, they are
 * inside their window, and deveDisparar accepts them given enviaNotificacao's verdict on their
 * last run. All last runs come from one grouped query read before the loop, and ticks that reach
 * the lock are counted by outcome.
 */
#include "notifications/scheduler.hpp"

#include <map>
#include <spdlog/spdlog.h>
#include <stdexcept>

#include "base/metrics.hpp"
#include "database/cluster_lock.hpp"
#include "notifications/schedule_rules.hpp"

namespace vbi::notifications {
namespace {

constexpr const char* kNomeTrava = "VeltrimaxBI.notificacoes";

// A flag is on only when its column holds exactly 1; any other value counts as off. Weekdays fill
// indexes 0 to 6 in the order of kColunasDiaSemana, the same indexes percorreNotificacoes reads
// with indiceDiaSemana.
Agenda agendaDe(const db::Row& row) {
    Agenda a;
    for (int d = 0; d < 7; ++d) a.diasSemana[d] = row[kColunasDiaSemana[d]].asInt() == 1;
    a.horaInicio = row["HORA_INICIO"].str();
    a.horaFim = row["HORA_FIM"].str();
    a.timerDiario = row["TIMER_DIARIO"].asInt() == 1;
    a.timerHoras = row["TIMER_HORAS"].asInt() == 1;
    a.horaEspecifica = row["HORA_ESPECIFICA"].str();
    return a;
}

// The last run of every active notification that may have reached someone (a
// success, or an intent whose outcome is not written yet), read at once
// instead of once per notification.
std::map<long long, db::DateTime> ultimosSucessos(db::Database& db) {
    try {
        db::Query q("SELECT NL.ID_NOTIFICACAO, MAX(NL.DATA_EXECUCAO) AS DATA_EXECUCAO "
                    "FROM NOTIFICACAO_LOG NL, NOTIFICACAO N "
                    "WHERE NL.STATUS IN (:SUCESSO, :ENVIANDO) AND NL.ID_NOTIFICACAO = N.ID AND N.ATIVO = 1 "
                    "GROUP BY NL.ID_NOTIFICACAO");
        q.text("SUCESSO", kSucesso).text("ENVIANDO", kEnviando);
        // Keyed by notification ID. A row whose MAX date reads as empty is left out, so that
        // notification is looked up as never run.
        std::map<long long, db::DateTime> last;
        for (const db::Row row : db.open(q))
            if (const auto when = row["DATA_EXECUCAO"].asDateTime()) last[row["ID_NOTIFICACAO"].asInt()] = *when;
        return last;
    } catch (const std::exception&) {
        // Any failure of the query becomes a runtime_error, which ends the whole tick in
        // threadNotificacaoTimer's handler.
        throw std::runtime_error("Erro na função enviaNotificacao");
    }
}

}  // namespace

Agendador::Agendador(db::Database& db, ConfiguracaoNotificacoes configuracao, Relogio relogio)
    : db_(db), relogio_(relogio), despachante_(db, std::move(configuracao), relogio) {}

void Agendador::threadNotificacaoTimer() {
    // The clock is read before waiting on tick_, so a tick queued behind another still uses the
    // minute it was started for.
    const db::DateTime agora = relogio_();
    // Guards only against overlapping ticks in this process; other processes are kept out by the
    // cluster lock below.
    std::lock_guard tick(tick_);
    // This runs before the cluster lock is tried and outside the try, so it runs even on a process
    // that will not walk the notifications this minute.
    despachante_.concluiPendentes();
    const auto conta = [](const char* resultado) {
        metrics::counter("vbi_notification_ticks_total", "Notification timer ticks by outcome", {{"resultado", resultado}}).add();
    };
    try {
        const db::ClusterLock trava(db_, kNomeTrava);
        if (!trava.held()) return conta("outro_processo");  // another server process is running this minute's tick
        percorreNotificacoes(agora);
        conta("executado");
    } catch (const std::exception& e) {
        spdlog::warn("tick de notificações interrompido: {}", e.what());
        conta("interrompido");
    }
}

void Agendador::percorreNotificacoes(db::DateTime agora) {
    const db::ResultSet ativas = db_.open("SELECT * FROM NOTIFICACAO WHERE ATIVO = 1");
    // With no active notification, the last-run query is not issued.
    if (ativas.empty()) return;
    const std::map<long long, db::DateTime> sucessos = ultimosSucessos(db_);
    const int hoje = indiceDiaSemana(agora);
    for (const db::Row row : ativas) {
        const long long id = row["ID"].asInt();
        const Agenda agenda = agendaDe(row);
        try {
            confereHorarios(agenda);
        } catch (const std::invalid_argument& e) {
            spdlog::warn("notificação {} ignorada neste ciclo: {}", id, e.what());
            continue;
        }
        // The window and due state are worked out for every notification that passed
        // confereHorarios, before the weekday and window test below.
        const bool naJanela = dentroDaJanela(agenda, agora);
        const auto ultimo = sucessos.find(id);
        const bool devida = enviaNotificacao(ultimo == sucessos.end() ? std::nullopt : std::optional(ultimo->second),
                                             agenda.timerDiario, agenda.timerHoras, agora);
        // A due notification is still not sent on a day left off in its weekdays or outside its
        // window.
        if (!agenda.diasSemana[hoje] || !naJanela) continue;
        if (deveDisparar(agenda, devida, agora)) despachante_.disparaNotificacao(id);
    }
}

}  // namespace vbi::notifications
