/*
 * Pushes one script to the browser that styles the bell badge of a phone home and writes the
 * user's pending notification count into it. The home's script object is reached through
 * vbi.telas, keyed by the screen ID quoted as JSON.
 */
#include "mobile/badge.hpp"

#include <fmt/format.h>

#include "notifications/notification_centre.hpp"
#include "web/script_json.hpp"

namespace vbi {

void atualizaBadge(web::Context& ctx, const std::string& inicioId) {
    const std::string sino = "vbi.telas[" + web::scriptJson(inicioId) + "].sino";
    const long long pendentes = notifications::contaNotificacoesPendentes(ctx.db(), "", ctx.valores().UsuarioLogado);
    std::string script;
    for (const auto& [estilo, valor] : {std::pair{"color", "white"}, {"background-color", "red"}, {"font-size", "10px"}})
        script += fmt::format("{}.badgeEl.setStyle({{'{}' : '{}'}});", sino, estilo, valor);
    script += fmt::format("{}.setBadgeText('{}');", sino, pendentes);
    ctx.browser().script(script);
}

}  // namespace vbi
