#pragma once
// "Filtros do usuário": stores the filter choices the dashboard handed over
// (IDDashboardFiltro, ValoresFiltro) under a name, optionally as the user's
// default for that dashboard, and closes whatever the outcome.
#include <string>
#include <vector>

#include "web/screen.hpp"

namespace vbi::dashboard {

class TfmFiltroUsuario : public web::Screen {
public:
    TfmFiltroUsuario();
    std::vector<web::Library> libraries() const override { return {web::Library::Icons}; }
    std::string render(web::Context& ctx) override;

private:
    void novo(web::Context& ctx, const web::Event& e);
};

}  // namespace vbi::dashboard
