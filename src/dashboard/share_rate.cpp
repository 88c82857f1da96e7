/*
 * Reads the two sharing limits from the server configuration and keeps the per-user send count.
 * registraEnvio runs everything in one database transaction: it takes a key lock named after the
 * user, deletes that user's sends older than an hour, counts what is left, and inserts a row for
 * the new send only when the count is below the limit. Because the delete, count and insert come
 * after the lock, a second send of the same user cannot be counted between them.
 */
#include "dashboard/share_rate.hpp"

#include "common/parameters.hpp"
#include "common/positive_setting.hpp"
#include "database/dialect.hpp"
#include "database/query.hpp"

namespace vbi::dashboard {

LimitesCompartilhamento leLimitesCompartilhamento(const ServerConfig& config) {
    return {configuracaoPositiva(config, "EnviosPorHora", LimitesCompartilhamento::kEnviosPorHoraPadrao),
            configuracaoPositiva(config, "DestinatariosPorEnvio", LimitesCompartilhamento::kDestinatariosPorEnvioPadrao)};
}

std::string textoLimiteDestinatarios(const LimitesCompartilhamento& limites) {
    return "Cada envio pode ter no máximo " + std::to_string(limites.destinatariosPorEnvio) + " destinatário(s).";
}

std::optional<std::string> registraEnvio(db::Database& db, const std::string& usuario, const LimitesCompartilhamento& limites) {
    bool registrado = false;
    db.transaction([&](db::Executor& tx) {
        // The key holds the user's name, so only sends of the same user wait on one another; sends
        // of different users take different keys.
        db::Query trava(db::dialect::keyLockStatement());
        tx.open(trava.text("CHAVE", "VeltrimaxBI.compartilha." + usuario));
        // Sends older than an hour no longer count: they go, and the table stays small.
        db::Query esquece("DELETE FROM COMPARTILHA_ENVIO WHERE SEQ_PLA_USUARIO = :USUARIO AND DATA_ENVIO <= SYSDATE - INTERVAL '1' HOUR");
        tx.execute(esquece.text("USUARIO", usuario));
        db::Query conta("SELECT COUNT(*) AS N FROM COMPARTILHA_ENVIO WHERE SEQ_PLA_USUARIO = :USUARIO");
        // Returning here still lets the transaction commit, so the old rows are deleted even on a
        // refusal. Example with a limit of 20: 20 rows left in the last hour gives 20 >= 20 and
        // the send is refused; 19 rows lets the insert run, making 20.
        if (tx.open(conta.text("USUARIO", usuario)).front()["N"].asInt() >= limites.enviosPorHora) return;
        db::Query registra("INSERT INTO COMPARTILHA_ENVIO (ID, SEQ_PLA_USUARIO, DATA_ENVIO) VALUES (:ID, :USUARIO, SYSDATE)");
        registra.param("ID", db::SqlValue::integer(proximoID(tx))).text("USUARIO", usuario);
        tx.execute(registra);
        registrado = true;
    });
    // An empty answer means the send was counted. An error thrown inside the transaction leaves
    // this function as that exception, not as a refusal text.
    if (registrado) return std::nullopt;
    return "Limite de envios atingido: no máximo " + std::to_string(limites.enviosPorHora) +
           " envio(s) de dashboard por hora. Tente novamente mais tarde.";
}

}  // namespace vbi::dashboard
