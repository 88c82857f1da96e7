// The canvas: the stored layout loaded, widgets dropped from the side lists,
// deleted from their menu, moved and resized by their own events.
#include "designers/cria_dashboard.hpp"

#include <fmt/format.h>

#include "database/error.hpp"
#include "designers/dashboard_layout.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"

namespace vbi::designers {

void TfmCriaDashboard::carregaCanvas(web::Context& ctx) {
    try {
        const std::map<std::string, widgets::DefinicaoIndicador> indicadores = widgets::leIndicadores(ctx.db());
        for (const WidgetPosicionado& linha : leLayout(ctx.db(), idDashboard_)) {
            if (linha.filtro) {
                colocaCardFiltro(ctx, linha.idIndicador, linha.geometria);
                continue;
            }
            // A row whose indicator was deleted is left out, and leaves the layout at the next save.
            const auto indicador = indicadores.find(linha.idIndicador);
            if (indicador != indicadores.end()) colocaIndicador(ctx, indicador->second, linha.geometria);
        }
    } catch (const web::UserError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, erro.what());
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, erro.what());
    }
}

widgets::Widget* TfmCriaDashboard::colocaIndicador(web::Context& ctx, const widgets::DefinicaoIndicador& definicao,
                                                   const widgets::Geometria& geometria) {
    return host_->abreIndicador(ctx, definicao, {.geometria = geometria, .movel = true, .semDados = true});
}

widgets::Widget* TfmCriaDashboard::colocaCardFiltro(web::Context& ctx, const std::string& idFiltro,
                                                    const widgets::Geometria& geometria) {
    // Only a filter row of this dashboard: a placement naming another's is left out.
    db::Query q("SELECT MACRO, DESC_MACRO, TIPO_REALTIME FROM DASHFILTROS WHERE ID = :ID AND ID_DASHBOARD = :ID_DASHBOARD");
    q.text("ID", idFiltro).text("ID_DASHBOARD", idDashboard_);
    const db::ResultSet filtro = ctx.db().open(q);
    if (filtro.empty() || filtro.front()["TIPO_REALTIME"].str() != "Card") return nullptr;
    return &host_->abreCardFiltro(ctx, idFiltro, filtro.front()["DESC_MACRO"].str(), filtro.front()["MACRO"].str(),
                                  {.geometria = geometria, .movel = true, .semDados = false});
}

void TfmCriaDashboard::mostraNoCanvas(web::Context& ctx, const widgets::Widget& widget) {
    ctx.browser().script(fmt::format("vbi.telas[{}].coloca({});", web::scriptJson(id()), web::scriptJson(host_->moldura(widget))));
    host_->inicia(ctx, widget);
    // A query the canvas already shows needs no second run.
    if (widget.query() && !widget.query()->aberta()) host_->executaEmSegundoPlano(ctx, {widget.query()});
}

void TfmCriaDashboard::soltou(web::Context& ctx, const web::Event& e) {
    const std::string lista = e.param("lista");
    const std::string idLinha = e.param("id");
    // Only a row the list offered may be dropped.
    const bool oferecida = (lista == "indicadores" && idsIndicadores_.contains(idLinha)) ||
                           (lista == "filtros" && idsFiltros_.contains(idLinha));
    const std::optional<widgets::Geometria> ponto = pontoSolto(e.param("x"), e.param("y"));
    if (!oferecida || !ponto) throw web::UserError("Registro inválido.");
    try {
        widgets::Widget* widget = nullptr;
        if (lista == "indicadores") {
            ctx.valores().IDIndicadorSel = idLinha;
            if (const std::optional<widgets::DefinicaoIndicador> definicao = widgets::leIndicador(ctx.db(), idLinha))
                widget = colocaIndicador(ctx, *definicao, *ponto);
        } else {
            widget = colocaCardFiltro(ctx, idLinha, {});  // a filter card starts at the top left
        }
        if (widget) mostraNoCanvas(ctx, *widget);
    } catch (const web::UserError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao carregar indicador: " + std::string(erro.what()));
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao carregar indicador: " + std::string(erro.what()));
    }
}

void TfmCriaDashboard::deletaIndicador(web::Context& ctx, const web::Event& e) {
    // A widget already gone (two clicks on a slow line) has nothing left to delete.
    if (const widgets::Widget* widget = host_->widget(e.param("widget"))) host_->fecha(ctx, *widget);
}

void TfmCriaDashboard::widgetEvento(web::Context& ctx, const web::Event& e) {
    if (e.param("evento") == "filtra") painel_->recebe(e);  // a card applies the panel's values with its text
    host_->evento(ctx, e);
}

}  // namespace vbi::designers
