/*
 * Runs the query catalogue. The list joins each query to its category name and filters on both,
 * the form saves name, category and filter flag, and a row action runs that row's SQL as a test
 * capped at kLinhasTeste rows. The clicked row is kept in idSelecionada_; estadoExtra sends its
 * SQL text as the preview, and the edit button hands it to the editor window through the session
 * values. A delete is refused while an indicator uses the query; otherwise its field rows are
 * removed along with it.
 */
#include "designers/cadastrar_consultas.hpp"

#include "database/error.hpp"
#include "designers/query_test_run.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::designers {
namespace {

constexpr const char* kSqlLista =
    "SELECT CC.ID, CC.DESCRICAO, CC.QUERY, CC.ID_CATEGORIA, CA.DESCRICAO AS DESC_CATEGORIA, CC.FILTRO\n"
    "FROM CADCONSULTA CC, CADCATEGORIA CA\n"
    "WHERE CC.ID_CATEGORIA = CA.ID AND\n"
    "UPPER(CC.DESCRICAO) LIKE UPPER(:DESCRICAO) AND\n"
    "UPPER(CA.DESCRICAO) LIKE UPPER(:DESC_CATEGORIA) ";
// Row cap passed to testaSql for the test run from the list.
constexpr int kLinhasTeste = 25;

bool usadaPorIndicador(db::Executor& db, long long id) {
    db::Query q("SELECT * FROM CADINDICADOR DI WHERE DI.ID_CONSULTA = :ID");
    q.param("ID", db::SqlValue::integer(id));
    return !db.open(q).empty();
}

void apagaCampos(db::Executor& db, long long id) {
    db::Query apaga("DELETE FROM CONSULTACAMPO CC WHERE CC.ID_CONSULTA = :ID");
    apaga.param("ID", db::SqlValue::integer(id));
    db.execute(apaga);
}

}  // namespace

TfmCadastrarConsultas::TfmCadastrarConsultas()
    : CatalogScreen({.heading = "Cadastro de consultas",
                     .listTitle = "Consultas Cadastradas",
                     .columns = {{"ID", "ID", false, 90}, {"DESCRICAO", "Descrição", true}, {"DESC_CATEGORIA", "Categoria", true}},
                     .actions = {{"testaConsulta", "bi-play-fill", "Testa a consulta", "Executando SQL...", ""}},
                     .filterCleared = "%"}) {
    on("testaConsulta", &TfmCadastrarConsultas::testaConsulta);
    on("btnAlterarConsultaClick", &TfmCadastrarConsultas::btnAlterarConsultaClick);
}

std::unique_ptr<QueryTela> TfmCadastrarConsultas::criaQuery(db::Database& db) {
    auto query =
        std::make_unique<QueryTela>(db, "CADCONSULTA", std::vector<std::string>{"DESCRICAO", "ID_CATEGORIA", "FILTRO"}, kSqlLista);
    // Both patterns start as "%", so the whole catalogue is listed on opening.
    query->lista().text("DESCRICAO", "%").text("DESC_CATEGORIA", "%");
    return query;
}

std::string TfmCadastrarConsultas::renderCampos(web::Context&) {
    return web::renderTemplate("designers/cadastrar_consultas", web::TemplateData());
}

std::string TfmCadastrarConsultas::renderAnexo(web::Context&) {
    web::TemplateData data;
    data.set("idJson", web::scriptJson(id()));
    return web::renderTemplate("designers/cadastrar_consultas_sql", data);
}

nlohmann::json TfmCadastrarConsultas::estadoExtra(web::Context& ctx) {
    // Category options for the form's drop-down, as value/text pairs of ID and name.
    nlohmann::json categorias = nlohmann::json::array();
    for (const db::Row row : ctx.db().open("SELECT ID, DESCRICAO FROM CADCATEGORIA"))
        categorias.push_back({{"value", row["ID"].str()}, {"text", row["DESCRICAO"].str()}});
    std::string sql;
    // The preview SQL is looked up among the rows already loaded. If the chosen query has been
    // filtered out of the list, or its SQL is empty, the placeholder text is sent instead.
    for (const db::Row row : query().linhas())
        if (!idSelecionada_.empty() && row["ID"].str() == idSelecionada_) sql = row["QUERY"].str();
    return {{"categorias", std::move(categorias)},
            {"sql", sql.empty() ? "Preview da consulta" : sql},
            {"alterar", !idSelecionada_.empty()}};
}

void TfmCadastrarConsultas::linhaSelecionada(web::Context& ctx) {
    idSelecionada_ = query().valor("ID");
    descSelecionada_ = query().valor("DESCRICAO");
    ctx.valores().IDConsultaSel = idSelecionada_;
    ctx.valores().DescConsultaSel = descSelecionada_;
}

void TfmCadastrarConsultas::salva(web::Context& ctx) {
    web::BrowserAlert a = alerta(ctx);
    salvarRegistro(query(), a, DetalheErro::Anexado);
}

void TfmCadastrarConsultas::excluiConfirmado(web::Context& ctx) {
    // The row deleted is the current one, whatever row was clicked last: after
    // "Novo" and "Salvar" the current row is the one just saved.
    const std::optional<long long> id = query().idAtual();
    // With no current row, idAtual is empty and the usage check is skipped; excluirConfirmado then
    // acts on its own.
    if (id && usadaPorIndicador(ctx.db(), *id)) {
        ctx.browser().alert(web::AlertKind::Error, "Consulta vinculada a um indicador não pode ser excluída");
        return;
    }
    web::BrowserAlert a = alerta(ctx);
    // Only the field rows are listed as linked deletes here; the usage check was done above with
    // its own message.
    excluirConfirmado(query(), a, {{apagaCampos, "Erro ao excluir campo da consulta"}});
}

void TfmCadastrarConsultas::testaConsulta(web::Context& ctx, const web::Event& e) {
    std::string sql;
    // The row comes from the action's "id" parameter, not from the clicked row. An ID that is not
    // among the loaded rows leaves sql empty, and that empty text is what testaSql receives.
    for (const db::Row row : query().linhas())
        if (row["ID"].str() == e.param("id")) sql = row["QUERY"].str();
    try {
        testaSql(ctx, sql, kLinhasTeste);
        // Database errors are caught and shown as a growl, so a failing test does not end the
        // event with an exception.
        ctx.browser().growl(web::GrowlKind::Success, "Comando executado!");
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao executar comando!" + std::string(erro.what()));
    }
}

void TfmCadastrarConsultas::btnAlterarConsultaClick(web::Context& ctx, const web::Event&) {
    if (idSelecionada_.empty()) {
        ctx.browser().alert(web::AlertKind::Info, "Nenhuma consulta selecionada!");
        return;
    }
    // Refreshed from this screen's copy, because the editor's create reads these values.
    ctx.valores().IDConsultaSel = idSelecionada_;
    ctx.valores().DescConsultaSel = descSelecionada_;
    ctx.openWindow("fmCriaConsultas", *this, "Criação de consultas", {.width = 0, .height = 0, .maximised = true});
}

VBI_REGISTER_SCREEN(TfmCadastrarConsultas);

}  // namespace vbi::designers
