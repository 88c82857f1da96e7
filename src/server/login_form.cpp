/*
 * Handles the login form's click. It checks the typed user and password through validaLogin with
 * the application's throttle. On success it fills the session's logged-in values and lets the
 * application finish the login. Failures are counted per form, and too many end the session.
 */
#include "server/login_form.hpp"

#include "base/text.hpp"
#include "server/login.hpp"
#include "web/context.hpp"
#include "web/templates.hpp"

namespace vbi {

TfmLogin::TfmLogin() { on("btnLoginClick", &TfmLogin::btnLoginClick); }

std::string TfmLogin::render(web::Context&) { return web::renderTemplate("server/login_form", web::TemplateData()); }

void TfmLogin::btnLoginClick(web::Context& ctx, const web::Event& event) {
    web::SessionValues& v = ctx.valores();
    v.UsuarioDigitado = event.field("usuario");
    v.SenhaDigitada = event.field("senha");
    // A blank field returns quietly: no alert, no database query and no failed attempt.
    if (semBrancos(v.UsuarioDigitado).empty() || semBrancos(v.SenhaDigitada).empty()) return;

    std::optional<UsuarioValido> usuario;
    try {
        usuario = validaLogin(ctx.application().freio(), ctx.session().client.address, v.UsuarioDigitado, v.SenhaDigitada,
                              ctx.db(), ctx.config());
    } catch (...) {
        // The database could not check it: the user is told so, and no attempt counts.
        v.SenhaDigitada.clear();
        throw;
    }
    // Cleared on both paths, so the typed password never outlives the check.
    v.SenhaDigitada.clear();  // not kept once checked
    bool valido = false;
    if (usuario) {
        v.UsuarioLogado = usuario->seqPlaUsuario;
        v.LoginUsuario = usuario->loginUsuario;
        valido = true;
    } else {
        ctx.browser().alert(web::AlertKind::Error, kInvalido);
        ++tentativas_;
    }
    // With kMaxTentativas at 3, the fourth failure takes tentativas_ to 4 and ends the session;
    // the invalid-login alert for that failure is shown first.
    if (tentativas_ > kMaxTentativas) {
        ctx.browser().alert(web::AlertKind::Error, kExcesso);
        ctx.endSession(web::EndReason::TooManyLogins);
        ctx.browser().navigate("/");
        return;
    }
    if (!valido) return;
    // concluiLogin may throw, leaving the user logged out; the redirect is then skipped.
    ctx.application().concluiLogin(ctx);
    ctx.browser().navigate("/");
}

}  // namespace vbi
