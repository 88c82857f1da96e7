#pragma once
// The menu model: entries (MENUS), options that each open one screen
// (MENU_OPCOES) and the options granted to each user (MENU_ITENS).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "database/database.hpp"

namespace vbi::nav {

// A node of the tree menu: an entry (with its options) or an option.
struct MenuNode {
    std::string caption;
    std::string icon;             // bootstrap-icons class
    long long opcaoId = 0;        // MENU_OPCOES.ID of an option; 0 for entries
    std::string form;             // screen opened on a desktop
    std::string formMobile;       // screen opened on a phone
    std::string idDashboard;
    std::vector<MenuNode> options;

    bool isOption() const { return opcaoId != 0; }
};

// What a user reads on opening a dashboard whose option is no longer theirs.
inline constexpr const char* kAcessoRemovido = "O seu acesso a essa dashboard foi removido";

// Built-in menu IDs of the entries the code refers to.
inline constexpr long long kMenuConfiguracao = 99;
inline constexpr long long kMenuLogout = 100;

using MostraErro = std::function<void(const std::string& message)>;

// Re-asserts the built-in entries and options; gravaMenu's INSERT errors go to `mostraErro`.
void criaMenuPadrao(db::Database& db, const MostraErro& mostraErro);
void gravaMenu(db::Database& db, long long id, const std::string& nome, const MostraErro& mostraErro);
// Errors of the UPDATE and INSERT are ignored.
void gravaOpcaoMenu(db::Database& db, long long menu, long long id, const std::string& nome, const std::string& ativo,
                    const std::string& idDashboard, const std::string& formMobile, const std::string& form);
// Grants every "Configuração" option to an administrator (NIVEL_ACESSO "9").
// Database errors propagate: they end the login attempt.
void liberaMenuAdministrador(db::Database& db, const std::string& usuario);

// The user's tree: on a desktop "Menu" first and "Logout" last; on a phone only
// the dashboards. A blank user gets no options.
std::vector<MenuNode> montaMenu(db::Database& db, const std::string& usuarioLogado, bool celular);

// A saved dashboard's option under "Dashboards", renamed or created.
void gravaNomeOpcaoDashboard(db::Database& db, const std::string& idDashboard, const std::string& titulo);
void gravaOpcaoDashboard(db::Database& db, const std::string& titulo, const std::string& idDashboard);
// The same inside a transaction of the caller, which a refused insert does not abort.
void gravaOpcaoDashboardNaTransacao(db::Executor& tx, const std::string& titulo, const std::string& idDashboard);

// True when the user holds a MENU_ITENS grant for the option.
bool possuiOpcao(db::Database& db, const std::string& usuario, long long opcao);
// The user's granted option that opens `form` (FORM, or FORM_MOBILE on a phone).
std::optional<MenuNode> opcaoLiberada(db::Database& db, const std::string& usuario, const std::string& form, bool celular);

// The user's granted desktop option of a dashboard (its ID given as digits only); none otherwise.
std::optional<MenuNode> opcaoDoDashboard(db::Database& db, const std::string& usuario, const std::string& idDashboard);

// The icon of an entry, chosen by its caption; every option has the same icon.
std::string iconeDoMenu(const std::string& caption);
inline constexpr const char* kIconeOpcao = "bi-file-earmark-bar-graph";

}  // namespace vbi::nav
