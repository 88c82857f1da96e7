/*
 * A web screen listing the registered phones of the user chosen in the session value
 * UsuarioDeviceSel, where each phone can be switched on or off and deleted. create refuses to open
 * without a selected user, and closing clears the selection. Each action re-reads this user's
 * devices and acts only on an "id" that matches one of them. Deletion takes two events:
 * excluiClick keeps the chosen id in aExcluir_ and asks the browser, and excluiResposta takes that
 * id back and deletes only on the answer "sim".
 */
#include "notifications/user_device.hpp"

#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/templates.hpp"

namespace vbi::notifications {
namespace {

db::ResultSet aparelhos(db::Database& db, const std::string& usuario) {
    db::Query q("SELECT UD.ID, UD.ATIVO, UD.IMEI, UD.PLATAFORMA, UD.TOKEN FROM USER_DEVICE UD "
                "WHERE UD.SEQ_PLA_USUARIO = :USUARIO ORDER BY UD.ID");
    q.text("USUARIO", usuario);
    return db.open(q);
}

}  // namespace

TfmUserDevice::TfmUserDevice() {
    // Browser events by these names are routed to the matching handlers.
    on("ativoClick", &TfmUserDevice::ativoClick);
    on("excluiClick", &TfmUserDevice::excluiClick);
    on("excluiResposta", &TfmUserDevice::excluiResposta);
}

void TfmUserDevice::create(web::Context& ctx) {
    usuario_ = ctx.valores().UsuarioDeviceSel;
    if (usuario_.empty()) throw web::UserError("Nenhum usuário selecionado!");
}

// Cleared so that the next opening needs a fresh selection.
void TfmUserDevice::closing(web::Context& ctx) { ctx.valores().UsuarioDeviceSel.clear(); }

std::string TfmUserDevice::render(web::Context& ctx) {
    web::TemplateData linhas{web::TemplateData::type::list};
    for (const db::Row row : aparelhos(ctx.db(), usuario_)) {
        web::TemplateData linha;
        linha.set("id", std::to_string(row["ID"].asInt()));
        linha.set("ativo", row["ATIVO"].asInt() == 1);
        linha.set("imei", row["IMEI"].str());
        linha.set("plataforma", row["PLATAFORMA"].str());
        linha.set("token", row["TOKEN"].str());
        linhas.push_back(linha);
    }
    web::TemplateData data;
    data.set("linhas", linhas);
    return web::renderTemplate("notifications/user_device", data);
}

// The browser's "id" is compared with each ID's decimal text, so "07" matches no device. The query
// runs again on every call.
std::optional<long long> TfmUserDevice::aparelho(web::Context& ctx, const web::Event& e) {
    for (const db::Row row : aparelhos(ctx.db(), usuario_))
        if (std::to_string(row["ID"].asInt()) == e.param("id")) return row["ID"].asInt();
    return std::nullopt;
}

void TfmUserDevice::ativoClick(web::Context& ctx, const web::Event& e) {
    if (const std::optional<long long> id = aparelho(ctx, e)) {
        db::Query q("UPDATE USER_DEVICE SET ATIVO = :ATIVO WHERE ID = :ID");
        // The checkbox arrives as field "ativo_<id>"; any value but "1", a missing field included,
        // saves 0.
        q.param("ATIVO", db::SqlValue::integer(e.field("ativo_" + std::to_string(*id)) == "1" ? 1 : 0))
            .param("ID", db::SqlValue::integer(*id));
        ctx.db().execute(q);
    }
    // Redrawn even when the id matched no device.
    ctx.refresh(*this);
}

void TfmUserDevice::excluiClick(web::Context& ctx, const web::Event& e) {
    aExcluir_ = aparelho(ctx, e);
    if (aExcluir_) ctx.browser().ask("Deseja Excluir o tokem?", id(), "excluiResposta");
}

void TfmUserDevice::excluiResposta(web::Context& ctx, const web::Event& e) {
    // Cleared before the answer is checked, so a repeated answer cannot delete the device a second
    // time.
    const std::optional<long long> id = std::exchange(aExcluir_, std::nullopt);
    if (e.param("resposta") == "sim" && id) {
        // The user condition is repeated in the delete, so only a row of this user can be removed.
        db::Query q("DELETE FROM USER_DEVICE WHERE ID = :ID AND SEQ_PLA_USUARIO = :USUARIO");
        q.param("ID", db::SqlValue::integer(*id)).text("USUARIO", usuario_);
        ctx.db().execute(q);
    }
    ctx.refresh(*this);
}

VBI_REGISTER_SCREEN(TfmUserDevice);

}  // namespace vbi::notifications
