#pragma once
// Calls a function of a screen's browser-side object (vbi.telas[id]), when the screen is still on the page.
#include <string>

#include "web/context.hpp"
#include "web/script_json.hpp"

namespace vbi::dashboard {

inline void chamaTela(web::Context& ctx, const std::string& telaId, const std::string& funcao, const std::string& argumento = "") {
    const std::string tela = "vbi.telas[" + web::scriptJson(telaId) + "]";
    ctx.browser().script(tela + " && " + tela + "." + funcao + "(" + argumento + ");");
}

}  // namespace vbi::dashboard
