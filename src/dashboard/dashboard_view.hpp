#pragma once
// TfmDashboard: one dashboard as a user sees it (menu option FORM "fmDashboard").
// The widgets at their stored places, the filter panel that slides in from the
// right, the active-filter strip, the saved filter sets, refreshes on demand
// and on the dashboard's timer. Which dashboard it shows is taken from the
// option that opened it (IDDashboardMenuSel) when it is created, and kept.
//
// On a phone (TfmDashboardMobile) the same widgets and filters are stacked in one
// column, in the phone's order, and the desktop's extras stay out: moving, the
// drill-down, the widget menu, the saved-set selector, "Limpar filtros",
// "Atualizar", "Compartilhar", the strip and the timer. Which dashboard it shows
// is then IDDashboardMobileSel.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dashboard/dashboard_view_saved.hpp"
#include "dashboard/filter_panel.hpp"
#include "dashboard/share_panel.hpp"
#include "web/screen.hpp"
#include "widgets/widget_host.hpp"

namespace vbi::dashboard {

class TfmDashboard : public web::Screen {
public:
    TfmDashboard() : TfmDashboard(false) {}
    std::vector<web::Library> libraries() const override;
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void shown(web::Context& ctx) override;
    void closing(web::Context& ctx) override;
    // The save-filter window closed: the list shows what it stored.
    void windowClosed(web::Context& ctx) override;

    const std::string& idDashboard() const { return idDashboard_; }
    const widgets::WidgetHost& host() const { return *host_; }
    // The active-filter strip as one line of text; empty with no filter set.
    const std::string& resumo() const { return resumo_; }

protected:
    explicit TfmDashboard(bool celular);

private:
    void widget(web::Context& ctx, const web::Event& e);
    void filtrar(web::Context& ctx, const web::Event& e);
    void limparFiltros(web::Context& ctx, const web::Event& e);
    void atualizar(web::Context& ctx, const web::Event& e);
    void timer(web::Context& ctx, const web::Event& e);
    void filtroSalvo(web::Context& ctx, const web::Event& e);
    void removerFiltro(web::Context& ctx, const web::Event& e);
    void filtroAlterado(web::Context& ctx, const web::Event& e);
    void salvaFiltro(web::Context& ctx, const web::Event& e);
    void compartilhar(web::Context& ctx, const web::Event& e);
    void buscaDestinatario(web::Context& ctx, const web::Event& e);
    void escolheDestinatario(web::Context& ctx, const web::Event& e);
    void limparDestinatarios(web::Context& ctx, const web::Event& e);
    void compartilharPede(web::Context& ctx, const web::Event& e);
    void enviaImagem(web::Context& ctx, const web::Event& e);
    DashboardCompartilhado compartilhado() const { return {id(), idDashboard_, titulo_, resumo_}; }
    void exportar(web::Context& ctx, const web::Event& e);

    // Builds the widgets at their places, none run yet. Throws what the page reports.
    void criaWidgets(web::Context& ctx);
    void leSalvos(web::Context& ctx);
    // The filter state from the panel and the cards, given to every query.
    void aplicaFiltros();
    // Runs each distinct query of the page once, in the background; a query that fails
    // shows in its own widgets while the others load. Rows read less than the
    // cache period ago answer, unless `renova` ("Atualizar").
    void atualizaDashboard(web::Context& ctx, bool renova = false);
    void avisaAtualizado(web::Context& ctx);
    // "Filtrar", "Limpar filtros", a saved set chosen: apply, refresh, rebuild the strip;
    // a failure is an error growl.
    void filtraERecarrega(web::Context& ctx);
    // A failure of filtering: an error growl on a desktop, a message box on a phone.
    void mostraErro(web::Context& ctx, const std::string& texto);
    void enviaFaixa(web::Context& ctx);
    void enviaSalvos(web::Context& ctx);
    void chama(web::Context& ctx, const std::string& funcao, const std::string& argumento = "");

    const bool celular_;
    std::string idDashboard_;
    std::string titulo_;
    std::string erro_;  // why the page could not be built; it then shows only that
    int timerMinutos_ = 0;
    std::unique_ptr<widgets::WidgetHost> host_;
    PainelFiltros painel_;
    EstadoFiltros estado_;
    std::map<std::string, std::string> textosCards_;  // typed into the real-time cards, by DASHFILTROS ID
    std::vector<ConjuntoSalvo> salvos_;
    std::string salvoSelecionado_;
    std::string resumo_;
    PainelCompartilhar compartilhar_;
};

}  // namespace vbi::dashboard
