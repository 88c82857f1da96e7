#pragma once
// "Adicionar favoritos": the user's dashboards that are not yet favourites;
// a click hands the chosen one to the home page that opened the dialog.
#include <map>
#include <string>

#include "web/screen.hpp"

namespace vbi::nav {

class TfmAddFavoritos : public web::Screen {
public:
    TfmAddFavoritos();
    web::Access access() const override { return web::Access::LoggedIn; }
    std::string render(web::Context& ctx) override;

private:
    void escolhe(web::Context& ctx, const web::Event& e);
};

}  // namespace vbi::nav
