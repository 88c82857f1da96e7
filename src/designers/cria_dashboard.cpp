// The window, its side lists and the buttons of its top bar.
#include "designers/cria_dashboard.hpp"

#include <fmt/format.h>

#include "database/error.hpp"
#include "designers/dashboard_layout.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::designers {
namespace {

constexpr int kAlturaInicial = 1000;
constexpr int kExpansao = 200;

}  // namespace

TfmCriaDashboard::TfmCriaDashboard() {
    on("btnExpandirClick", &TfmCriaDashboard::btnExpandirClick);
    on("btnCarregaFiltrosClick", &TfmCriaDashboard::btnCarregaFiltrosClick);
    on("btnLimparClick", &TfmCriaDashboard::btnLimparClick);
    on("limparResposta", &TfmCriaDashboard::limparResposta);
    on("btnSalvarClick", &TfmCriaDashboard::btnSalvarClick);
    on("soltou", &TfmCriaDashboard::soltou);
    on("deletaIndicador", &TfmCriaDashboard::deletaIndicador);
    on("widget", &TfmCriaDashboard::widgetEvento);
    on("btnFiltrarClick", &TfmCriaDashboard::btnFiltrarClick);
    on(dashboard::kEventoFiltroAlterado, &TfmCriaDashboard::filtroAlterado);
}

std::vector<web::Library> TfmCriaDashboard::libraries() const {
    std::vector<web::Library> bibliotecas = {web::Library::Grid, web::Library::BootstrapScript, web::Library::Icons,
                                             web::Library::Widgets, web::Library::Movable};
    if (painel_)
        for (web::Library b : painel_->bibliotecas()) bibliotecas.push_back(b);
    return bibliotecas;
}

void TfmCriaDashboard::create(web::Context& ctx) {
    idDashboard_ = ctx.valores().IDDashboardSel;
    descricao_ = ctx.valores().DescDashboardSel;
    if (idDashboard_.empty()) throw web::UserError("Nenhuma dashboard selecionada!");
    alturaCanvas_ = kAlturaInicial;
    host_ = std::make_unique<widgets::WidgetHost>(id());
    leListas(ctx);
    criaFiltros(ctx);
    carregaCanvas(ctx);
}

void TfmCriaDashboard::leListas(web::Context& ctx) {
    // Indicators not on the layout stored now: one dropped since stays listed, to be dropped again.
    db::Query q("SELECT CI.ID, CI.DESCRICAO, CI.TP_INDICADOR, CT.DESCRICAO AS DESC_CATEGORIA"
                " FROM CADINDICADOR CI, CADCONSULTA CC, CADCATEGORIA CT"
                " WHERE CC.ID = CI.ID_CONSULTA AND CI.ID_CATEGORIA = CT.ID"
                " AND CI.ID NOT IN (SELECT DI.ID_INDICADOR FROM DASHINDICADOR DI WHERE DI.ID_DASHBOARD = :ID)"
                " ORDER BY CI.DESCRICAO, CI.ID");
    q.text("ID", idDashboard_);
    indicadores_ = nlohmann::json::array();
    for (const db::Row row : ctx.db().open(q)) {
        idsIndicadores_.insert(row["ID"].str());
        indicadores_.push_back({{"ID", row["ID"].str()},
                                {"DESCRICAO", row["DESCRICAO"].str()},
                                {"DESC_CATEGORIA", row["DESC_CATEGORIA"].str()},
                                {"TP_INDICADOR", row["TP_INDICADOR"].str()}});
    }
    db::Query f("SELECT DA.ID, DA.MACRO, DA.TIPO_REALTIME FROM DASHFILTROS DA"
                " WHERE NVL(DA.REALTIME, 0) = 1 AND DA.ID_DASHBOARD = :ID ORDER BY DA.ID_ORDENACAO, DA.ID");
    f.text("ID", idDashboard_);
    filtros_ = nlohmann::json::array();
    for (const db::Row row : ctx.db().open(f)) {
        idsFiltros_.insert(row["ID"].str());
        filtros_.push_back({{"ID", row["ID"].str()}, {"MACRO", row["MACRO"].str()}, {"TIPO_REALTIME", row["TIPO_REALTIME"].str()}});
    }
}

std::string TfmCriaDashboard::render(web::Context&) {
    std::string molduras;
    for (const auto& widget : host_->widgets()) molduras += host_->moldura(*widget);
    web::TemplateData data;
    data.set("id", id());
    data.set("idJson", web::scriptJson(id()));
    data.set("descricao", descricao_);
    data.set("altura", std::to_string(alturaCanvas_));
    data.set("molduras", molduras);
    data.set("filtros", painel_->html());
    data.set("config", web::scriptJson({{"indicadores", indicadores_}, {"filtros", filtros_}}));
    return web::renderTemplate("designers/cria_dashboard", data) + web::renderTemplate("designers/cria_dashboard_script", data);
}

void TfmCriaDashboard::shown(web::Context& ctx) {
    host_->iniciaTodos(ctx);
    painel_->inicia(ctx, id());
    host_->executaTodasEmSegundoPlano(ctx);
}

void TfmCriaDashboard::closing(web::Context& ctx) {
    ctx.valores().IDDashboardSel.clear();
    ctx.valores().DescDashboardSel.clear();
}

void TfmCriaDashboard::btnExpandirClick(web::Context& ctx, const web::Event&) {
    alturaCanvas_ += kExpansao;
    ctx.browser().script(fmt::format("vbi.telas[{}].altura({});", web::scriptJson(id()), alturaCanvas_));
}

void TfmCriaDashboard::btnCarregaFiltrosClick(web::Context& ctx, const web::Event&) {
    ctx.openWindow("fmAddFiltros", *this, "Configuração dos filtros", {.maximised = true});
}

void TfmCriaDashboard::btnLimparClick(web::Context& ctx, const web::Event&) {
    ctx.browser().ask("Deseja excluir todos os indicadores da tela?", id(), "limparResposta");
}

void TfmCriaDashboard::limparResposta(web::Context& ctx, const web::Event& e) {
    if (e.param("resposta") != "sim") return;
    host_->fechaTodos(ctx);
    try {
        apagaLayout(ctx.db(), idDashboard_);
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro: " + std::string(erro.what()));
    }
}

void TfmCriaDashboard::btnSalvarClick(web::Context& ctx, const web::Event&) {
    std::vector<WidgetPosicionado> layout;
    for (const auto& widget : host_->widgets()) {
        const auto* card = dynamic_cast<const widgets::TCardBI*>(widget.get());
        layout.push_back({.idIndicador = widget->definicao().id(),
                          .filtro = card && card->IndicadorFiltro,
                          .geometria = widget->geometria});
    }
    try {
        gravaLayout(ctx.db(), idDashboard_, layout);
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro: " + std::string(erro.what()));
        return;
    }
    ctx.browser().growl(web::GrowlKind::Success, "Dashboard salva!");
}

VBI_REGISTER_SCREEN(TfmCriaDashboard);

}  // namespace vbi::designers
