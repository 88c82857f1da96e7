/*
 * Runs the phone's main window as a screen holding at most one embedded child: the open dashboard
 * or the notification list, tracked by its session ID in conteudoId_. create builds the menu and
 * may open the dashboard named in the start URL. render returns the page and queues the browser
 * commands that fill it. The option, back and bell handlers swap the child: fechaConteudo closes
 * the old one before criaDashboard or sino embeds the next, and mostra loads the child's
 * libraries, replaces the content div and tells the client script that content is showing.
 */
#include "mobile/inicio_mobile.hpp"

#include <utility>

#include "dashboard/dashboard_view_layout.hpp"
#include "mobile/badge.hpp"
#include "mobile/notificacao_mobile.hpp"
#include "navigation/main_window.hpp"
#include "web/browser_libraries.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi {

TfmInicioMobile::TfmInicioMobile(std::string idDashboardURL) : idDashboardURL_(std::move(idDashboardURL)) {
    on("opcao", &TfmInicioMobile::opcao);
    on("voltar", &TfmInicioMobile::voltar);
    on("sino", &TfmInicioMobile::sino);
    on("logout", &TfmInicioMobile::logout);
}

void TfmInicioMobile::create(web::Context& ctx) {
    menu_ = nav::montaMenu(ctx.db(), ctx.valores().UsuarioLogado, ctx.valores().PlataformaCliente.celular);
    // exchange empties the stored ID, so the start URL's dashboard opens on the first create only
    // and never again on a later one.
    const std::string idDashboard = std::exchange(idDashboardURL_, std::string());
    if (idDashboard.empty()) return;
    // A push message may name a dashboard whose option was withdrawn since it was sent:
    // only an ID of digits whose option the user holds opens.
    const std::optional<nav::MenuNode> opcao = nav::opcaoDoDashboard(ctx.db(), ctx.valores().UsuarioLogado, idDashboard);
    if (!opcao) {
        acessoNegado_ = true;
        return;
    }
    // A missing definition does not stop the dashboard from opening; it only gets an empty title.
    const std::optional<dashboard::DefinicaoDashboard> definicao = dashboard::leDashboard(ctx.db(), opcao->idDashboard);
    criaDashboard(ctx, *opcao, definicao ? definicao->descricao : std::string());
}

std::string TfmInicioMobile::render(web::Context& ctx) {
    web::TemplateData data = nav::dadosDoMenu(menu_);
    data.set("idJson", web::scriptJson(id()));
    data.set("telaId", id() + "-tela");
    // The child is found by its ID in the session on each call; with no ID the result is null and
    // no content is sent.
    web::Screen* aberto = conteudo(ctx);
    data.set("temConteudo", aberto != nullptr);
    const std::string html = web::renderTemplate("mobile/inicio_mobile", data);
    // The page comes with its commands: the counter, then the dashboard of the start URL, whose
    // script and widgets need the runtime that runs those commands.
    atualizaBadge(ctx, id());
    if (aberto) mostra(ctx, *aberto);
    // exchange clears the flag, so the access alert shows on one render only.
    if (std::exchange(acessoNegado_, false)) ctx.browser().alert(web::AlertKind::Error, nav::kAcessoRemovido);
    return html;
}

web::Screen* TfmInicioMobile::conteudo(web::Context& ctx) const {
    return conteudoId_.empty() ? nullptr : ctx.session().find(conteudoId_);
}

web::Screen& TfmInicioMobile::criaDashboard(web::Context& ctx, const nav::MenuNode& opcao, const std::string& titulo) {
    fechaConteudo(ctx);
    // The chosen dashboard ID and title are stored in the session values before the screen is
    // created.
    ctx.valores().IDDashboardMobileSel = opcao.idDashboard;
    ctx.valores().DescDashboardSel = titulo;
    // The class name is "T" followed by FORM_MOBILE: for example, "fmDashboardMobile" gives
    // "TfmDashboardMobile", which the screen registry then creates.
    const std::string classe = "T" + opcao.formMobile;
    web::Screen& tela = ctx.embed(web::ScreenRegistry::instance().create(classe), classe, *this, opcao.opcaoId);
    conteudoId_ = tela.id();
    notificacoes_ = false;
    return tela;
}

void TfmInicioMobile::fechaConteudo(web::Context& ctx) {
    if (web::Screen* aberto = conteudo(ctx)) ctx.close(*aberto);
    conteudoId_.clear();
    notificacoes_ = false;
}

void TfmInicioMobile::mostra(web::Context& ctx, web::Screen& tela) {
    ctx.browser().load(web::libraryFiles(tela.libraries()));
    ctx.browser().replace(id() + "-tela", "<div class=\"vbi-mobile-tela\" id=\"" + id() + "-tela\">" + ctx.html(tela) + "</div>");
    tela.shown(ctx);
    ctx.browser().script("vbi.telas[" + web::scriptJson(id()) + "].conteudo(true);");
}

void TfmInicioMobile::opcao(web::Context& ctx, const web::Event& e) {
    const std::string escolhida = e.param("opcao");
    // Only options in the menu read at create can open. An ID found nowhere in it falls through to
    // the AccessDenied below.
    for (const nav::MenuNode& entrada : menu_)
        for (const nav::MenuNode& o : entrada.options) {
            if (std::to_string(o.opcaoId) != escolhida) continue;
            // The menu was drawn at login; the grant may have been withdrawn since.
            if (!ctx.application().holdsGrant(ctx, o.opcaoId)) {
                ctx.browser().alert(web::AlertKind::Error, nav::kAcessoRemovido);
                return;
            }
            mostra(ctx, criaDashboard(ctx, o, o.caption));
            return;
        }
    throw web::AccessDenied("a opção " + escolhida + " não está liberada para este usuário");
}

void TfmInicioMobile::voltar(web::Context& ctx, const web::Event&) {
    atualizaBadge(ctx, id());
    fechaConteudo(ctx);
    ctx.browser().script("vbi.telas[" + web::scriptJson(id()) + "].conteudo(false);");
}

void TfmInicioMobile::sino(web::Context& ctx, const web::Event&) {
    atualizaBadge(ctx, id());
    // When the list is already open, the bell only refreshes the counter.
    if (notificacoes_) return;  // the list stays as it is
    fechaConteudo(ctx);
    web::Screen& lista = ctx.embed(std::make_unique<TfmNotificacaoMobile>(), "TfmNotificacaoMobile", *this);
    conteudoId_ = lista.id();
    notificacoes_ = true;
    mostra(ctx, lista);
}

void TfmInicioMobile::logout(web::Context& ctx, const web::Event&) {
    // The session ends first, then the browser is sent to the site root.
    ctx.endSession(web::EndReason::Logout);
    ctx.browser().navigate("/");
}

}  // namespace vbi
