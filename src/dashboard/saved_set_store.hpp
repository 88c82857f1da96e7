#pragma once
// Storing a user's filter set of one dashboard: the set and its values in one
// transaction, and at most one default ("Padrão") per user and dashboard.
#include <string>
#include <utility>
#include <vector>

#include "database/database.hpp"

namespace vbi::dashboard {

struct NovoConjunto {
    std::string usuario = {};
    std::string idDashboard = {};
    std::string descricao = {};
    bool padrao = false;
    // (DASHFILTROS ID, value) in the order the panel gave them.
    std::vector<std::pair<std::string, std::string>> valores = {};
};

// The members of the JSON object `valoresFiltroUsuario` makes, in order.
// Throws web::UserError for text that is not such an object.
std::vector<std::pair<std::string, std::string>> valoresDoJson(const std::string& json);

struct Gravacao {
    bool gravado = false;
    std::string padraoExistente;  // DESCRICAO of the default that refused a second one
};

// Refuses a second default (nothing stored, the first one's name returned);
// otherwise stores the set and its items, all or nothing. A database error
// throws web::UserError("Erro ao salvar filtro do usuario: '<message>'") after the rollback;
// a default that waited 10 s for another save of the same user and dashboard
// throws a web::UserError saying to try again.
Gravacao gravaConjunto(db::Database& db, const NovoConjunto& novo);

}  // namespace vbi::dashboard
