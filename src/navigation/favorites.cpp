#include "navigation/favorites.hpp"

#include "database/query.hpp"

namespace vbi::nav {

void limpaFavoritos(db::Executor& onde, const std::string& usuarioLogado) {
    db::Query apaga(
        "DELETE FROM FAVORITOS F "
        "WHERE F.SEQ_PLA_USUARIO = :USUARIO "
        "AND F.ID_DASHBOARD NOT IN ("
        "  SELECT MO.ID_DASHBOARD FROM MENU_OPCOES MO, MENU_ITENS MI "
        "  WHERE MO.ID = MI.ID_MENUOPCAO AND MO.ID_MENU = 1 AND MO.ID_DASHBOARD IS NOT NULL "
        "  AND MI.SEQ_PLA_USUARIO = F.SEQ_PLA_USUARIO)");
    apaga.text("USUARIO", usuarioLogado);
    onde.execute(apaga);
}

}  // namespace vbi::nav
