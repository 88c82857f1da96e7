#pragma once
// "Cadastro de Categorias": the categories that group queries, indicators and dashboards.
#include "web/catalog_screen.hpp"

namespace vbi::designers {

class TfmCadAgrupador : public web::CatalogScreen {
public:
    TfmCadAgrupador();

protected:
    std::unique_ptr<QueryTela> criaQuery(db::Database& db) override;
    std::string renderCampos(web::Context& ctx) override;
};

}  // namespace vbi::designers
