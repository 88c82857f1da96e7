#pragma once
// "Aparelhos registrados": the phones of one recipient. A phone registers
// inactive; ticking "Ativo" here, saved at once, is what makes it receive pushes.
#include <optional>
#include <string>

#include "web/screen.hpp"

namespace vbi::notifications {

class TfmUserDevice : public web::Screen {
public:
    TfmUserDevice();
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void closing(web::Context& ctx) override;

private:
    void ativoClick(web::Context& ctx, const web::Event& e);
    void excluiClick(web::Context& ctx, const web::Event& e);
    void excluiResposta(web::Context& ctx, const web::Event& e);
    // A device of this user, by the "id" the browser sent.
    std::optional<long long> aparelho(web::Context& ctx, const web::Event& e);

    std::string usuario_;
    std::optional<long long> aExcluir_;
};

}  // namespace vbi::notifications
