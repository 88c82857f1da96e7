/*
 * Writes NOTIFICACAO_LOG rows, either as a single finished entry or as a two-step send. In the
 * two-step form an intent row is inserted with status kEnviando and later updated with its outcome
 * or deleted. Outcome writes are tried up to kTentativas times with pauses; a write that still
 * fails is queued in fila_ under mutex_, and repete tries the queue again later. Each outcome
 * status is also counted in a metrics counter.
 */
#include "notifications/notification_log.hpp"

#include <chrono>
#include <spdlog/spdlog.h>
#include <thread>

#include "base/metrics.hpp"
#include "base/text.hpp"
#include "common/parameters.hpp"

namespace vbi::notifications {
namespace {

// Between the attempts of one write: long enough for a connection to be
// replaced or a fail-over to finish, short enough not to hold the tick.
constexpr std::chrono::milliseconds kPausas[ConclusoesPendentes::kTentativas - 1] = {std::chrono::milliseconds(500),
                                                                                      std::chrono::seconds(2)};

constexpr const char* kMensagemIntencao = "Envio em andamento";

void insere(db::Database& db, long long id, const std::string& status, const std::string& mensagem,
            const std::string& tipo, db::DateTime proximaExecucao, db::DateTime execucao, const std::string& usuario,
            long long idNotificacao) {
    db::Query insert(
        "INSERT INTO NOTIFICACAO_LOG (ID, MENSAGEM, TIPO_NOTIFICACAO, DATA_EXECUCAO, PROXIMA_EXECUCAO, STATUS, "
        "ID_NOTIFICACAO, SEQ_PLA_USUARIO) VALUES (:ID, :MENSAGEM, :TIPO, :EXECUCAO, :PROXIMA, :STATUS, "
        ":ID_NOTIFICACAO, :USUARIO)");
    // The message is cut to kTamanhoMensagem before binding, both here and in outcome updates.
    insert.param("ID", db::SqlValue::integer(id))
        .text("MENSAGEM", cortaTexto(mensagem, kTamanhoMensagem))
        .text("TIPO", tipo)
        .param("EXECUCAO", db::SqlValue::date(execucao))
        .param("PROXIMA", db::SqlValue::date(proximaExecucao))
        .text("STATUS", status)
        .param("ID_NOTIFICACAO", db::SqlValue::integer(idNotificacao))
        .text("USUARIO", usuario);
    db.execute(insert);
}

db::Query escritaDe(long long intencao, const std::optional<Desfecho>& desfecho) {
    // No outcome means the intent is withdrawn, so its row is deleted rather than updated.
    if (!desfecho) {
        db::Query remove("DELETE FROM NOTIFICACAO_LOG WHERE ID = :ID AND STATUS = :ENVIANDO");
        remove.param("ID", db::SqlValue::integer(intencao)).text("ENVIANDO", kEnviando);
        return remove;
    }
    db::Query update("UPDATE NOTIFICACAO_LOG SET STATUS = :STATUS, MENSAGEM = :MENSAGEM, PROXIMA_EXECUCAO = :PROXIMA, "
                     "SEQ_PLA_USUARIO = :USUARIO WHERE ID = :ID AND STATUS = :ENVIANDO");
    update.text("STATUS", desfecho->status)
        .text("MENSAGEM", cortaTexto(desfecho->mensagem, kTamanhoMensagem))
        .param("PROXIMA", db::SqlValue::date(desfecho->proximaExecucao))
        .text("USUARIO", desfecho->usuario)
        .param("ID", db::SqlValue::integer(intencao))
        .text("ENVIANDO", kEnviando);
    return update;
}

// Swallows the error after a warning and returns false, leaving retrying or queueing to the
// caller.
bool tenta(db::Database& db, long long intencao, const std::optional<Desfecho>& desfecho) {
    try {
        db.execute(escritaDe(intencao, desfecho));
        return true;
    } catch (const std::exception& e) {
        spdlog::warn("registro de envio {} ainda não concluído: {}", intencao, e.what());
        return false;
    }
}

// Every outcome of a sending, for the metrics endpoint.
void contaDesfecho(const std::string& status) {
    metrics::counter("vbi_notification_sends_total", "Notification sendings by outcome (NOTIFICACAO_LOG status)",
                     {{"status", status}})
        .add();
}

}  // namespace

db::DateTime dataHoraZero() {
    using namespace std::chrono;
    return sys_days{year{1899} / December / 30};
}

void gravaLogNotificacao(db::Database& db, const std::string& status, const std::string& mensagem,
                         const std::string& tipo, db::DateTime proximaExecucao, db::DateTime execucao,
                         const std::string& usuario, long long idNotificacao) {
    // The ID is taken from proximoID in a separate call before the insert.
    insere(db, proximoID(db), status, mensagem, tipo, proximaExecucao, execucao, usuario, idNotificacao);
    contaDesfecho(status);
}

long long registraIntencao(db::Database& db, const std::string& tipo, db::DateTime execucao,
                           const std::string& usuario, long long idNotificacao) {
    const long long id = proximoID(db);
    // Until it is concluded, the intent row holds a fixed message and dataHoraZero as its next
    // execution.
    insere(db, id, kEnviando, kMensagemIntencao, tipo, dataHoraZero(), execucao, usuario, idNotificacao);
    return id;
}

void ConclusoesPendentes::conclui(db::Database& db, long long intencao, Desfecho desfecho) {
    // Counted before writing, so an outcome still counts even when its write ends up queued;
    // retira counts nothing.
    contaDesfecho(desfecho.status);
    escreve(db, {intencao, std::move(desfecho)});
}

void ConclusoesPendentes::retira(db::Database& db, long long intencao) { escreve(db, {intencao, std::nullopt}); }

void ConclusoesPendentes::escreve(db::Database& db, Escrita escrita) {
    for (int tentativa = 0; tentativa < kTentativas; ++tentativa) {
        if (tentativa > 0) std::this_thread::sleep_for(kPausas[tentativa - 1]);
        if (tenta(db, escrita.intencao, escrita.desfecho)) return;
    }
    // The lock is taken only to append, never during attempts or pauses.
    std::lock_guard lock(mutex_);
    fila_.push_back(std::move(escrita));
}

void ConclusoesPendentes::repete(db::Database& db) {
    std::vector<Escrita> fila;
    {
        std::lock_guard lock(mutex_);
        // Swapping under the lock lets the database be retried without holding it, so concurrent
        // escreve calls can still queue.
        fila.swap(fila_);
    }
    std::vector<Escrita> restantes;
    for (Escrita& escrita : fila)
        if (!tenta(db, escrita.intencao, escrita.desfecho)) restantes.push_back(std::move(escrita));
    std::lock_guard lock(mutex_);
    // Writes that fail again go after any queued meanwhile, so their order relative to new ones
    // changes.
    fila_.insert(fila_.end(), std::make_move_iterator(restantes.begin()), std::make_move_iterator(restantes.end()));
}

}  // namespace vbi::notifications
