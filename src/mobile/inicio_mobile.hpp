#pragma once
// The phone's main window: the top bar (back arrow, logo, "VeltrimaxBI", the
// bell with the unread counter) over a content area that shows one of three
// things: the tree of the user's dashboards, one phone dashboard, or the
// notification list. The one shown replaces, and frees, the one before.
#include <string>
#include <vector>

#include "navigation/menu.hpp"
#include "web/screen.hpp"

namespace vbi {

class TfmInicioMobile : public web::Screen {
public:
    // `idDashboardURL`: the start URL's "iddashboard", opened as the page is made
    // when the user holds the dashboard's option.
    explicit TfmInicioMobile(std::string idDashboardURL = {});
    web::Access access() const override { return web::Access::LoggedIn; }
    std::vector<web::Library> libraries() const override { return {web::Library::Icons, web::Library::MobileMenu, web::Library::Badge}; }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;

private:
    void opcao(web::Context& ctx, const web::Event& e);
    void voltar(web::Context& ctx, const web::Event& e);
    void sino(web::Context& ctx, const web::Event& e);
    void logout(web::Context& ctx, const web::Event& e);

    // Creates the option's phone screen in the content area (placed by the caller).
    web::Screen& criaDashboard(web::Context& ctx, const nav::MenuNode& opcao, const std::string& titulo);
    // Frees the dashboard or the list, whichever is open.
    void fechaConteudo(web::Context& ctx);
    // Sends a screen into the content area, in place of the tree.
    void mostra(web::Context& ctx, web::Screen& tela);
    web::Screen* conteudo(web::Context& ctx) const;

    std::vector<nav::MenuNode> menu_;
    std::string idDashboardURL_;
    std::string conteudoId_;          // the open dashboard or notification list
    bool notificacoes_ = false;       // the open content is the notification list
    bool acessoNegado_ = false;       // the start URL named a dashboard the user may not open
};

}  // namespace vbi
