#pragma once
// "Configuração dos filtros": a dashboard's filter rows (DASHFILTROS), derived
// from the macros and parameters of its indicators' queries and completed,
// ordered and deleted by the analyst in an editable grid.
#include <map>
#include <optional>

#include "web/context.hpp"
#include "web/screen.hpp"

namespace vbi::designers {

class TfmAddFiltros : public web::Screen {
public:
    TfmAddFiltros();
    std::vector<web::Library> libraries() const override { return {web::Library::Grid, web::Library::Icons}; }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void closing(web::Context& ctx) override;

private:
    void btnCarregaFiltrosClick(web::Context& ctx, const web::Event& e);
    void btnExcluiFiltrosClick(web::Context& ctx, const web::Event& e);
    void excluiFiltrosResposta(web::Context& ctx, const web::Event& e);
    void excluirFiltro(web::Context& ctx, const web::Event& e);
    void excluirFiltroResposta(web::Context& ctx, const web::Event& e);
    void filtroEditado(web::Context& ctx, const web::Event& e);
    void filtroLinhaDeixada(web::Context& ctx, const web::Event& e);
    void filtroMovido(web::Context& ctx, const web::Event& e);

    // A row ID the browser sent, when it is a filter row of this dashboard.
    long long linhaDaDashboard(web::Context& ctx, const std::string& texto);
    // Writes the cells edited on one row; a failure shows the stored row again
    // and the database's message.
    void grava(web::Context& ctx, db::Executor& onde, long long id, const std::map<std::string, db::SqlValue>& valores);
    // The row whose cells were edited is written once the cursor leaves it.
    void gravaPendente(web::Context& ctx, db::Executor& onde);
    void avisaTempoReal(web::Context& ctx, long long id);
    void enviaLinhas(web::Context& ctx);

    struct LinhaPendente {
        long long id = 0;
        std::map<std::string, db::SqlValue> valores;
    };
    // The dashboard is fixed when the window opens: the session value may
    // change while it is open (another catalogue click), this window does not.
    std::string idDashboard_;
    std::string descDashboard_;
    std::optional<LinhaPendente> pendente_;
    std::optional<long long> filtroAExcluir_;
};

}  // namespace vbi::designers
