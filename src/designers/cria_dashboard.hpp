#pragma once
// "Criação de dashboard": the analyst lays out one dashboard (IDDashboardSel)
// on a free canvas. Indicators and the dashboard's real-time filter cards are
// dropped from two side lists, moved and resized with the mouse, deleted, and
// the whole canvas is saved as the dashboard's layout in one transaction.
// Every widget shows its real data, filtered by the side panel as the
// dashboard view filters it.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dashboard/filter_panel.hpp"
#include "web/context.hpp"
#include "web/screen.hpp"
#include "widgets/widget_host.hpp"

namespace vbi::designers {

class TfmCriaDashboard : public web::Screen {
public:
    TfmCriaDashboard();
    std::vector<web::Library> libraries() const override;
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void shown(web::Context& ctx) override;
    void closing(web::Context& ctx) override;

    const widgets::WidgetHost& host() const { return *host_; }

private:
    // The buttons of the top bar (cria_dashboard.cpp).
    void btnExpandirClick(web::Context& ctx, const web::Event& e);
    void btnCarregaFiltrosClick(web::Context& ctx, const web::Event& e);
    void btnLimparClick(web::Context& ctx, const web::Event& e);
    void limparResposta(web::Context& ctx, const web::Event& e);
    void btnSalvarClick(web::Context& ctx, const web::Event& e);

    // The canvas: loading, drops, deletes and the widgets' own events (cria_dashboard_canvas.cpp).
    void carregaCanvas(web::Context& ctx);
    void soltou(web::Context& ctx, const web::Event& e);
    void deletaIndicador(web::Context& ctx, const web::Event& e);
    void widgetEvento(web::Context& ctx, const web::Event& e);
    // An indicator placed on the canvas without data: its query runs in the
    // background once the frame is in the page, and one that fails shows its
    // error in the frame, so that saving keeps the widget.
    widgets::Widget* colocaIndicador(web::Context& ctx, const widgets::DefinicaoIndicador& definicao,
                                     const widgets::Geometria& geometria);
    // A real-time filter card, when that filter is one (TIPO_REALTIME "Card").
    widgets::Widget* colocaCardFiltro(web::Context& ctx, const std::string& idFiltro, const widgets::Geometria& geometria);
    // Sends a widget placed after the page was drawn.
    void mostraNoCanvas(web::Context& ctx, const widgets::Widget& widget);

    // The two side lists, read once when the window opens.
    void leListas(web::Context& ctx);

    // The filter panel and the filter cards (cria_dashboard_filtros.cpp).
    // Builds the panel and hooks it into the canvas' queries.
    void criaFiltros(web::Context& ctx);
    void btnFiltrarClick(web::Context& ctx, const web::Event& e);
    void filtroAlterado(web::Context& ctx, const web::Event& e);
    // Every distinct query on the canvas runs once with the panel's values
    // and the cards' texts; one that fails shows its error in its widgets.
    void aplicaFiltros(web::Context& ctx);
    std::map<std::string, std::string> textosDosCards() const;

    std::string idDashboard_;
    std::string descricao_;
    int alturaCanvas_ = 1000;
    std::unique_ptr<widgets::WidgetHost> host_;
    std::unique_ptr<dashboard::PainelFiltros> painel_;
    std::map<std::string, std::string> textosCards_;  // what each filter card holds, by DASHFILTROS ID
    // The rows the side lists offered (JSON for the page) and their IDs, which
    // are the only ones a drop may name.
    nlohmann::json indicadores_, filtros_;
    std::set<std::string> idsIndicadores_, idsFiltros_;
};

}  // namespace vbi::designers
