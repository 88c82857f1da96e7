/*
 * Shows one notification's log rows a page at a time, with keyset paging. create takes the
 * notification from the session. render fetches the page after the last key in inicios_ and notes
 * where the next page would start. proxima and anterior push or pop a key before redrawing.
 */
#include "notifications/log_notificacao.hpp"

#include "common/brazilian_format.hpp"
#include "web/context.hpp"
#include "web/errors.hpp"
#include "web/templates.hpp"

namespace vbi::notifications {
namespace {

// A row without a date sorts after every dated one.
constexpr const char* kSqlPagina =
    "SELECT ID, ID_NOTIFICACAO, TIPO_NOTIFICACAO, DATA_EXECUCAO, PROXIMA_EXECUCAO, STATUS, "
    "COALESCE(DATA_EXECUCAO, TIMESTAMP '0001-01-01 00:00:00') AS ORDEM "
    "FROM NOTIFICACAO_LOG WHERE ID_NOTIFICACAO = :ID &APOS "
    "ORDER BY ORDEM DESC, ID DESC LIMIT :LINHAS";
// Keeps rows that sort after the key: with a key of date D and ID 120, rows dated before D, or
// dated D with an ID below 120.
constexpr const char* kApos =
    "AND (COALESCE(DATA_EXECUCAO, TIMESTAMP '0001-01-01 00:00:00') < :DATA "
    "OR (COALESCE(DATA_EXECUCAO, TIMESTAMP '0001-01-01 00:00:00') = :DATA AND ID < :ULTIMO))";

std::string dataOuVazio(const db::Field& campo) { return campo.isNull() ? "" : textoCampo(campo); }

}  // namespace

TfmLogNotificacao::TfmLogNotificacao() {
    on("proxima", &TfmLogNotificacao::proxima);
    on("anterior", &TfmLogNotificacao::anterior);
}

void TfmLogNotificacao::create(web::Context& ctx) {
    try {
        // A selection that is not a number ends creation with a user error.
        notificacao_ = std::stoll(ctx.valores().IDNotificacaoSel);
    } catch (const std::exception&) {
        throw web::UserError("Nenhuma notificação selecionada!");
    }
}

void TfmLogNotificacao::closing(web::Context& ctx) { ctx.valores().IDNotificacaoSel.clear(); }

std::string TfmLogNotificacao::render(web::Context& ctx) {
    db::Query q(kSqlPagina);
    q.macro("APOS", inicios_.empty() ? "" : kApos);
    // One row more than a page: the 26th is never shown and only tells that another page follows.
    q.param("ID", db::SqlValue::integer(notificacao_)).param("LINHAS", db::SqlValue::integer(kLinhasPagina + 1));
    if (!inicios_.empty()) q.param("DATA", db::SqlValue::date(inicios_.back().data)).param("ULTIMO", db::SqlValue::integer(inicios_.back().id));
    const db::ResultSet rs = ctx.db().open(q);

    web::TemplateData linhas{web::TemplateData::type::list};
    fimDaPagina_.reset();
    for (int r = 0; r < rs.size() && r < kLinhasPagina; ++r) {
        const db::Row row = rs.row(r);
        web::TemplateData linha;
        linha.set("id", row["ID_NOTIFICACAO"].str());
        linha.set("tipo", row["TIPO_NOTIFICACAO"].str());
        linha.set("envio", dataOuVazio(row["DATA_EXECUCAO"]));
        linha.set("proximo", dataOuVazio(row["PROXIMA_EXECUCAO"]));
        linha.set("status", row["STATUS"].str());
        linha.set("erro", row["STATUS"].str() == "ERRO");
        linhas.push_back(linha);
        // Overwritten on each row, so it ends as the 25th row's key; it stays empty on the last
        // page.
        if (rs.size() > kLinhasPagina) fimDaPagina_ = Chave{*row["ORDEM"].asDateTime(), row["ID"].asInt()};
    }
    web::TemplateData data;
    data.set("linhas", linhas);
    data.set("vazia", rs.size() == 0);
    // The page number is the count of keys pushed so far, plus one.
    data.set("pagina", std::to_string(inicios_.size() + 1));
    data.set("temAnterior", !inicios_.empty());
    data.set("temProxima", fimDaPagina_.has_value());
    return web::renderTemplate("notifications/log_notificacao", data);
}

void TfmLogNotificacao::proxima(web::Context& ctx, const web::Event&) {
    if (fimDaPagina_) inicios_.push_back(*fimDaPagina_);
    ctx.refresh(*this);
}

void TfmLogNotificacao::anterior(web::Context& ctx, const web::Event&) {
    // On the first page there is nothing to pop, and the page redraws as it was.
    if (!inicios_.empty()) inicios_.pop_back();
    ctx.refresh(*this);
}

VBI_REGISTER_SCREEN(TfmLogNotificacao);

}  // namespace vbi::notifications
