#pragma once
// The favourites a user keeps on the home page (FAVORITOS).
#include <string>
#include <vector>

#include "database/database.hpp"
#include "database/executor.hpp"
#include "navigation/menu.hpp"

namespace vbi::nav {

struct Favorito {
    long long id = 0;            // FAVORITOS.ID
    std::string idDashboard;
    std::string caption;         // the dashboard option's NOME_OPCAO
};

// The user's favourites in ID order (a slot keeps its favourite between
// openings), only those whose dashboard still exists and is still granted.
std::vector<Favorito> leFavoritos(db::Database& db, const std::string& usuario);

// Every option granted to the user, in menu order (the home page's search).
std::vector<MenuNode> opcoesDoUsuario(db::Database& db, const std::string& usuario);

// The user's granted dashboard options that are not yet favourites.
std::vector<MenuNode> dashboardsSemFavorito(db::Database& db, const std::string& usuario);

// Deletes the logged-in user's favourites whose dashboard is no longer among
// that user's "Dashboards" options. Errors propagate, so a caller's
// transaction takes the clean-up with it or not at all.
void limpaFavoritos(db::Executor& onde, const std::string& usuarioLogado);

}  // namespace vbi::nav
