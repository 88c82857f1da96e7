/*
 * Provides the category catalogue: a list of CADCATEGORIA rows filtered by upper-cased name, a
 * form that edits only DESCRICAO, and the form fields drawn from a template.
 */
#include "designers/cad_agrupador.hpp"

#include "web/templates.hpp"

namespace vbi::designers {

TfmCadAgrupador::TfmCadAgrupador()
    // The filter compares the upper-cased name with the text as typed.
    : CatalogScreen({.heading = "Cadastro de Categorias",
                     .listTitle = "Categorias cadastradas",
                     .columns = {{"DESCRICAO", "DESCRICAO", true}},
                     .actions = {},
                     .filterCleared = "%%"}) {}

std::unique_ptr<QueryTela> TfmCadAgrupador::criaQuery(db::Database& db) {
    auto query = std::make_unique<QueryTela>(db, "CADCATEGORIA", std::vector<std::string>{"DESCRICAO"},
                                             "SELECT\n ID,\n DESCRICAO\nFROM CADCATEGORIA\nWHERE UPPER(DESCRICAO) LIKE :DESCRICAO");
    // Opens with the same "%%" pattern the cleared filter uses, which LIKE matches against any
    // name, so every category is listed until a filter is typed.
    query->lista().text("DESCRICAO", "%%");
    return query;
}

std::string TfmCadAgrupador::renderCampos(web::Context&) { return web::renderTemplate("designers/cad_agrupador", web::TemplateData()); }

VBI_REGISTER_SCREEN(TfmCadAgrupador);

}  // namespace vbi::designers
