/*
 * Serves the parameter grid of PARAMETROS_BI and writes each cell edit straight to the table.
 * linhas builds the rows sent to the browser and refills mostrados_, so edita only accepts IDs
 * from the most recent listing. After a rejected or failed edit, or a password change, enviaLinhas
 * pushes fresh rows through chama, which calls a function on this screen's browser object. The
 * mail keys cannot be renamed or repeated, and the password value is never sent. testaEnvio starts
 * an EnvioDeTeste that resultadoTeste polls on later events.
 */
#include "navigation/parametros.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "database/error.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::nav {
namespace {

constexpr const char* kChaveSenha = "SENHA_NOTIFICACAO_EMAIL";
// retornaParametro compares keys exactly: a renamed one silently stops the mail.
constexpr std::array<const char*, 5> kChavesEmail = {"EMAIL_NOTIFICACAO_EMAIL", "SMTP_NOTIFICACAO_EMAIL",
                                                     "PORT_NOTIFICACAO_EMAIL", "USER_NOTIFICACAO_EMAIL", kChaveSenha};

bool chaveFixa(const std::string& chave) {
    // True only for an exact, case-sensitive match with one of the five mail keys.
    return std::ranges::any_of(kChavesEmail, [&](const char* c) { return chave == c; });
}

// Reads the key as stored now, not as the grid last showed it; an ID with no row becomes a user
// error.
std::string chaveDoParametro(db::Database& db, long long id) {
    db::Query q("SELECT DESCRICAO FROM PARAMETROS_BI WHERE ID = :ID");
    q.param("ID", db::SqlValue::integer(id));
    const db::ResultSet rs = db.open(q);
    if (rs.empty()) throw web::UserError("Parâmetro não encontrado.");
    return rs.front()["DESCRICAO"].str();
}

}  // namespace

TfmParametros::TfmParametros() {
    on("edita", &TfmParametros::edita);
    on("limpaSenha", &TfmParametros::limpaSenha);
    on("testaEnvio", &TfmParametros::testaEnvio);
    on("resultadoTeste", &TfmParametros::resultadoTeste);
}

nlohmann::json TfmParametros::linhas(web::Context& ctx) {
    // Cleared first, so an ID dropped from the table since the last listing can no longer be
    // edited.
    mostrados_.clear();
    nlohmann::json lista = nlohmann::json::array();
    for (const db::Row row : ctx.db().open(db::Query("SELECT ID, DESCRICAO, VALOR FROM PARAMETROS_BI ORDER BY ID"))) {
        const long long id = row["ID"].asInt();
        const std::string chave = row["DESCRICAO"].str();
        const bool senha = chave == kChaveSenha;
        // Keyed by the same text the row sends as its ID, so edita looks up the event's id string
        // directly; for example "7" maps to 7.
        mostrados_[std::to_string(id)] = id;
        // The password's row carries only whether one is stored.
        lista.push_back({{"ID", std::to_string(id)},
                         {"DESCRICAO", chave},
                         {"VALOR", senha ? "" : row["VALOR"].str()},
                         {"fixa", chaveFixa(chave)},
                         {"senha", senha},
                         {"temSenha", senha && !row["VALOR"].str().empty()}});
    }
    return lista;
}

std::string TfmParametros::render(web::Context& ctx) {
    web::TemplateData data;
    data.set("idJson", web::scriptJson(id()));
    data.set("linhas", web::scriptJson(linhas(ctx)));
    return web::renderTemplate("navigation/parametros", data);
}

void TfmParametros::chama(web::Context& ctx, const std::string& funcao, const nlohmann::json& dados) {
    // Produces a call such as vbi.telas["x"].linhas([...]). The id and the data go through
    // scriptJson, but funcao is inserted as is, so it comes only from the literals in this file.
    ctx.browser().script(fmt::format("vbi.telas[{}].{}({});", web::scriptJson(id()), funcao, web::scriptJson(dados)));
}

void TfmParametros::enviaLinhas(web::Context& ctx) { chama(ctx, "linhas", linhas(ctx)); }

void TfmParametros::edita(web::Context& ctx, const web::Event& e) {
    const auto mostrado = mostrados_.find(e.param("id"));
    if (mostrado == mostrados_.end()) throw web::AccessDenied("parâmetro não listado: " + e.param("id"));
    const long long id = mostrado->second;
    const std::string campo = e.param("campo");
    const std::string valor = e.param("valor");
    const std::string chave = chaveDoParametro(ctx.db(), id);
    // A second row under a mail key would be just as silent as a renamed one.
    if (campo == "DESCRICAO" && (chaveFixa(chave) || chaveFixa(valor))) {
        // Resending the rows puts the grid cell back to the stored name before the error is shown.
        enviaLinhas(ctx);
        throw web::UserError("Os nomes dos parâmetros de e-mail não podem ser alterados nem repetidos.");
    }
    // Checked before campo is spliced into the UPDATE text below, so only these two column names
    // ever reach the SQL.
    if (campo != "DESCRICAO" && campo != "VALOR") throw web::UserError("Coluna não editável: " + campo + ".");
    // The password cell starts empty: leaving it so keeps the stored one
    // (clearing it is an action of its own).
    if (campo == "VALOR" && chave == kChaveSenha && valor.empty()) return enviaLinhas(ctx);
    db::Query grava("UPDATE PARAMETROS_BI SET " + campo + " = :VALOR WHERE ID = :ID");
    // An emptied cell is stored as NULL, not as empty text.
    grava.param("VALOR", valor.empty() ? db::SqlValue::null() : db::SqlValue::text(valor)).param("ID", db::SqlValue::integer(id));
    try {
        ctx.db().execute(grava);
    } catch (const db::DbError& erro) {
        enviaLinhas(ctx);  // the old value comes back
        throw web::UserError(erro.what());
    }
    // A new password also resends the rows, so the cell goes back to empty and temSenha turns
    // true.
    if (campo == "VALOR" && chave == kChaveSenha) {
        enviaLinhas(ctx);
        ctx.browser().growl(web::GrowlKind::Success, "Senha alterada.");
    }
}

void TfmParametros::limpaSenha(web::Context& ctx, const web::Event&) {
    // Matches by key, so every row under the password key is cleared.
    db::Query apaga("UPDATE PARAMETROS_BI SET VALOR = NULL WHERE DESCRICAO = :CHAVE");
    apaga.text("CHAVE", kChaveSenha);
    ctx.db().execute(apaga);
    enviaLinhas(ctx);
    ctx.browser().growl(web::GrowlKind::Success, "Senha apagada.");
}

void TfmParametros::testaEnvio(web::Context& ctx, const web::Event&) {
    db::Query email("SELECT EMAIL FROM USUARIOS WHERE SEQ_PLA_USUARIO = :USUARIO");
    email.text("USUARIO", ctx.valores().UsuarioLogado);
    const db::ResultSet rs = ctx.db().open(email);
    // A user with no row and a user with an empty address get the same message.
    const std::string destinatario = rs.empty() ? "" : rs.front()["EMAIL"].str();
    if (destinatario.empty()) throw web::UserError("O seu usuário não tem e-mail cadastrado.");
    // inicia returns false only while an earlier send is still running; a finished result that was
    // never collected is replaced.
    if (!teste_.inicia(ctx.db(), ctx.config(), destinatario)) throw web::UserError("Um e-mail de teste já está sendo enviado.");
    ctx.browser().hold(id(), "Enviando e-mail de teste para " + destinatario + "...");
    // The browser stays held with the message until resultadoTeste releases it.
    chama(ctx, "aguardaTeste", nullptr);
}

void TfmParametros::resultadoTeste(web::Context& ctx, const web::Event&) {
    // Each poll while the send runs asks the browser to wait again.
    if (teste_.emAndamento()) return chama(ctx, "aguardaTeste", nullptr);
    const std::optional<std::string> erro = teste_.resultado();
    // No send was started, or its result was already taken, so there is nothing to release.
    if (!erro) return;
    ctx.browser().release(id());
    // An empty error text means the send succeeded.
    if (erro->empty())
        ctx.browser().alert(web::AlertKind::Success, "E-mail de teste enviado para " + teste_.destinatario() + ".");
    else
        ctx.browser().alert(web::AlertKind::Error, "Falha no envio do e-mail de teste: " + *erro);
}

VBI_REGISTER_SCREEN(TfmParametros);

}  // namespace vbi::nav
