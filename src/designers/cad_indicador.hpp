#pragma once
// "Cadastro de indicadores": the indicator records (name, category, query),
// their delete with the items and ranges that hang on them, and the way into
// the indicator editor.
#include "web/catalog_screen.hpp"

namespace vbi::designers {

class TfmCadIndicador : public web::CatalogScreen {
public:
    TfmCadIndicador();
    std::vector<web::Library> libraries() const override { return {web::Library::Catalog, web::Library::Combo}; }

protected:
    std::unique_ptr<QueryTela> criaQuery(db::Database& db) override;
    std::string renderCampos(web::Context& ctx) override;
    std::string renderAnexo(web::Context& ctx) override;
    nlohmann::json estadoExtra(web::Context& ctx) override;
    void salva(web::Context& ctx) override;
    void excluiConfirmado(web::Context& ctx) override;
    void linhaSelecionada(web::Context& ctx) override;

private:
    // The indicator clicked last. The editor and the delete act on it, not on
    // the list's current row, which a column filter moves to another
    // indicator; and it is this screen's own copy, so another screen writing
    // the session values never changes what this one deletes or opens.
    std::string idSelecionado_, descSelecionado_;

    void btnIndicadoresClick(web::Context& ctx, const web::Event& e);
};

}  // namespace vbi::designers
