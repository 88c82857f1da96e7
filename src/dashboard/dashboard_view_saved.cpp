/*
 * Reads and deletes one user's saved filter sets (FILTRO_USUARIO) for one dashboard. A removal
 * first checks, inside the same transaction that deletes, that the set belongs to that user and
 * dashboard.
 */
#include "dashboard/dashboard_view_saved.hpp"

#include "database/query.hpp"

namespace vbi::dashboard {

std::vector<ConjuntoSalvo> leConjuntosSalvos(db::Executor& db, const std::string& usuario, const std::string& idDashboard) {
    db::Query query("SELECT FU.ID, FU.DESCRICAO, FU.PADRAO FROM FILTRO_USUARIO FU "
                    "WHERE FU.SEQ_PLA_USUARIO = :USUARIO AND FU.ID_DASHBOARD = :DASHBOARD ORDER BY FU.ID");
    query.text("USUARIO", usuario).text("DASHBOARD", idDashboard);
    std::vector<ConjuntoSalvo> lidos;
    for (const db::Row row : db.open(query))
        lidos.push_back({row["ID"].str(), row["DESCRICAO"].str(), row["PADRAO"].asInt() == 1});
    return lidos;
}

bool removeConjuntoSalvo(db::Database& db, const std::string& usuario, const std::string& idDashboard, const std::string& id) {
    bool removido = false;
    db.transaction([&](db::Executor& tx) {
        // The row is locked first, so the check and both deletes see one set.
        db::Query dono("SELECT FU.ID FROM FILTRO_USUARIO FU WHERE FU.ID = :ID AND FU.SEQ_PLA_USUARIO = :USUARIO "
                       "AND FU.ID_DASHBOARD = :DASHBOARD FOR UPDATE");
        dono.text("ID", id).text("USUARIO", usuario).text("DASHBOARD", idDashboard);
        // When the set is not this user's set of this dashboard, or is already gone, the lambda
        // returns with removido still false and no delete runs.
        if (tx.open(dono).empty()) return;
        // The items are deleted first, then the set. Both deletes use only the ID, which the
        // locked query above has tied to this user and dashboard.
        db::Query itens("DELETE FROM FILTRO_USUARIO_ITENS WHERE ID_FILTRO_USER = :ID");
        itens.text("ID", id);
        tx.execute(itens);
        db::Query conjunto("DELETE FROM FILTRO_USUARIO WHERE ID = :ID");
        conjunto.text("ID", id);
        tx.execute(conjunto);
        removido = true;
    });
    return removido;
}

}  // namespace vbi::dashboard
