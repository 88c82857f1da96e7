#pragma once
// The phone's main window: the top bar (back arrow, logo, "VeltrimaxBI",
// bell) over the tree of the user's dashboards.
#include <vector>

#include "navigation/menu.hpp"
#include "web/screen.hpp"

namespace vbi {

class TfmInicioMobile : public web::Screen {
public:
    web::Access access() const override { return web::Access::LoggedIn; }
    std::vector<web::Library> libraries() const override { return {web::Library::Icons, web::Library::MobileMenu}; }
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;

private:
    std::vector<nav::MenuNode> menu_;
};

}  // namespace vbi
