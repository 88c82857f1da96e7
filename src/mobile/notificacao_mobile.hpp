#pragma once
// The phone's notification list: the user's notification centre in the tabs
// "Pendente" and "Lidas". Tapping a pending entry marks it read.
#include <string>
#include <vector>

#include "web/screen.hpp"

namespace vbi {

class TfmNotificacaoMobile : public web::Screen {
public:
    TfmNotificacaoMobile();
    web::Access access() const override { return web::Access::LoggedIn; }
    void create(web::Context& ctx) override { carrega(ctx); }
    std::string render(web::Context& ctx) override;

private:
    void gridClick(web::Context& ctx, const web::Event& e);
    void carrega(web::Context& ctx);

    std::vector<std::string> lidas_;
    std::vector<std::string> pendentes_;
};

// The log entry's ID in a pending cell: what follows the first "ID:" up to the
// first "</p>", without blanks; empty when the cell holds none.
std::string entradaDaCelula(const std::string& celula);

}  // namespace vbi
