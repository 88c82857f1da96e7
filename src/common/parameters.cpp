/*
 * Reads one PARAMETROS_BI value by its description and draws new IDs through the sequence query
 * the dialect supplies.
 */
#include "common/parameters.hpp"

#include "database/dialect.hpp"

namespace vbi {

std::string retornaParametro(const std::string& chave, db::Executor& db) {
    db::Query q("SELECT * FROM PARAMETROS_BI PB WHERE PB.DESCRICAO = :CHAVE");
    q.text("CHAVE", chave);
    const db::ResultSet rs = db.open(q);
    return rs.empty() ? std::string() : rs.front()["VALOR"].str();
}

long long proximoID(db::Executor& db) { return db.open(db::dialect::nextIdQuery()).front()["ID"].asInt(); }

}  // namespace vbi
