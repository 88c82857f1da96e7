#pragma once
// "Filtros da notificação": the values given to the parameters of one query
// linked to a notification, the link fixed when the window opens.
#include <optional>

#include "web/screen.hpp"

namespace vbi::notifications {

class TfmCadFiltroNotificacao : public web::Screen {
public:
    TfmCadFiltroNotificacao();
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;

private:
    void linhaClick(web::Context& ctx, const web::Event& e);
    void btnEditarClick(web::Context& ctx, const web::Event& e);
    void btnSalvarClick(web::Context& ctx, const web::Event& e);

    long long vinculo_ = 0;
    std::optional<long long> atual_;
    bool editando_ = false;
};

}  // namespace vbi::notifications
