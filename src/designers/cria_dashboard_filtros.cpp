// The side panel "Filtros" and the filter cards: the canvas' queries run again
// with the values chosen, as the dashboard view runs them.
#include <fmt/format.h>

#include "dashboard/drill_call.hpp"
#include "designers/cria_dashboard.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"

namespace vbi::designers {

void TfmCriaDashboard::criaFiltros(web::Context& ctx) {
    painel_ = std::make_unique<dashboard::PainelFiltros>();
    try {
        painel_->cria(ctx, idDashboard_);
    } catch (const web::UserError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, erro.what());
    }
    host_->aplicaFiltrosDaPagina = [this](web::Context&, widgets::QueryIndicador& query) {
        dashboard::PainelFiltros::aplica(painel_->estado(textosDosCards()), query);
    };
    // A drill-down from the canvas starts from this dashboard's filters as the panel holds them.
    host_->aoClicar = [this](web::Context& ctx, widgets::Widget& widget, const widgets::Clique& clique) {
        dashboard::detalhaClique(ctx, *this, widget, clique, idDashboard_, painel_->filtroDetalhamento());
    };
    host_->aoFiltrarCard = [this](web::Context& ctx, widgets::TCardBI& card, const std::string& valor) {
        textosCards_[card.definicao().id()] = valor;
        try {
            aplicaFiltros(ctx);
        } catch (const web::UserError& erro) {
            ctx.browser().growl(web::GrowlKind::Error, erro.what());
        }
    };
}

std::map<std::string, std::string> TfmCriaDashboard::textosDosCards() const {
    // Only the cards on the canvas filter (a deleted card's text is left behind), each with what it holds.
    std::map<std::string, std::string> textos;
    for (const auto& widget : host_->widgets()) {
        const auto* card = dynamic_cast<const widgets::TCardBI*>(widget.get());
        if (!card || !card->IndicadorFiltro) continue;
        const auto texto = textosCards_.find(card->definicao().id());
        textos[card->definicao().id()] = texto == textosCards_.end() ? std::string() : texto->second;
    }
    return textos;
}

void TfmCriaDashboard::aplicaFiltros(web::Context& ctx) {
    const dashboard::EstadoFiltros estado = painel_->estado(textosDosCards());
    for (const auto& query : host_->queries()) dashboard::PainelFiltros::aplica(estado, *query);
    host_->executaTodasEmSegundoPlano(ctx);
}

void TfmCriaDashboard::btnFiltrarClick(web::Context& ctx, const web::Event& e) {
    painel_->recebe(e);
    aplicaFiltros(ctx);
    ctx.browser().script(fmt::format("vbi.telas[{}].alternaFiltros();", web::scriptJson(id())));
}

void TfmCriaDashboard::filtroAlterado(web::Context& ctx, const web::Event& e) {
    painel_->listaAlterada(ctx, id(), e);
}

}  // namespace vbi::designers
