#pragma once
// "Cadastro de consultas": the catalogue of the analysts' SQL queries, with
// their test run and the way into the query editor.
#include "web/catalog_screen.hpp"

namespace vbi::designers {

class TfmCadastrarConsultas : public web::CatalogScreen {
public:
    TfmCadastrarConsultas();
    std::vector<web::Library> libraries() const override {
        return {web::Library::Catalog, web::Library::Combo, web::Library::SqlEditor};
    }

protected:
    std::unique_ptr<QueryTela> criaQuery(db::Database& db) override;
    std::string renderCampos(web::Context& ctx) override;
    std::string renderAnexo(web::Context& ctx) override;
    nlohmann::json estadoExtra(web::Context& ctx) override;
    void salva(web::Context& ctx) override;
    void excluiConfirmado(web::Context& ctx) override;
    void linhaSelecionada(web::Context& ctx) override;

private:
    // The query chosen in the list. The editor window is opened with it through
    // the session values, but this screen keeps its own copy, so another screen
    // that writes those values never changes what this one shows or opens.
    std::string idSelecionada_, descSelecionada_;

    void testaConsulta(web::Context& ctx, const web::Event& e);
    void btnAlterarConsultaClick(web::Context& ctx, const web::Event& e);
};

}  // namespace vbi::designers
