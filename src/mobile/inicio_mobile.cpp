#include "mobile/inicio_mobile.hpp"

#include "navigation/main_window.hpp"
#include "web/context.hpp"

namespace vbi {

void TfmInicioMobile::create(web::Context& ctx) {
    menu_ = nav::montaMenu(ctx.db(), ctx.valores().UsuarioLogado, ctx.valores().PlataformaCliente.celular);
}

std::string TfmInicioMobile::render(web::Context&) {
    return web::renderTemplate("mobile/inicio_mobile", nav::dadosDoMenu(menu_));
}

}  // namespace vbi
