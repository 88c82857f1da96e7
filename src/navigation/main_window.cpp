/*
 * Builds the session's main window: at creation it reads the user's tree through montaMenu,
 * renders its HTML once and embeds a home page fed with the tree's options, keeping only that
 * page's id. render and recarregaMenu reuse or refresh the stored tree; menu clicks are matched
 * against it and checked against the live grant before abreOpcao opens the option.
 */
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
    leMenu(ctx);
    // Only the id is kept, and inicio() looks the page up in the session each time, so callers get
    // null once the session no longer holds it.
    inicioId_ = ctx.embed(std::make_unique<TfmInicio>(opcoesDoMenu(menu_)), "TfmInicio", *this).id();
}

void TMainForm::leMenu(web::Context& ctx) {
    menu_ = montaMenu(ctx.db(), ctx.valores().UsuarioLogado, ctx.valores().PlataformaCliente.celular);
    web::TemplateData data = dadosDoMenu(menu_);
    // recarregaMenu replaces the browser element with this same id, so the two must stay in step.
    data.set("menuId", id() + "-menu");
    arvore_ = web::renderTemplate("navigation/menu_tree", data);
}

TfmInicio* TMainForm::inicio(web::Context& ctx) const { return dynamic_cast<TfmInicio*>(ctx.session().find(inicioId_)); }

TMainForm* TMainForm::daSessao(web::Context& ctx) {
    for (web::Screen* s : ctx.session().screens())
        if (s->placement() == web::Placement::Page) return dynamic_cast<TMainForm*>(s);
    return nullptr;
}

std::vector<MenuNode> opcoesDoMenu(const std::vector<MenuNode>& menu) {
    std::vector<MenuNode> opcoes;
    // One level only: each entry's options are appended in tree order, while the entries
    // themselves and anything nested under an option are left out.
    for (const MenuNode& entry : menu) opcoes.insert(opcoes.end(), entry.options.begin(), entry.options.end());
    return opcoes;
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
        // The kind is judged from the caption in capitals, so "Menu" and "menu" both mark the
        // toggle entry.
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

std::string TMainForm::render(web::Context& ctx) {
    web::TemplateData data;
    data.set("menu", arvore_);
    if (TfmInicio* pagina = inicio(ctx)) {
        data.set("inicio", ctx.html(*pagina));
        // The page comes with its commands: the home page's notification centre is among them.
        pagina->shown(ctx);
    }
    return web::renderTemplate("navigation/main_window", data);
}

void TMainForm::recarregaMenu(web::Context& ctx) {
    leMenu(ctx);
    // Only the tree and the home page are sent again: the open tabs stay as they are.
    ctx.browser().replace(id() + "-menu", arvore_);
    if (TfmInicio* pagina = inicio(ctx)) {
        pagina->releAcessos(ctx, opcoesDoMenu(menu_));
        ctx.refresh(*pagina);
    }
}

void TMainForm::novaPagina(web::Context& ctx) {
    std::vector<std::string> daPaginaAnterior;
    for (const web::Screen* s : ctx.session().screens()) {
        // Screens with no opener (other than this window), and those opened by this window or by
        // the home page, belong to the page that went away; the home page itself stays.
        const bool raiz = s->openerId().empty() && s != this;
        const bool aberta = (s->openerId() == id() || s->openerId() == inicioId_) && s->id() != inicioId_;
        if (raiz || aberta) daPaginaAnterior.push_back(s->id());
    }
    // Ids are gathered first and each screen is looked up again before closing, so the session's
    // list is not changed while walked and a screen already gone is skipped.
    for (const std::string& tela : daPaginaAnterior)
        if (web::Screen* s = ctx.session().find(tela)) ctx.close(*s);
    if (TfmInicio* pagina = inicio(ctx)) pagina->novaPagina();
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
    // break leaves only this entry's options; the search goes on through later entries, and when
    // nothing is opened it ends here.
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
    // These session values are set only for a new tab; re-activating an open tab leaves them as
    // the last new tab set them.
    ctx.valores().IDDashboardMenuSel = opcao.idDashboard;
    ctx.valores().DescDashboardSel = opcao.caption;
    ctx.openTab(opcao.form, opcao.caption, opcao.opcaoId);
}

}  // namespace vbi::nav
