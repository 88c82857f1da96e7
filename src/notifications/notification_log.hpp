#pragma once
// NOTIFICACAO_LOG: one row per sending outcome. The scheduler reads it to know
// when a notification last succeeded; the users' notification centre shows it.
#include <string>

#include "database/database.hpp"
#include "database/sql_value.hpp"

namespace vbi::notifications {

inline const std::string kSucesso = "SUCESSO";
inline const std::string kErro = "ERRO";
inline const std::string kTipoEmail = "Email";
inline const std::string kTipoMobile = "Mobile";

// MENSAGEM holds this many characters; longer outcome texts are cut to fit.
constexpr size_t kTamanhoMensagem = 200;

// The "zero" date-time that error rows carry as their next run.
db::DateTime dataHoraZero();

// The first `limit` characters of a UTF-8 text.
std::string cortaTexto(const std::string& text, size_t limit);

// Writes one outcome row; `usuario` may be empty.
void gravaLogNotificacao(db::Database& db, const std::string& status, const std::string& mensagem,
                         const std::string& tipo, db::DateTime proximaExecucao, db::DateTime execucao,
                         const std::string& usuario, long long idNotificacao);

}  // namespace vbi::notifications
