#pragma once
// The user's saved filter sets of one dashboard, as "Filtro salvo:" lists them,
// and the removal of one of them.
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi::dashboard {

struct ConjuntoSalvo {
    std::string id;
    std::string descricao;
    bool padrao = false;  // PADRAO = 1: selected when the page opens and by "Limpar filtros"
};

// In the order they were saved. Database errors propagate.
std::vector<ConjuntoSalvo> leConjuntosSalvos(db::Executor& db, const std::string& usuario, const std::string& idDashboard);

// Deletes the set and its items in one transaction, only when it is the
// user's own set of this dashboard; false when it is not (nothing deleted).
// Database errors propagate after the rollback.
bool removeConjuntoSalvo(db::Database& db, const std::string& usuario, const std::string& idDashboard, const std::string& id);

}  // namespace vbi::dashboard
