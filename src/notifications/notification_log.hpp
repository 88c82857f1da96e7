#pragma once
// NOTIFICACAO_LOG: one row per sending outcome. The scheduler reads it to know
// when a notification last ran; the users' notification centre shows it.
//
// A message that leaves the server is recorded before it leaves: an intent row
// (STATUS "ENVIANDO") that every process's next tick counts as a run, so that
// a database failure after the message left cannot make it due again. The
// outcome then turns that row into the SUCESSO or ERRO row. Readers that show
// outcomes (the notification centre) read SUCESSO rows only, never an intent.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "database/database.hpp"
#include "database/sql_value.hpp"

namespace vbi::notifications {

inline const std::string kSucesso = "SUCESSO";
inline const std::string kErro = "ERRO";
inline const std::string kEnviando = "ENVIANDO";
inline const std::string kTipoEmail = "Email";
inline const std::string kTipoMobile = "Mobile";

// MENSAGEM holds this many characters; longer outcome texts are cut to fit.
constexpr size_t kTamanhoMensagem = 200;

// The "zero" date-time that error rows carry as their next run.
db::DateTime dataHoraZero();

// Writes one outcome row; `usuario` may be empty.
void gravaLogNotificacao(db::Database& db, const std::string& status, const std::string& mensagem,
                         const std::string& tipo, db::DateTime proximaExecucao, db::DateTime execucao,
                         const std::string& usuario, long long idNotificacao);

// Writes the intent row of a message about to leave; its ID. Throws DbError,
// and then nothing may be sent.
long long registraIntencao(db::Database& db, const std::string& tipo, db::DateTime execucao,
                           const std::string& usuario, long long idNotificacao);

// What an intent row becomes once its message left, or failed to.
struct Desfecho {
    std::string status;  // kSucesso or kErro
    std::string mensagem;
    db::DateTime proximaExecucao;
    std::string usuario;  // may be empty
};

// The writes that finish intent rows. Each is tried a few times at once; one
// that still fails (the database is away) is kept and tried again at every
// `repete` until it succeeds, while the intent row keeps the notification from
// being sent again. Safe to use from several threads.
class ConclusoesPendentes {
public:
    static constexpr int kTentativas = 3;

    // The intent row becomes the outcome row. Never throws.
    void conclui(db::Database& db, long long intencao, Desfecho desfecho);
    // The intent row of a message that never left is removed. Never throws.
    void retira(db::Database& db, long long intencao);
    // Tries every kept write once more.
    void repete(db::Database& db);

private:
    struct Escrita {
        long long intencao;
        std::optional<Desfecho> desfecho;  // none: remove the row
    };
    void escreve(db::Database& db, Escrita escrita);

    std::mutex mutex_;
    std::vector<Escrita> fila_;
};

}  // namespace vbi::notifications
