#pragma once
// "Exportação de painéis": the dashboards a user may tick and write to
// dashboard files, filtered by description and category.
#include <set>
#include <string>

#include "web/screen.hpp"

namespace vbi::transfer {

class TfmExportacao : public web::Screen {
public:
    TfmExportacao();
    std::string render(web::Context& ctx) override;

private:
    void filtra(web::Context& ctx, const web::Event& e);
    void exporta(web::Context& ctx, const web::Event& e);
    void importa(web::Context& ctx, const web::Event& e);

    // The rows the filters let through, each ID recorded as offered.
    nlohmann::json linhas(web::Context& ctx);
    void enviaLinhas(web::Context& ctx);

    std::string descricao_;  // the typed filters, as typed
    std::string categoria_;
    // Every ID the list has shown since the screen opened: a tick survives a
    // filter that hides its row, and is exported with the others.
    std::set<long long> oferecidos_;
};

}  // namespace vbi::transfer
