/*
 * Drives a web session's life. startPage chooses between an automatic login from URL parameters,
 * the main window and the login form. concluiLogin finishes every successful login: menus, a new
 * session token and the registry row. sessionEnded closes the row for some end reasons. registry_
 * may be null; then registration and closing are skipped and registry() throws a UserError.
 * freio() hands out the same freio_ that the start URL's logins use.
 */
#include "server/main_module.hpp"

#include <spdlog/spdlog.h>

#include <utility>

#include "base/text.hpp"
#include "database/error.hpp"
#include "mobile/inicio_mobile.hpp"
#include "navigation/main_window.hpp"
#include "navigation/menu.hpp"
#include "server/login.hpp"
#include "server/login_form.hpp"
#include "web/errors.hpp"
#include "web/user_message.hpp"

namespace vbi {
namespace {

// A missing key gives an empty string.
std::string paramOf(const std::map<std::string, std::string>& params, const std::string& key) {
    const auto it = params.find(key);
    return it == params.end() ? std::string() : it->second;
}


}  // namespace

SessionRegistry& MainModule::registry() {
    if (!registry_) throw web::UserError("O controle de sessão não está disponível neste servidor.");
    return *registry_;
}

void MainModule::sessionCreated(web::Context& ctx) {
    // The session's connections are leased from the server's pool with its
    // settings; without settings there is nothing to connect to.
    if (ctx.config().database.address.empty()) ctx.browser().alert(web::AlertKind::Error, kFalhaConexao);
}

void MainModule::startPage(web::Context& ctx, const std::map<std::string, std::string>& urlParams) {
    web::SessionValues& v = ctx.valores();
    // The dashboard is remembered when the URL names one, or whenever the user is logged out (then
    // cleared if absent). A logged-in reload without the parameter keeps the one already
    // remembered.
    if (urlParams.count("iddashboard") || !v.logado()) v.IDDashboardURL = paramOf(urlParams, "iddashboard");
    if (!v.logado()) {
        const std::string usuario = paramOf(urlParams, "usuario");
        const std::string senha = paramOf(urlParams, "senha");
        // Only a login actually refused counts; a database failure returns false. Example: the
        // fourth refused start URL takes TentativasLogin to 4, above 3, and ends the session.
        if (!emBranco(usuario) && !emBranco(senha) && loginRecusado(ctx, usuario, senha)) {
            ++v.TentativasLogin;
            if (v.TentativasLogin > kMaxTentativasLogin) {
                ctx.endSession(web::EndReason::TooManyLogins);
                return;
            }
        }
    }
    if (v.logado()) {
        // A page with credentials in its address is sent on to the bare one: that page opens the dashboard.
        const bool reenviada = urlParams.count("usuario") || urlParams.count("senha");
        // std::exchange hands over the remembered dashboard and clears it, so it opens once; a URL
        // with credentials passes empty and keeps IDDashboardURL for the bare page.
        abreJanelaPrincipal(ctx, reenviada ? std::string() : std::exchange(v.IDDashboardURL, std::string()));
    } else
        ctx.setPage(std::make_unique<TfmLogin>(), "TfmLogin");
}

bool MainModule::loginRecusado(web::Context& ctx, const std::string& usuario, const std::string& senha) {
    std::optional<UsuarioValido> valido;
    try {
        valido = validaLogin(freio_, ctx.session().client.address, usuario, senha, ctx.db(), ctx.config());
    } catch (const std::exception& e) {
        // The database is away: nothing was refused, and the user is told why.
        ctx.browser().alert(web::AlertKind::Error, web::userMessage(e));
        return false;
    }
    // The session's values are filled before concluiLogin because it reads UsuarioLogado.
    if (!valido) return true;
    web::SessionValues& v = ctx.valores();
    v.UsuarioLogado = valido->seqPlaUsuario;
    v.LoginUsuario = valido->loginUsuario;
    v.UsuarioDigitado = usuario;
    try {
        concluiLogin(ctx);
    } catch (const std::exception& e) {
        ctx.browser().alert(web::AlertKind::Error, web::userMessage(e));
        // A database out of reach is not counted as a refusal; any other failure is.
        return !web::databaseUnavailable(e);
    }
    return false;
}

void MainModule::concluiLogin(web::Context& ctx) {
    web::SessionValues& v = ctx.valores();
    try {
        nav::criaMenuPadrao(ctx.db(), [&](const std::string& m) { ctx.browser().alert(web::AlertKind::Error, m); });
        nav::liberaMenuAdministrador(ctx.db(), v.UsuarioLogado);
    } catch (...) {
        v.UsuarioLogado.clear();
        v.LoginUsuario.clear();
        throw;
    }
    // A session token known before the login is worth nothing after it.
    ctx.renewSessionToken();
    // Without a registry the login completes with no SESSION_CONTROL row.
    if (!registry_) return;
    try {
        registry_->registraSessao(ctx.session());
    } catch (const db::DbError& e) {
        registry_->gravaLogSessao(e.what());
    }
}

void MainModule::abreJanelaPrincipal(web::Context& ctx, const std::string& idDashboardURL) {
    if (ctx.valores().PlataformaCliente.celular) {
        ctx.setPage(std::make_unique<TfmInicioMobile>(idDashboardURL), "TfmInicioMobile");
        return;
    }
    // A page loaded again keeps the main window the session already has.
    if (nav::TMainForm* janela = nav::TMainForm::daSessao(ctx))
        janela->novaPagina(ctx);
    else
        ctx.setPage(std::make_unique<nav::TMainForm>(), "TMainForm");
    // An address names only a dashboard the user may open; anything else opens nothing, silently.
    if (const std::optional<nav::MenuNode> opcao = nav::opcaoDoDashboard(ctx.db(), ctx.valores().UsuarioLogado, idDashboardURL))
        nav::abreOpcao(ctx, *opcao);
}

// Grants are read from the database on each call, so a change takes effect without a new login.
bool MainModule::holdsGrant(web::Context& ctx, long long option) {
    return nav::possuiOpcao(ctx.db(), ctx.valores().UsuarioLogado, option);
}

void MainModule::openByName(web::Context& ctx, const std::string& form) {
    const bool celular = ctx.valores().PlataformaCliente.celular;
    const std::optional<nav::MenuNode> opcao = nav::opcaoLiberada(ctx.db(), ctx.valores().UsuarioLogado, form, celular);
    // The grant is checked before the phone check, so a phone user without the grant gets
    // AccessDenied.
    if (!opcao) throw web::AccessDenied("a tela " + form + " não está liberada para este usuário");
    if (celular) throw web::UserError("As telas do celular abrem pelo menu.");
    nav::abreOpcao(ctx, *opcao);
}

void MainModule::sessionEnded(web::Session& session, web::EndReason reason) {
    // Only logout, timeout and a closed browser close the row; other reasons such as TooManyLogins
    // leave it, and sessions that are not logged in are skipped.
    const bool closesRegistryRow = reason == web::EndReason::Logout || reason == web::EndReason::Timeout ||
                                   reason == web::EndReason::BrowserClosed;
    if (!registry_ || !closesRegistryRow || !session.values.logado()) return;
    try {
        registry_->encerraSessao(session.values.SessaoID);
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
    }
}

}  // namespace vbi
