/*
 * Lists the user's granted dashboards that are not yet favourites. On a click, it passes the
 * chosen dashboard ID to the TfmInicio screen that opened this dialog, then closes itself.
 */
#include "navigation/add_favoritos.hpp"

#include "navigation/favorites.hpp"
#include "navigation/inicio.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::nav {

TfmAddFavoritos::TfmAddFavoritos() { on("escolhe", &TfmAddFavoritos::escolhe); }

std::string TfmAddFavoritos::render(web::Context& ctx) {
    web::TemplateData linhas{web::TemplateData::type::list};
    for (const MenuNode& o : dashboardsSemFavorito(ctx.db(), ctx.valores().UsuarioLogado)) {
        web::TemplateData l;
        l.set("dashboard", o.idDashboard);
        l.set("nome", o.caption);
        linhas.push_back(l);
    }
    web::TemplateData data;
    data.set("linhas", linhas);
    data.set("idJson", web::scriptJson(id()));
    return web::renderTemplate("navigation/add_favoritos", data);
}

void TfmAddFavoritos::escolhe(web::Context& ctx, const web::Event& e) {
    // The opener is looked up by ID in the session. If it is gone, or is not a TfmInicio, the
    // choice is refused with an error and the dialog stays open.
    auto* inicio = dynamic_cast<TfmInicio*>(ctx.session().find(openerId()));
    if (!inicio) throw web::UserError("A página inicial foi fechada.");
    inicio->favoritoEscolhido(ctx, e.param("dashboard"));
    ctx.close(*this);
}

VBI_REGISTER_SCREEN(TfmAddFavoritos);

}  // namespace vbi::nav
