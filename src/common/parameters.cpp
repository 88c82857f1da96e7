#include "common/parameters.hpp"

#include "database/dialect.hpp"

namespace vbi {

std::string retornaParametro(const std::string& chave, db::Database& db) {
    db::Query q("SELECT * FROM PARAMETROS_BI PB WHERE PB.DESCRICAO = :CHAVE");
    q.text("CHAVE", chave);
    const db::ResultSet rs = db.open(q);
    return rs.empty() ? std::string() : rs.front()["VALOR"].str();
}

long long proximoID(db::Connection& conn) {
    return conn.run(db::dialect::nextIdQuery()).front()["ID"].asInt();
}

long long proximoID(db::Database& db) {
    db::Lease conn = db.lease();
    return proximoID(*conn);
}

}  // namespace vbi
