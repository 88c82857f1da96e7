#include "dashboard/filtro_usuario.hpp"

#include "dashboard/saved_set_store.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/templates.hpp"

namespace vbi::dashboard {

TfmFiltroUsuario::TfmFiltroUsuario() { on("novo", &TfmFiltroUsuario::novo); }

void TfmFiltroUsuario::create(web::Context& ctx) {
    idDashboard_ = ctx.valores().IDDashboardFiltro;
    valores_ = ctx.valores().ValoresFiltro;
}

std::string TfmFiltroUsuario::render(web::Context&) { return web::renderTemplate("dashboard/filtro_usuario", web::TemplateData()); }

void TfmFiltroUsuario::novo(web::Context& ctx, const web::Event& e) {
    // The dashboard and the values are those its dashboard handed over from
    // its own checked controls; only the name and the tick come from the browser.
    NovoConjunto novo{.usuario = ctx.valores().UsuarioLogado,
                      .idDashboard = idDashboard_,
                      .descricao = e.field("descricao"),
                      .padrao = e.field("padrao") == "1"};
    try {
        novo.valores = valoresDoJson(valores_);
        const Gravacao gravacao = gravaConjunto(ctx.db(), novo);
        if (!gravacao.gravado)
            ctx.browser().alert(web::AlertKind::Info, "Já existe um filtro padrão cadastrado: " + gravacao.padraoExistente);
    } catch (const web::UserError& erro) {
        ctx.browser().alert(web::AlertKind::Error, erro.what());
    }
    ctx.close(*this);
}

VBI_REGISTER_SCREEN(TfmFiltroUsuario);

}  // namespace vbi::dashboard
