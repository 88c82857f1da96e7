#pragma once
// A catalogue screen: a heading, the buttons "Novo", "Salvar", "Editar",
// "Cancelar" and "Excluir" following the browse / insert / edit states, the
// record fields, and a read-only list with column filters and row actions, all
// bound to one QueryTela and driven by the record routines.
//
// A catalogue is a subclass that gives its layout, its query and the HTML of its
// record fields: inputs named after the columns they write, marked data-record
// (enabled only while inserting or editing):
//
//   class TfmCadAgrupador : public web::CatalogScreen {
//   public:
//       TfmCadAgrupador() : CatalogScreen({"Cadastro de Categorias", "Categorias cadastradas",
//                                          {{"DESCRICAO", "DESCRICAO", true}}}) {}
//   protected:
//       std::unique_ptr<QueryTela> criaQuery(db::Database& db) override;
//       std::string renderCampos(web::Context& ctx) override;   // <input name="DESCRICAO" data-record>
//   };
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/record_routines.hpp"
#include "web/browser_alert.hpp"
#include "web/context.hpp"
#include "web/screen.hpp"

namespace vbi::web {

struct CatalogColumn {
    std::string field;    // column of the list statement
    std::string title;
    bool filter = false;  // a header filter that sets the list parameter of the same name
    int width = 0;        // pixels; 0 shares the free width
};

// A button of each list row; its event gets the row's "id".
struct CatalogAction {
    std::string event;
    std::string icon;     // bootstrap-icons name
    std::string hint;
    std::string hold;     // hold-mask text while it runs, or empty
    std::string column;   // title of a column of its own; empty: in the shared "Ações" column
};

struct CatalogLayout {
    std::string heading;
    std::string listTitle;
    std::vector<CatalogColumn> columns;
    std::vector<CatalogAction> actions;
    std::string filterCleared = "%";  // a column filter's parameter when it is empty
};

class CatalogScreen : public Screen {
public:
    std::vector<Library> libraries() const override { return {Library::Catalog}; }
    void create(Context& ctx) override;
    std::string render(Context& ctx) override;
    // A window this screen opened may have changed the rows: the list is read again.
    void windowClosed(Context& ctx) override { atualiza(ctx, true); }

protected:
    explicit CatalogScreen(CatalogLayout layout);

    virtual std::unique_ptr<QueryTela> criaQuery(db::Database& db) = 0;
    virtual std::string renderCampos(Context& ctx) = 0;
    // HTML shown below the list (a viewer of the current row), or empty.
    virtual std::string renderAnexo(Context&) { return {}; }
    // What the screen's own widgets need with every change (sent as "extra").
    virtual nlohmann::json estadoExtra(Context&) { return nlohmann::json::object(); }

    // Steps a catalogue may extend; each default is the record routine.
    virtual void novo(Context& ctx);
    virtual void edita(Context& ctx);
    virtual void salva(Context& ctx);
    // "Excluir" pressed: asks the question whose "Sim" comes back as excluiConfirmado.
    virtual void pedeExclusao(Context& ctx);
    virtual void excluiConfirmado(Context& ctx);
    virtual void linhaSelecionada(Context&) {}
    // After every action: the list is read again when asked, and the browser
    // gets the rows, the state, the record and the extra.
    void atualiza(Context& ctx, bool releLista);

    QueryTela& query() { return *query_; }
    BrowserAlert alerta(Context& ctx) { return BrowserAlert(ctx.browser(), id()); }

private:
    void btnNovoClick(Context& ctx, const Event& e);
    void btnSalvarClick(Context& ctx, const Event& e);
    void btnEditarClick(Context& ctx, const Event& e);
    void btnCancelarClick(Context& ctx, const Event& e);
    void btnExcluirClick(Context& ctx, const Event& e);
    void excluirResposta(Context& ctx, const Event& e);
    void linhaClick(Context& ctx, const Event& e);
    void filtroColuna(Context& ctx, const Event& e);

    nlohmann::json estado(Context& ctx);

    CatalogLayout layout_;
    std::unique_ptr<QueryTela> query_;
};

}  // namespace vbi::web
