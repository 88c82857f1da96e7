#pragma once
// The favourites a user keeps on the home page (FAVORITOS).
#include <string>

#include "database/executor.hpp"

namespace vbi::nav {

// Deletes the logged-in user's favourites whose dashboard is no longer among
// that user's "Dashboards" options. Errors propagate, so a caller's
// transaction takes the clean-up with it or not at all.
void limpaFavoritos(db::Executor& onde, const std::string& usuarioLogado);

}  // namespace vbi::nav
