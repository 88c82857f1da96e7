/*
 * Drives the drill-down window. `create` reads the dashboard's filter state and filter rows from
 * the session and database, and `shown` opens the first level from them. Each level (`abreNivel`)
 * follows the source indicator's `ID_IND_DRILLDOWN` to its target. It merges the click into its
 * own copy of the filter state and keeps that state in an `Aba` with its own `WidgetHost`. The
 * host's callbacks apply that tab's state to its queries and open further levels on click. Widget,
 * export and close events are routed to the tab that owns the widget. Browser-side tab functions
 * are invoked through `chama`.
 */
#include "dashboard/chart_detail.hpp"

#include "dashboard/drill_call.hpp"
#include "dashboard/drill_merge.hpp"
#include "dashboard/filter_panel.hpp"
#include "dashboard/widget_export.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::dashboard {
namespace {

// The mask text held over the window while a level's queries run. It is released when the host's
// executions end, or at once when there are none.
constexpr const char* kCarregando = "Carregando drilldown....";

}  // namespace

TfmChartDetail::TfmChartDetail() {
    on("widget", &TfmChartDetail::widget);
    on("fechaAba", &TfmChartDetail::fechaAba);
    on("exportar", &TfmChartDetail::exportar);
}

std::vector<web::Library> TfmChartDetail::libraries() const { return {web::Library::Widgets}; }

void TfmChartDetail::create(web::Context& ctx) {
    const web::SessionValues& v = ctx.valores();
    idDashboard_ = v.IDDashboardDetalhe;
    // The filter state the dashboard left in the session; the first level drills from it.
    estadoDashboard_ = estadoDeJson(v.FiltroDetalhe);
    // The dashboard's own filters give a clicked macro its CODIGO; an editor's preview has none.
    if (!idDashboard_.empty()) linhas_ = leLinhasFiltro(ctx.db(), idDashboard_);
}

std::string TfmChartDetail::render(web::Context&) {
    web::TemplateData data;
    data.set("idJson", web::scriptJson(id()));
    return web::renderTemplate("dashboard/chart_detail", data);
}

void TfmChartDetail::shown(web::Context& ctx) {
    const web::SessionValues& v = ctx.valores();
    abreNivel(ctx, estadoDashboard_, v.NomeParamDetalhe, v.ParamFiltroDetalhe, v.IDIndicadorDetalhe);
}

void TfmChartDetail::closing(web::Context& ctx) {
    // Every tab's widgets are closed through its host before the tabs themselves are destroyed.
    for (const auto& aba : abas_) aba->host->fechaTodos(ctx);
    abas_.clear();
    estadoDashboard_.clear();
    ctx.valores().IDIndicadorDetalhe.clear();
    ctx.valores().ParamFiltroDetalhe.clear();
}

void TfmChartDetail::abreNivel(web::Context& ctx, EstadoFiltros estado, const std::string& coluna, const std::string& valor,
                               const std::string& idFonte) {
    // A missing source, or a missing target for its `ID_IND_DRILLDOWN`, leaves `alvo` empty, and
    // no tab is opened.
    const std::optional<widgets::DefinicaoIndicador> fonte = widgets::leIndicador(ctx.db(), idFonte);
    const std::optional<widgets::DefinicaoIndicador> alvo =
        fonte ? widgets::leIndicador(ctx.db(), fonte->valor("ID_IND_DRILLDOWN")) : std::nullopt;
    if (!alvo) return;  // deleted between the click and now: nothing to show

    // `estado` is a by-value copy, so the click joins only the new tab's state. Neither the tab
    // clicked in nor `estadoDashboard_` changes, which is why two clicks in one tab give sibling
    // levels.
    mesclaClique(estado, linhas_, coluna, valor);
    auto aba = std::make_unique<Aba>();
    aba->id = ctx.session().newElementId("aba");
    aba->titulo = alvo->valor("DESCRICAO");
    aba->estado = std::move(estado);
    aba->host = std::make_unique<widgets::WidgetHost>(id());
    aba->host->usoCache = db::UsoCache::Aceita;
    // The `Aba` lives on the heap behind a unique_ptr, so `nova` keeps its address when `abas_`
    // grows. The callbacks below capture it by reference and live in its own host, so they go away
    // with it.
    Aba& nova = *aba;
    nova.host->aplicaFiltrosDaPagina = [&nova](web::Context&, widgets::QueryIndicador& query) { PainelFiltros::aplica(nova.estado, query); };
    // A click inside this tab drills from this tab's state, not from the dashboard's.
    nova.host->aoClicar = [this, &nova](web::Context& ctx, widgets::Widget& w, const widgets::Clique& clique) {
        const std::optional<AlvoDetalhe> proximo = alvoDoClique(ctx.db(), w, clique);
        if (proximo) abreNivel(ctx, nova.estado, proximo->coluna, proximo->valor, proximo->idFonte);
    };
    nova.host->aoTerminarExecucoes = [this](web::Context& ctx) { ctx.browser().release(id()); };
    abas_.push_back(std::move(aba));

    // A "Progress" target gets its tab and title and nothing in it.
    widgets::Widget* w = nullptr;
    // For a "Progress" target `w` stays null. The tab is still announced, with an empty frame and
    // no queries run.
    if (alvo->tipo() != "Progress")
        w = nova.host->abreIndicador(ctx, *alvo, {.geometria = {}, .movel = true, .semDados = true});
    // The fourth argument is `true` only for "Grafico" and "Tabela" targets.
    chama(ctx, "novaAba", web::scriptJson(nova.id) + "," + web::scriptJson(nova.titulo) + "," +
                              web::scriptJson(w ? nova.host->moldura(*w) : std::string()) + "," +
                              (alvo->tipo() == "Grafico" || alvo->tipo() == "Tabela" ? "true" : "false"));
    if (!w) return;
    // The mask goes up before the widget starts and its queries are sent off in the background.
    ctx.browser().hold(id(), kCarregando);
    nova.host->inicia(ctx, *w);
    // Each of the host's queries gets this tab's filters before it runs.
    for (const auto& query : nova.host->queries()) PainelFiltros::aplica(nova.estado, *query);
    nova.host->executaTodasEmSegundoPlano(ctx);
    if (nova.host->queries().empty()) ctx.browser().release(id());
}

void TfmChartDetail::widget(web::Context& ctx, const web::Event& e) {
    // The first tab whose host knows the widget handles the event. An unknown widget is ignored
    // here, while `exportar` refuses it.
    for (const auto& aba : abas_)
        if (aba->host->widget(e.param("widget"))) {
            aba->host->evento(ctx, e);
            return;
        }
}

// "Exportar excel" of a level's widget menu.
void TfmChartDetail::exportar(web::Context& ctx, const web::Event& e) {
    for (const auto& aba : abas_)
        if (aba->host->widget(e.param("widget"))) return exportaWidget(ctx, *aba->host, e.param("widget"), planilhaPedida(e.param("formato")));
    throw web::AccessDenied("widget inexistente: " + e.param("widget"));
}

void TfmChartDetail::fechaAba(web::Context& ctx, const web::Event& e) {
    const std::string idAba = e.param("aba");
    const auto it = std::find_if(abas_.begin(), abas_.end(), [&](const auto& a) { return a->id == idAba; });
    // An unknown tab id, such as one already closed, does nothing.
    if (it == abas_.end()) return;
    (*it)->host->fechaTodos(ctx);
    abas_.erase(it);
    chama(ctx, "removeAba", web::scriptJson(idAba));
}

void TfmChartDetail::chama(web::Context& ctx, const std::string& funcao, const std::string& argumentos) {
    // The call is guarded by `vbi.telas[id] &&`, so it does nothing when the page holds no such
    // screen. For "removeAba" with argument `"x"` it sends `vbi.telas["<id>"] &&
    // vbi.telas["<id>"].removeAba("x");`.
    ctx.browser().script("vbi.telas[" + web::scriptJson(id()) + "] && vbi.telas[" + web::scriptJson(id()) + "]." + funcao + "(" +
                         argumentos + ");");
}

VBI_REGISTER_SCREEN(TfmChartDetail);

}  // namespace vbi::dashboard
