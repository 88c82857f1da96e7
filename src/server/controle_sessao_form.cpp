/*
 * Backs the session-control screen: create reads the open SESSION_CONTROL rows and each typed user
 * name's days since its last session into two lists in memory, and render turns those lists into
 * the template's data. The buttons work on those lists. Clearing ends every other session through
 * the application's registry and reads the open rows again. Deleting asks for confirmation and
 * keeps the chosen row in idExcluir_ until the answer comes back as a separate event. closing
 * empties both lists.
 */
#include "server/controle_sessao_form.hpp"

#include <algorithm>
#include <fmt/chrono.h>

#include "web/context.hpp"
#include "web/templates.hpp"

namespace vbi {
namespace {

// NVL makes a NULL ACTIVE count as 0, so only rows whose ACTIVE is exactly 1 are listed.
constexpr const char* kSessoesAtivas = "SELECT * FROM SESSION_CONTROL WHERE NVL(ACTIVE,0) = 1";

// For each user name as typed at login, the days since its last registered session.
constexpr const char* kLogAcesso =
    "SELECT \n"
    "  NOME_USUARIO,\n"
    " 'Ultimo acesso a: ' || TO_CHAR( CAST(SYSDATE AS DATE) - CAST(MAX(LAST_TIME) AS DATE) )   ||  ' dias.'  AS ULTIMO_ACESSO\n"
    "FROM SESSION_CONTROL SC\n"
    "GROUP BY SC.NOME_USUARIO";

// A NULL column gives an empty string instead of a date, so the screen shows a blank cell.
std::string dataHora(const db::Field& field) {
    const std::optional<db::DateTime> value = field.asDateTime();
    return value ? fmt::format("{:%d/%m/%Y %H:%M:%S}", *value) : std::string();
}

}  // namespace

// Each event name the page sends is bound to its handler; "excluirSessaoResposta" is the event
// that the confirmation dialog opened in btnExcluirSessaoClick sends back.
TfmControleSessao::TfmControleSessao() {
    on("btnLimparSessoesClick", &TfmControleSessao::btnLimparSessoesClick);
    on("btnAtualizarClick", &TfmControleSessao::btnAtualizarClick);
    on("btnExcluirSessaoClick", &TfmControleSessao::btnExcluirSessaoClick);
    on("excluirSessaoResposta", &TfmControleSessao::excluirSessaoResposta);
}

// Both lists are read only here; later refreshes redraw them from memory unless a handler reads
// them again.
void TfmControleSessao::create(web::Context& ctx) {
    leSessoesAtivas(ctx);
    leLogAcesso(ctx);
}

void TfmControleSessao::closing(web::Context&) {
    sessoesAtivas_.clear();
    logAcesso_.clear();
}

// Cleared first so that reading again replaces the list instead of appending duplicate rows.
void TfmControleSessao::leSessoesAtivas(web::Context& ctx) {
    sessoesAtivas_.clear();
    for (const db::Row row : ctx.db().open(kSessoesAtivas)) {
        sessoesAtivas_.push_back({row["ID"].asInt(), row["SEQ_PLA_USUARIO"].str(), row["NOME_USUARIO"].str(),
                                  row["SESSION_ID"].str(), row["IP"].str(), dataHora(row["LAST_TIME"]),
                                  row["USER_AGENT"].str(), row["USER_DATA"].str()});
    }
}

void TfmControleSessao::leLogAcesso(web::Context& ctx) {
    logAcesso_.clear();
    for (const db::Row row : ctx.db().open(kLogAcesso))
        logAcesso_.push_back({row["NOME_USUARIO"].str(), row["ULTIMO_ACESSO"].str()});
}

// The id becomes text through to_string, which is the same text btnExcluirSessaoClick compares
// with the event's "id" parameter.
std::string TfmControleSessao::render(web::Context&) {
    web::TemplateData ativas{web::TemplateData::type::list};
    for (const SessaoAtiva& s : sessoesAtivas_) {
        web::TemplateData linha;
        linha.set("id", std::to_string(s.id));
        linha.set("seqPlaUsuario", s.seqPlaUsuario);
        linha.set("nomeUsuario", s.nomeUsuario);
        linha.set("sessionId", s.sessionId);
        linha.set("ip", s.ip);
        linha.set("lastTime", s.lastTime);
        linha.set("userAgent", s.userAgent);
        linha.set("userData", s.userData);
        ativas.push_back(linha);
    }
    web::TemplateData log{web::TemplateData::type::list};
    for (const UltimoAcesso& u : logAcesso_) {
        web::TemplateData linha;
        linha.set("nomeUsuario", u.nomeUsuario);
        linha.set("ultimoAcesso", u.ultimoAcesso);
        log.push_back(linha);
    }
    web::TemplateData data;
    data.set("ativas", ativas);
    data.set("log", log);
    return web::renderTemplate("server/controle_sessao_form", data);
}

// Ends every session but the caller's own, then reads the open rows again so the ended ones drop
// out; registry() throws a UserError when this server has no registry.
void TfmControleSessao::btnLimparSessoesClick(web::Context& ctx, const web::Event&) {
    ctx.application().registry().encerraOutrasSessoes(ctx.valores().SessaoID);
    leSessoesAtivas(ctx);
    ctx.refresh(*this);
}

// Redraws what was read; the lists are not read again.
void TfmControleSessao::btnAtualizarClick(web::Context& ctx, const web::Event&) { ctx.refresh(*this); }

// The "id" parameter is matched as text against the list on screen; an id that is not listed
// leaves idExcluir_ at 0, so the later answer does nothing.
void TfmControleSessao::btnExcluirSessaoClick(web::Context& ctx, const web::Event& event) {
    const std::string id = event.param("id");
    idExcluir_ = 0;
    for (const SessaoAtiva& s : sessoesAtivas_)
        if (std::to_string(s.id) == id) idExcluir_ = s.id;
    ctx.refresh(*this);
    ctx.browser().ask(kPerguntaExcluir, this->id(), "excluirSessaoResposta", "Yes", "No");
}

void TfmControleSessao::excluirSessaoResposta(web::Context& ctx, const web::Event& event) {
    const long long id = idExcluir_;
    // Reset before the answer is checked, so a repeated answer to the same question cannot delete
    // again.
    idExcluir_ = 0;
    // Only the answer "sim" with a remembered row goes on; any other answer is a no.
    if (event.param("resposta") != "sim" || id == 0) return;
    // Only a row of the list on screen; another row of the same ID is not touched.
    const auto linha = std::find_if(sessoesAtivas_.begin(), sessoesAtivas_.end(), [&](const SessaoAtiva& s) { return s.id == id; });
    if (linha == sessoesAtivas_.end()) return;
    // The row is removed from the list on screen instead of reading the list again, so the other
    // rows stay as they were read.
    ctx.application().registry().excluiRegistroSessao(id);
    sessoesAtivas_.erase(linha);
    ctx.refresh(*this);
}

VBI_REGISTER_SCREEN(TfmControleSessao);

}  // namespace vbi
