/*
 * Reads a user's granted menu options and favourites from MENUS, MENU_OPCOES, MENU_ITENS and
 * FAVORITOS, and deletes favourites whose dashboard is no longer granted. The option readers share
 * one base query and append a restriction before the ordering. The readers bind the user as a
 * parameter and return an empty list for an empty user.
 */
#include "navigation/favorites.hpp"

#include "database/query.hpp"

namespace vbi::nav {
namespace {

constexpr const char* kOpcoesDoUsuario =
    "SELECT MO.ID, MO.NOME_OPCAO, MO.FORM, MO.FORM_MOBILE, MO.ID_DASHBOARD "
    "FROM MENUS ME, MENU_OPCOES MO, MENU_ITENS MI "
    "WHERE ME.ID = MO.ID_MENU AND MO.ID = MI.ID_MENUOPCAO AND MI.SEQ_PLA_USUARIO = :USUARIO ";

std::vector<MenuNode> opcoes(db::Database& db, const std::string& usuario, const std::string& restricao) {
    std::vector<MenuNode> lista;
    if (usuario.empty()) return lista;
    // The restriction is appended as raw SQL text, so it must begin with AND. It may reuse
    // :USUARIO, which is bound once here.
    db::Query query(std::string(kOpcoesDoUsuario) + restricao + " ORDER BY ME.ID, MO.ID");
    query.text("USUARIO", usuario);
    for (const db::Row row : db.open(query))
        lista.push_back({row["NOME_OPCAO"].str(), kIconeOpcao, row["ID"].asInt(), row["FORM"].str(),
                         row["FORM_MOBILE"].str(), row["ID_DASHBOARD"].str(), {}});
    return lista;
}

}  // namespace

std::vector<Favorito> leFavoritos(db::Database& db, const std::string& usuario) {
    std::vector<Favorito> lista;
    if (usuario.empty()) return lista;
    // The joins keep only favourites whose dashboard has an option still granted to the same user.
    // Grouping with MIN picks one caption when several granted options share that dashboard.
    db::Query query(
        "SELECT FA.ID, FA.ID_DASHBOARD, MIN(MO.NOME_OPCAO) AS NOME_OPCAO "
        "FROM FAVORITOS FA JOIN MENU_OPCOES MO ON MO.ID_DASHBOARD = FA.ID_DASHBOARD "
        "JOIN MENU_ITENS MI ON MI.ID_MENUOPCAO = MO.ID AND MI.SEQ_PLA_USUARIO = FA.SEQ_PLA_USUARIO "
        "WHERE FA.SEQ_PLA_USUARIO = :USUARIO AND EXISTS (SELECT 1 FROM CADDASHBOARD CD WHERE CD.ID = FA.ID_DASHBOARD) "
        "GROUP BY FA.ID, FA.ID_DASHBOARD ORDER BY FA.ID");
    query.text("USUARIO", usuario);
    for (const db::Row row : db.open(query))
        lista.push_back({row["ID"].asInt(), row["ID_DASHBOARD"].str(), row["NOME_OPCAO"].str()});
    return lista;
}

std::vector<MenuNode> opcoesDoUsuario(db::Database& db, const std::string& usuario) { return opcoes(db, usuario, ""); }

std::vector<MenuNode> dashboardsSemFavorito(db::Database& db, const std::string& usuario) {
    // A NOT IN over a list containing NULL matches no row, hence the IS NOT NULL inside the
    // subquery.
    return opcoes(db, usuario,
                  "AND MO.ID_DASHBOARD IS NOT NULL AND MO.ID_DASHBOARD NOT IN "
                  "(SELECT F.ID_DASHBOARD FROM FAVORITOS F WHERE F.SEQ_PLA_USUARIO = :USUARIO AND F.ID_DASHBOARD IS NOT NULL)");
}

void limpaFavoritos(db::Executor& onde, const std::string& usuarioLogado) {
    // Only granted options whose ID_MENU is 1 keep a favourite. A dashboard granted under another
    // menu does not save its favourite row.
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
