/*
 * Edits one catalogue query: its SQL text, and the CONSULTACAMPO rows that give each column a
 * label, a type and an order. create fixes the query's ID and name from the session values and
 * reads the stored SQL. render sends the fields and the allowed types to the grid, and each later
 * change sends the fresh field list back through chama. Cell edits gather in pendente_ and are
 * written only when another row is edited, a row is moved, fields are loaded, Salvar is clicked or
 * the window closes. A delete drops the pending edit of any row it removes, and closing clears the
 * session values the catalogue set.
 */
#include "designers/cria_consultas.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "database/error.hpp"
#include "designers/event_ids.hpp"
#include "designers/query_fields.hpp"
#include "designers/query_test_run.hpp"
#include "designers/renumber_order.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::designers {
namespace {

// Row cap for the result grid of "Executar".
constexpr int kLinhasResultado = 25;

nlohmann::json linhasDosCampos(const db::ResultSet& campos) {
    nlohmann::json linhas = nlohmann::json::array();
    // ID and ID_ORDENACAO go to the grid as numbers and the other columns as text.
    for (const db::Row row : campos)
        linhas.push_back({{"ID", row["ID"].asInt()},
                          {"CAMPO", row["CAMPO"].str()},
                          {"DESC_CAMPO", row["DESC_CAMPO"].str()},
                          {"TIPO_CAMPO", row["TIPO_CAMPO"].str()},
                          {"ID_ORDENACAO", row["ID_ORDENACAO"].asInt()}});
    return linhas;
}

}  // namespace

TfmCriaConsultas::TfmCriaConsultas() {
    on("btnSalvarClick", &TfmCriaConsultas::btnSalvarClick);
    on("btnExecutarSqlClick", &TfmCriaConsultas::btnExecutarSqlClick);
    on("btnCarregaCamposClick", &TfmCriaConsultas::btnCarregaCamposClick);
    on("btnExcluiCamposClick", &TfmCriaConsultas::btnExcluiCamposClick);
    on("excluiCamposResposta", &TfmCriaConsultas::excluiCamposResposta);
    on("excluirCampo", &TfmCriaConsultas::excluirCampo);
    on("excluirCampoResposta", &TfmCriaConsultas::excluirCampoResposta);
    on("campoEditado", &TfmCriaConsultas::campoEditado);
    on("campoMovido", &TfmCriaConsultas::campoMovido);
}

void TfmCriaConsultas::create(web::Context& ctx) {
    // Read only here, so a later click in the catalogue does not change what this window edits.
    idConsulta_ = ctx.valores().IDConsultaSel;
    descricao_ = ctx.valores().DescConsultaSel;
    // Stops create with a user message when no query was handed over.
    if (idConsulta_.empty()) throw web::UserError("Nenhuma consulta selecionada!");
    db::Query consulta("SELECT ID, DESCRICAO, QUERY, ID_CATEGORIA, FILTRO FROM CADCONSULTA WHERE ID = :ID");
    consulta.text("ID", idConsulta_);
    const db::ResultSet linha = ctx.db().open(consulta);
    // A query deleted since it was chosen has nothing to edit.
    if (linha.empty()) throw web::UserError("Nenhuma consulta selecionada!");
    sql_ = linha.front()["QUERY"].str();
}

std::string TfmCriaConsultas::render(web::Context& ctx) {
    web::TemplateData data;
    data.set("id", id());
    data.set("idJson", web::scriptJson(id()));
    data.set("descricao", descricao_);
    data.set("sql", sql_);
    data.set("config", web::scriptJson({{"campos", linhasDosCampos(camposDaConsulta(ctx.db(), idConsulta_))},
                                        {"tipos", kTiposCampo}}));
    return web::renderTemplate("designers/cria_consultas", data);
}

void TfmCriaConsultas::closing(web::Context& ctx) {
    // A label or type the grid shows as typed is not lost with the window.
    try {
        // A UserError from the pending write has already resent the stored rows. It is caught so
        // that the session values below are still cleared.
        gravaCampoPendente(ctx, ctx.db());
    } catch (const web::UserError&) {
        // the row keeps its stored values
    }
    ctx.valores().IDConsultaSel.clear();
    ctx.valores().DescConsultaSel.clear();
}

void TfmCriaConsultas::chama(web::Context& ctx, const std::string& funcao, const nlohmann::json& dados) {
    // Calls the named function on this screen's object in the page's vbi.telas table. The screen
    // ID and the data are passed as JSON literals.
    ctx.browser().script(fmt::format("vbi.telas[{}].{}({});", web::scriptJson(id()), funcao, web::scriptJson(dados)));
}

void TfmCriaConsultas::enviaCampos(web::Context& ctx) {
    chama(ctx, "campos", linhasDosCampos(camposDaConsulta(ctx.db(), idConsulta_)));
}

void TfmCriaConsultas::btnExecutarSqlClick(web::Context& ctx, const web::Event& e) {
    // Empties the result grid first, so that a failing run does not leave the previous results
    // next to the error.
    chama(ctx, "resultado", {{"colunas", nlohmann::json::array()}, {"linhas", nlohmann::json::array()}});
    try {
        // Runs the text currently in the editor's SQL field, which may not be saved yet.
        const db::ResultSet linhas = testaSql(ctx, e.field("SQL"), kLinhasResultado);
        nlohmann::json colunas = nlohmann::json::array();
        for (const db::Column& c : linhas.columns()) colunas.push_back({{"title", c.name}});
        nlohmann::json dados = nlohmann::json::array();
        for (const db::Row row : linhas) {
            nlohmann::json valores = nlohmann::json::array();
            // Each cell is sent as text and read by column position, so duplicate column names do
            // not collide.
            for (size_t c = 0; c < linhas.columns().size(); ++c) valores.push_back(row[static_cast<int>(c)].str());
            dados.push_back(std::move(valores));
        }
        chama(ctx, "resultado", {{"colunas", colunas}, {"linhas", dados}});
        ctx.browser().growl(web::GrowlKind::Success, "Comando executado!");
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao executar comando!" + std::string(erro.what()));
    }
}

void TfmCriaConsultas::btnCarregaCamposClick(web::Context& ctx, const web::Event& e) {
    // Writes the pending edit first. If that write fails, the UserError stops the load before the
    // SQL is probed.
    gravaCampoPendente(ctx, ctx.db());
    std::vector<std::string> colunas;
    try {
        // Only the columns are needed: the database is asked for no rows.
        const db::ResultSet sonda = testaSql(ctx, e.field("SQL"), 0);
        for (const db::Column& c : sonda.columns()) colunas.push_back(c.name);
    } catch (const db::DbError& erro) {
        // After an error, colunas stays empty, adicionaCampos receives no names, and the field
        // list is still sent again.
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao carregar campos, verifique a consulta" + std::string(erro.what()));
    }
    adicionaCampos(ctx.db(), idConsulta_, colunas);
    enviaCampos(ctx);
}

void TfmCriaConsultas::btnExcluiCamposClick(web::Context& ctx, const web::Event&) {
    ctx.browser().ask("Excluir todos os registro?", id(), "excluiCamposResposta");
}

void TfmCriaConsultas::excluiCamposResposta(web::Context& ctx, const web::Event& e) {
    // Any answer other than "sim" leaves the fields untouched.
    if (e.param("resposta") != "sim") return;
    // Dropped because every row it could refer to is about to be deleted.
    pendente_.reset();
    try {
        db::Query apaga("DELETE FROM CONSULTACAMPO WHERE ID_CONSULTA = :ID");
        apaga.text("ID", idConsulta_);
        ctx.db().execute(apaga);
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro: " + std::string(erro.what()));
    }
    enviaCampos(ctx);
}

void TfmCriaConsultas::excluirCampo(web::Context& ctx, const web::Event& e) {
    // The ID is kept between the question and its answer, because the answer event carries no
    // field ID.
    campoAExcluir_ = idDoEvento(e.param("id"));
    ctx.browser().ask("Deseja Excluir o campo?", id(), "excluirCampoResposta", "Yes", "No");
}

void TfmCriaConsultas::excluirCampoResposta(web::Context& ctx, const web::Event& e) {
    // The ID is cleared whatever the answer, so it can never be deleted by some later answer.
    const std::optional<long long> campo = std::exchange(campoAExcluir_, std::nullopt);
    if (e.param("resposta") == "sim" && campo) {
        if (pendente_ && pendente_->id == *campo) pendente_.reset();
        // ID_CONSULTA limits the delete to a field of this query, even if the browser sends an ID
        // from another query.
        db::Query apaga("DELETE FROM CONSULTACAMPO WHERE ID = :ID AND ID_CONSULTA = :ID_CONSULTA");
        apaga.param("ID", db::SqlValue::integer(*campo)).text("ID_CONSULTA", idConsulta_);
        ctx.db().execute(apaga);
    }
    enviaCampos(ctx);
}

void TfmCriaConsultas::campoEditado(web::Context& ctx, const web::Event& e) {
    const long long campo = idDoEvento(e.param("id"));
    const std::string coluna = e.param("campo");
    const std::string valor = e.param("valor");
    // The column name is later pasted into the UPDATE text, so only these two names are accepted.
    if (coluna != "DESC_CAMPO" && coluna != "TIPO_CAMPO") throw web::UserError("Coluna não editável: " + coluna + ".");
    // An empty type is allowed; any other value must be one of kTiposCampo.
    if (coluna == "TIPO_CAMPO" && !valor.empty() && std::ranges::find(kTiposCampo, valor) == kTiposCampo.end())
        throw web::UserError("Tipo inválido: " + valor + ".");
    // Editing a different row writes the previous one first. For example, after row 5's label and
    // then row 8's type are edited, row 5 is updated before row 8 starts collecting.
    if (pendente_ && pendente_->id != campo) gravaCampoPendente(ctx, ctx.db());
    if (!pendente_) pendente_ = CampoPendente{campo, {}};
    // A second edit of the same cell replaces the first value, and each edit adds a key, so the
    // map is never empty once it exists.
    pendente_->valores[coluna] = valor;
}

void TfmCriaConsultas::campoMovido(web::Context& ctx, const web::Event& e) {
    const long long movido = idDoEvento(e.param("id"));
    // A negative position is clamped to 0 before it is narrowed to int.
    const int posicao = static_cast<int>(std::max(0LL, idDoEvento(e.param("posicao"))));
    ctx.db().transaction([&](db::Executor& tx) {
        // The pending write goes through tx, the same executor that renumbers the order, so both
        // run inside the one transaction call.
        gravaCampoPendente(ctx, tx);
        renumeraOrdenacao(tx, {"CONSULTACAMPO", "ID_CONSULTA", idConsulta_}, movido, posicao);
    });
    enviaCampos(ctx);
}

void TfmCriaConsultas::gravaCampoPendente(web::Context& ctx, db::Executor& onde) {
    if (!pendente_) return;
    // Moved out and reset before the write, so a failed write is not retried later; the grid then
    // gets the stored values back.
    const CampoPendente campo = std::move(*pendente_);
    pendente_.reset();
    std::string atribuicoes;
    // Keys come out in map order. For example, {DESC_CAMPO, TIPO_CAMPO} gives "DESC_CAMPO =
    // :DESC_CAMPO, TIPO_CAMPO = :TIPO_CAMPO".
    for (const auto& [coluna, valor] : campo.valores) atribuicoes += (atribuicoes.empty() ? "" : ", ") + coluna + " = :" + coluna;
    db::Query grava("UPDATE CONSULTACAMPO SET " + atribuicoes + " WHERE ID = :ID AND ID_CONSULTA = :ID_CONSULTA");
    for (const auto& [coluna, valor] : campo.valores) grava.text(coluna, valor);
    grava.param("ID", db::SqlValue::integer(campo.id)).text("ID_CONSULTA", idConsulta_);
    try {
        onde.execute(grava);
    } catch (const db::DbError& erro) {
        enviaCampos(ctx);  // the row shows its stored values again
        throw web::UserError(fmt::format("Erro ao salvar campos: '{}'", erro.what()));
    }
}

void TfmCriaConsultas::btnSalvarClick(web::Context& ctx, const web::Event& e) {
    db::Query consulta("UPDATE CADCONSULTA SET QUERY = :QUERY WHERE ID = :ID");
    // Saves the SQL from the form field, that is, the text currently in the editor.
    consulta.text("QUERY", e.field("SQL")).text("ID", idConsulta_);
    try {
        ctx.db().execute(consulta);
    } catch (const db::DbError& erro) {
        // When the SQL update fails, the pending field edit stays pending and is not written here.
        throw web::UserError(fmt::format("Erro ao salvar campos: '{}'", erro.what()));
    }
    // Written after the SQL, so the success alert shows only when both writes went through.
    gravaCampoPendente(ctx, ctx.db());
    ctx.browser().alert(web::AlertKind::Success, "Registro salvo!");
}

VBI_REGISTER_SCREEN(TfmCriaConsultas);

}  // namespace vbi::designers
