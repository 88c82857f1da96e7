#pragma once
// The desktop main window: the collapsible tree menu on the left and the row
// of tabs on the right, whose first tab "Inicio" cannot be closed.
#include <vector>

#include "navigation/menu.hpp"
#include "web/screen.hpp"
#include "web/templates.hpp"

namespace vbi::nav {

class TMainForm : public web::Screen {
public:
    TMainForm();
    web::Access access() const override { return web::Access::LoggedIn; }
    std::vector<web::Library> libraries() const override { return {web::Library::Icons}; }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    // Builds the user's tree again (grants made since login show at once).
    void recarregaMenu(web::Context& ctx);

private:
    std::string arvore() const;
    void menuClick(web::Context& ctx, const web::Event& event);
    void logout(web::Context& ctx, const web::Event& event);

    std::vector<MenuNode> menu_;
    std::string inicioId_;  // the home page in the "Inicio" tab
};

// Opens a menu option's screen in a tab: an open tab with the option's caption
// is only made active; otherwise IDDashboardMenuSel and DescDashboardSel are
// set and "T" + FORM is created in a new closable tab.
void abreOpcao(web::Context& ctx, const MenuNode& opcao);

// The tree as template data (entries with their options).
web::TemplateData dadosDoMenu(const std::vector<MenuNode>& menu);

}  // namespace vbi::nav
