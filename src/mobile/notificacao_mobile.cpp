/*
 * Shows the user's pending and read notifications as two lists of HTML cells, loaded by carrega on
 * create and again after each tap. A tap sends the cell's HTML. The entry ID is cut out of it and
 * checked to be 1 to 18 digits before it goes to the notification centre. The lists are then
 * reloaded, the screen is redrawn and the opener's bell counter is refreshed.
 */
#include "mobile/notificacao_mobile.hpp"

#include <algorithm>

#include "mobile/badge.hpp"
#include "notifications/notification_centre.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi {

TfmNotificacaoMobile::TfmNotificacaoMobile() { on("gridClick", &TfmNotificacaoMobile::gridClick); }

std::string entradaDaCelula(const std::string& celula) {
    const size_t inicio = celula.find("ID:");
    if (inicio == std::string::npos) return {};
    // The search for "</p>" starts past "ID:". For "<p>ID: 42 </p>" the text between is " 42 ",
    // which becomes "42".
    const size_t fim = celula.find("</p>", inicio + 3);
    if (fim == std::string::npos) return {};
    std::string entrada;
    for (const char c : celula.substr(inicio + 3, fim - inicio - 3))
        if (c != ' ') entrada += c;
    return entrada;
}

void TfmNotificacaoMobile::carrega(web::Context& ctx) {
    lidas_ = notifications::carregaNotificacoes(ctx.db(), ctx.valores().UsuarioLogado, true);
    pendentes_ = notifications::carregaNotificacoes(ctx.db(), ctx.valores().UsuarioLogado, false);
}

std::string TfmNotificacaoMobile::render(web::Context&) {
    const auto lista = [](const std::vector<std::string>& celulas) {
        web::TemplateData dados{web::TemplateData::type::list};
        for (const std::string& c : celulas) dados.push_back(web::TemplateData(c));
        return dados;
    };
    web::TemplateData data;
    data.set("pendentes", lista(pendentes_));
    data.set("lidas", lista(lidas_));
    data.set("idJson", web::scriptJson(id()));
    return web::renderTemplate("mobile/notificacao_mobile", data);
}

void TfmNotificacaoMobile::gridClick(web::Context& ctx, const web::Event& e) {
    const std::string entrada = entradaDaCelula(e.param("cellValue"));
    // A limit of 18 digits keeps the ID below 10^18, which fits in a signed 64-bit integer.
    if (entrada.empty() || entrada.size() > 18 ||
        !std::all_of(entrada.begin(), entrada.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        throw web::UserError("Erro ao atualizar a notificação");
    // Another user's entry stays as it is: the mark checks the owner.
    notifications::contaNotificacoesPendentes(ctx.db(), entrada, ctx.valores().UsuarioLogado);
    // The lists are read again, so the tapped entry moves according to what the database now
    // holds.
    carrega(ctx);
    ctx.refresh(*this);
    // The count drops as soon as the entry is read, not at the next tap of back or the bell.
    atualizaBadge(ctx, openerId());
}

VBI_REGISTER_SCREEN(TfmNotificacaoMobile);

}  // namespace vbi
