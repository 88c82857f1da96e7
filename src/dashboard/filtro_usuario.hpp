#pragma once
// "Filtros do usuário": stores the filter choices the dashboard handed over
// (IDDashboardFiltro, ValoresFiltro) under a name, optionally as the user's
// default for that dashboard, and closes whatever the outcome. It keeps what
// it was opened with: another dashboard's "Salva filtro" meanwhile changes
// the session's values, not this window's.
#include <string>
#include <vector>

#include "web/screen.hpp"

namespace vbi::dashboard {

class TfmFiltroUsuario : public web::Screen {
public:
    TfmFiltroUsuario();
    std::vector<web::Library> libraries() const override { return {web::Library::Icons}; }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;

private:
    void novo(web::Context& ctx, const web::Event& e);

    std::string idDashboard_;
    std::string valores_;  // the JSON text valoresFiltroUsuario made
};

}  // namespace vbi::dashboard
