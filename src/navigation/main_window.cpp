#include "navigation/main_window.hpp"

#include "base/text_case.hpp"
#include "navigation/inicio.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"

namespace vbi::nav {
TMainForm::TMainForm() {
    on("menuClick", &TMainForm::menuClick);
    on("logout", &TMainForm::logout);
}

void TMainForm::create(web::Context& ctx) {
    menu_ = montaMenu(ctx.db(), ctx.valores().UsuarioLogado, ctx.valores().PlataformaCliente.celular);
    inicioId_ = ctx.embed(std::make_unique<TfmInicio>(), "TfmInicio", *this).id();
}

web::TemplateData dadosDoMenu(const std::vector<MenuNode>& menu) {
    web::TemplateData entries{web::TemplateData::type::list};
    for (const MenuNode& entry : menu) {
        web::TemplateData options{web::TemplateData::type::list};
        for (const MenuNode& option : entry.options) {
            web::TemplateData o;
            o.set("caption", option.caption);
            o.set("icon", option.icon);
            o.set("opcao", std::to_string(option.opcaoId));
            options.push_back(o);
        }
        web::TemplateData e;
        const std::string kind = maiusculas(entry.caption);
        e.set("caption", entry.caption);
        e.set("icon", entry.icon);
        e.set("isMenu", kind == "MENU");
        e.set("isLogout", kind == "LOGOUT");
        e.set("hasOptions", !entry.options.empty());
        e.set("options", options);
        entries.push_back(e);
    }
    web::TemplateData data;
    data.set("entries", entries);
    return data;
}

std::string TMainForm::arvore() const {
    web::TemplateData data = dadosDoMenu(menu_);
    data.set("menuId", id() + "-menu");
    return web::renderTemplate("navigation/menu_tree", data);
}

std::string TMainForm::render(web::Context& ctx) {
    web::TemplateData data;
    data.set("menu", arvore());
    if (web::Screen* inicio = ctx.session().find(inicioId_)) {
        data.set("inicio", ctx.html(*inicio));
        // The page comes with its commands: the home page's notification centre is among them.
        inicio->shown(ctx);
    }
    return web::renderTemplate("navigation/main_window", data);
}

void TMainForm::recarregaMenu(web::Context& ctx) {
    menu_ = montaMenu(ctx.db(), ctx.valores().UsuarioLogado, ctx.valores().PlataformaCliente.celular);
    // Only the tree is sent again: the open tabs stay as they are.
    ctx.browser().replace(id() + "-menu", arvore());
}

void TMainForm::menuClick(web::Context& ctx, const web::Event& event) {
    const std::string opcao = event.param("opcao");
    for (const MenuNode& entry : menu_)
        for (const MenuNode& option : entry.options) {
            if (std::to_string(option.opcaoId) != opcao) continue;
            // The menu was drawn at login; the grant may have been withdrawn since.
            if (!ctx.application().holdsGrant(ctx, option.opcaoId)) break;
            return abreOpcao(ctx, option);
        }
    throw web::AccessDenied("a opção " + opcao + " não está liberada para este usuário");
}

void TMainForm::logout(web::Context& ctx, const web::Event&) {
    ctx.endSession(web::EndReason::Logout);
    ctx.browser().navigate("/");
}

void abreOpcao(web::Context& ctx, const MenuNode& opcao) {
    if (web::Screen* aberta = ctx.session().findTab(opcao.opcaoId)) {
        ctx.activate(*aberta);
        return;
    }
    ctx.valores().IDDashboardMenuSel = opcao.idDashboard;
    ctx.valores().DescDashboardSel = opcao.caption;
    ctx.openTab(opcao.form, opcao.caption, opcao.opcaoId);
}

}  // namespace vbi::nav
