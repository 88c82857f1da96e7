#pragma once
// "Cadastro de Dashboards": the dashboard records (name, category, refresh
// period), the menu option that follows each one's name, the delete of a
// dashboard with what is placed on it, and the ways into the dashboard editor
// and the filter configuration.
#include "web/catalog_screen.hpp"

namespace vbi::designers {

class TfmCadDashBoard : public web::CatalogScreen {
public:
    TfmCadDashBoard();
    std::vector<web::Library> libraries() const override { return {web::Library::Catalog, web::Library::Combo}; }

protected:
    std::unique_ptr<QueryTela> criaQuery(db::Database& db) override;
    std::string renderCampos(web::Context& ctx) override;
    std::string renderAnexo(web::Context& ctx) override;
    nlohmann::json estadoExtra(web::Context& ctx) override;
    void edita(web::Context& ctx) override;
    void salva(web::Context& ctx) override;
    void pedeExclusao(web::Context& ctx) override;
    void excluiConfirmado(web::Context& ctx) override;
    void linhaSelecionada(web::Context& ctx) override;

private:
    // The dashboard clicked last: the delete and both designer windows act on
    // it, never on a row a column filter made current, nor on what another
    // screen wrote into the session values since.
    std::string idSelecionado_, descSelecionado_;

    void btnCriaDashboardClick(web::Context& ctx, const web::Event& e);
    void btnCarregaFiltrosClick(web::Context& ctx, const web::Event& e);
    // Hands the chosen dashboard to a designer window through the session
    // values; false (and the message) when none is chosen or it was deleted since.
    bool entregaSelecionada(web::Context& ctx);
    void esqueceSelecionada(web::Context& ctx);
};

}  // namespace vbi::designers
