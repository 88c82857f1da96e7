/*
 * Edits the VALOR of the filter rows of one linked query, whose ID is read from the session values
 * when the screen is created. Every render and click re-reads the rows. atual_ holds the selected
 * row's ID and editando_ whether the value field is open; the template shows the selected row's
 * parameter and value. A value can be edited only after a row is selected and the edit button is
 * pressed, and saving always closes the edit.
 */
#include "notifications/cad_filtro_notificacao.hpp"

#include "database/error.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/templates.hpp"

namespace vbi::notifications {
namespace {

// NOTI_QUERY_FILTRO.VALOR holds this many characters.
constexpr size_t kTamanhoValor = 50;

db::ResultSet filtros(db::Database& db, long long vinculo) {
    db::Query q("SELECT * FROM NOTI_QUERY_FILTRO N WHERE N.ID_NOTI_QUERY = :ID ORDER BY N.ID");
    q.param("ID", db::SqlValue::integer(vinculo));
    return db.open(q);
}

}  // namespace

TfmCadFiltroNotificacao::TfmCadFiltroNotificacao() {
    on("linhaClick", &TfmCadFiltroNotificacao::linhaClick);
    on("btnEditarClick", &TfmCadFiltroNotificacao::btnEditarClick);
    on("btnSalvarClick", &TfmCadFiltroNotificacao::btnSalvarClick);
}

void TfmCadFiltroNotificacao::create(web::Context& ctx) {
    try {
        // A missing or non-numeric selection fails here, so the screen never opens without a link.
        vinculo_ = std::stoll(ctx.valores().IDNotiQuerySel);
    } catch (const std::exception&) {
        throw web::UserError("Nenhuma consulta vinculada selecionada!");
    }
    const db::ResultSet linhas = filtros(ctx.db(), vinculo_);
    // The first row (lowest ID) starts selected. With no rows nothing is selected, and editing can
    // never be turned on.
    if (!linhas.empty()) atual_ = linhas.front()["ID"].asInt();
}

std::string TfmCadFiltroNotificacao::render(web::Context& ctx) {
    web::TemplateData data;
    web::TemplateData linhas{web::TemplateData::type::list};
    std::string parametro, valor;
    for (const db::Row row : filtros(ctx.db(), vinculo_)) {
        const bool atual = atual_ && row["ID"].asInt() == *atual_;
        if (atual) {
            parametro = row["MACRO_PARAM"].str();
            valor = row["VALOR"].str();
        }
        web::TemplateData linha;
        linha.set("id", std::to_string(row["ID"].asInt()));
        linha.set("parametro", row["MACRO_PARAM"].str());
        linha.set("valor", row["VALOR"].str());
        linha.set("atual", atual);
        linhas.push_back(linha);
    }
    data.set("linhas", linhas);
    data.set("parametro", parametro);
    data.set("valor", valor);
    data.set("editando", editando_);
    // The edit button is offered only when a row is selected and no edit is under way.
    data.set("podeEditar", atual_.has_value() && !editando_);
    return web::renderTemplate("notifications/cad_filtro_notificacao", data);
}

void TfmCadFiltroNotificacao::linhaClick(web::Context& ctx, const web::Event& e) {
    if (editando_) return;
    for (const db::Row row : filtros(ctx.db(), vinculo_))
        if (std::to_string(row["ID"].asInt()) == e.param("id")) atual_ = row["ID"].asInt();
    ctx.refresh(*this);
}

void TfmCadFiltroNotificacao::btnEditarClick(web::Context& ctx, const web::Event&) {
    editando_ = atual_.has_value();
    ctx.refresh(*this);
}

void TfmCadFiltroNotificacao::btnSalvarClick(web::Context& ctx, const web::Event& e) {
    if (!editando_ || !atual_) return ctx.refresh(*this);
    try {
        const std::string valor = e.field("edtValor");
        // The limit is checked against the string's length in bytes.
        if (valor.size() > kTamanhoValor) throw web::UserError("O valor tem mais de " + std::to_string(kTamanhoValor) + " caracteres.");
        // Also tied to vinculo_, so only a row of this screen's link can change.
        db::Query q("UPDATE NOTI_QUERY_FILTRO SET VALOR = :VALOR WHERE ID = :ID AND ID_NOTI_QUERY = :VINCULO");
        q.text("VALOR", valor).param("ID", db::SqlValue::integer(*atual_)).param("VINCULO", db::SqlValue::integer(vinculo_));
        ctx.db().execute(q);
    } catch (const std::exception& erro) {
        ctx.browser().alert(web::AlertKind::Error, erro.what());
    }
    // Reached after a success or an alerted failure alike: the edit closes either way.
    editando_ = false;
    ctx.refresh(*this);
}

VBI_REGISTER_SCREEN(TfmCadFiltroNotificacao);

}  // namespace vbi::notifications
