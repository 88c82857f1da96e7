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

    std::string descricao_;  // the typed filters, as typed
    std::string categoria_;
    std::string foco_;  // the filter being typed in
    std::set<long long> oferecidos_;  // the IDs the list last showed
};

}  // namespace vbi::transfer
