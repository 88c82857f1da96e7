#pragma once
// TfmChartDetail, "Análise detalhada": the drill-down window. It starts from
// the values callDetalhamento left in the session and shows one closable tab
// per level, each with the detail indicator filtered by the click that opened
// it on top of the filters of the tab clicked in (the dashboard's, for the
// first). A click inside a tab opens the next level here, from that tab's own
// filters: two clicks in one tab open two sibling levels.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dashboard/filter_rows.hpp"
#include "dashboard/filter_state.hpp"
#include "web/screen.hpp"
#include "widgets/widget_host.hpp"

namespace vbi::dashboard {

class TfmChartDetail : public web::Screen {
public:
    struct Aba {
        std::string id;      // element id of the tab
        std::string titulo;  // the detail indicator's DESCRICAO
        EstadoFiltros estado;
        std::unique_ptr<widgets::WidgetHost> host;
    };

    TfmChartDetail();
    std::vector<web::Library> libraries() const override;
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void shown(web::Context& ctx) override;
    void closing(web::Context& ctx) override;

    const std::vector<std::unique_ptr<Aba>>& abas() const { return abas_; }

private:
    void widget(web::Context& ctx, const web::Event& e);
    void fechaAba(web::Context& ctx, const web::Event& e);
    void exportar(web::Context& ctx, const web::Event& e);
    // One level: the click joins the state it was made in, and a tab shows the source's detail indicator.
    void abreNivel(web::Context& ctx, EstadoFiltros estado, const std::string& coluna, const std::string& valor,
                   const std::string& idFonte);
    void chama(web::Context& ctx, const std::string& funcao, const std::string& argumentos);

    std::string idDashboard_;
    EstadoFiltros estadoDashboard_;  // the state the first level drills from
    std::vector<LinhaFiltro> linhas_;
    std::vector<std::unique_ptr<Aba>> abas_;
};

}  // namespace vbi::dashboard
