#pragma once
// The desktop main window: the collapsible tree menu on the left and the row
// of tabs on the right, whose first tab "Inicio" cannot be closed.
//
// It lives as long as the session: a reload of the page draws it again with
// the tree, the search and the favourites as read when it was made (grants
// given meanwhile show at the next login, or at once with "Recarrega menu");
// only the notification centre is read with every page.
#include <vector>

#include "navigation/menu.hpp"
#include "web/screen.hpp"
#include "web/templates.hpp"

namespace vbi::nav {

class TfmInicio;

class TMainForm : public web::Screen {
public:
    TMainForm();
    web::Access access() const override { return web::Access::LoggedIn; }
    std::vector<web::Library> libraries() const override { return {web::Library::Icons}; }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    // Reads the user's tree and home page again (grants made since login show at once).
    void recarregaMenu(web::Context& ctx);
    // The session's page was loaded again: the tabs and windows of the page
    // that went away are closed, the tree and the home page stay.
    void novaPagina(web::Context& ctx);

    // The main window that fills the session's page; none when another screen does.
    static TMainForm* daSessao(web::Context& ctx);

private:
    // The tree, its HTML and the home page's search, as the grants are now.
    void leMenu(web::Context& ctx);
    TfmInicio* inicio(web::Context& ctx) const;
    void menuClick(web::Context& ctx, const web::Event& event);
    void logout(web::Context& ctx, const web::Event& event);

    std::vector<MenuNode> menu_;
    std::string arvore_;    // the tree's HTML
    std::string inicioId_;  // the home page in the "Inicio" tab
};

// Opens a menu option's screen in a tab: an open tab with the option's caption
// is only made active; otherwise IDDashboardMenuSel and DescDashboardSel are
// set and "T" + FORM is created in a new closable tab.
void abreOpcao(web::Context& ctx, const MenuNode& opcao);

// The tree as template data (entries with their options).
web::TemplateData dadosDoMenu(const std::vector<MenuNode>& menu);
// The tree's options, in its order.
std::vector<MenuNode> opcoesDoMenu(const std::vector<MenuNode>& menu);

}  // namespace vbi::nav
