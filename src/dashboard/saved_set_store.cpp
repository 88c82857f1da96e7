/*
 * Saves a user's filter set for a dashboard. valoresDoJson turns the panel's JSON object into
 * ordered (filter, value) pairs. gravaConjunto writes one FILTRO_USUARIO row and one
 * FILTRO_USUARIO_ITENS row per pair inside a single transaction. For a default set it first takes
 * a key lock through travaPadrao, then looks for an existing default of the same user and
 * dashboard, and stops with that default's name when it finds one. Database errors end the
 * transaction and come back as web::UserError.
 */
#include "dashboard/saved_set_store.hpp"

#include <nlohmann/json.hpp>

#include "common/parameters.hpp"
#include "database/dialect.hpp"
#include "database/error.hpp"
#include "database/lock_wait.hpp"
#include "database/query.hpp"
#include "web/errors.hpp"

namespace vbi::dashboard {
namespace {

// Two defaults of one user and dashboard saved at once, in any server process,
// run one after the other, and the second one sees the first. A lock on a key
// of their own: the company's user table may be read-only to this login, or a
// view. Its wait is bounded by the transaction's (limitaEsperaTrava).
void travaPadrao(db::Executor& tx, const NovoConjunto& novo) {
    db::Query trava(db::dialect::keyLockStatement());
    trava.text("CHAVE", "FILTRO_USUARIO PADRAO " + novo.usuario + " " + novo.idDashboard);
    try {
        tx.open(trava);
    } catch (const db::DbError& e) {
        if (!db::esperaTravaEsgotada(e)) throw;
        // This is a web::UserError, not a db::DbError, so it passes through gravaConjunto's catch
        // unchanged; any other database error is rethrown above and reaches that catch.
        throw web::UserError("Outro filtro padrão desta dashboard está sendo salvo. Tente novamente em instantes.");
    }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> valoresDoJson(const std::string& json) {
    // allow_exceptions is false, so malformed text yields a discarded value that fails is_object
    // below instead of throwing a parse error. ordered_json keeps members in the order they were
    // written, and an empty object gives an empty list.
    const nlohmann::ordered_json lido = nlohmann::ordered_json::parse(json, nullptr, false);
    if (!lido.is_object()) throw web::UserError("Valores de filtro inválidos.");
    std::vector<std::pair<std::string, std::string>> valores;
    for (const auto& [nome, valor] : lido.items()) {
        // Numbers, booleans, null and nested values are refused rather than converted.
        if (!valor.is_string()) throw web::UserError("Valores de filtro inválidos.");
        valores.emplace_back(nome, valor.get<std::string>());
    }
    return valores;
}

Gravacao gravaConjunto(db::Database& db, const NovoConjunto& novo) {
    Gravacao resultado;
    try {
        db.transaction([&](db::Executor& tx) {
            db::limitaEsperaTrava(tx);
            if (novo.padrao) {
                travaPadrao(tx, novo);
                db::Query padrao("SELECT FU.DESCRICAO FROM FILTRO_USUARIO FU WHERE FU.SEQ_PLA_USUARIO = :USUARIO "
                                 "AND FU.ID_DASHBOARD = :DASHBOARD AND FU.PADRAO = 1 ORDER BY FU.ID");
                padrao.text("USUARIO", novo.usuario).text("DASHBOARD", novo.idDashboard);
                const db::ResultSet existente = tx.open(padrao);
                // With a default already present, the lambda returns before any insert and gravado
                // stays false. ORDER BY FU.ID makes the oldest default's name the one reported
                // when more than one exists.
                if (!existente.empty()) {
                    resultado.padraoExistente = existente.front()["DESCRICAO"].str();
                    return;
                }
            }
            // The set's ID is drawn first because each item row points to it through
            // ID_FILTRO_USER; every item draws its own ID in the loop.
            const long long id = proximoID(tx);
            db::Query conjunto("INSERT INTO FILTRO_USUARIO (ID, DESCRICAO, SEQ_PLA_USUARIO, ID_DASHBOARD, PADRAO) "
                               "VALUES (:ID, :DESCRICAO, :USUARIO, :DASHBOARD, :PADRAO)");
            // An empty name binds as NULL, which the column refuses.
            conjunto.param("ID", db::SqlValue::integer(id))
                .text("DESCRICAO", novo.descricao)
                .text("USUARIO", novo.usuario)
                .text("DASHBOARD", novo.idDashboard)
                .param("PADRAO", db::SqlValue::integer(novo.padrao ? 1 : 0));
            tx.execute(conjunto);
            for (const auto& [filtro, valor] : novo.valores) {
                db::Query item("INSERT INTO FILTRO_USUARIO_ITENS (ID, ID_FILTRO_USER, ID_DASHFILTROS, VALOR_FILTRO) "
                               "VALUES (:ID, :CONJUNTO, :FILTRO, :VALOR)");
                item.param("ID", db::SqlValue::integer(proximoID(tx))).param("CONJUNTO", db::SqlValue::integer(id)).text("FILTRO", filtro).text("VALOR", valor);
                tx.execute(item);
            }
            // This is set last, so it is true only when the set and every item were executed
            // without throwing.
            resultado.gravado = true;
        });
    } catch (const db::DbError& e) {
        // This covers a lock wait that ran out in any later step of the transaction, such as an
        // insert, after travaPadrao has passed.
        if (db::esperaTravaEsgotada(e))
            throw web::UserError("Outra gravação de filtros deste usuário está em andamento. Tente novamente em instantes.");
        throw web::UserError(std::string("Erro ao salvar filtro do usuario: '") + e.what() + "'");
    }
    return resultado;
}

}  // namespace vbi::dashboard
