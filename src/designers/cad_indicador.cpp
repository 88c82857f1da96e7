/*
 * Runs the indicator catalogue. The list joins indicators to category names and filters by name,
 * category and type. The form saves name, category and query, and a save is accepted only when
 * both are among the drop-down options. The last clicked row is kept in idSelecionado_ and
 * mirrored into the session values, and the editor button hands it on through them. A delete is
 * refused while a dashboard places the indicator; otherwise the range parameters of its items and
 * then the items go with it.
 */
#include "designers/cad_indicador.hpp"

#include "database/error.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::designers {
namespace {

constexpr const char* kSqlLista =
    "SELECT CA.ID, CA.DESCRICAO, CA.ID_CONSULTA, CA.ID_CATEGORIA, CT.DESCRICAO AS DESC_CATEGORIA, CA.TP_INDICADOR\n"
    "FROM CADINDICADOR CA, CADCATEGORIA CT\n"
    "WHERE CA.ID_CATEGORIA = CT.ID AND\n"
    "UPPER(CA.DESCRICAO) LIKE UPPER (:DESCRICAO) AND\n"
    "UPPER(CT.DESCRICAO) LIKE UPPER (:DESC_CATEGORIA) AND\n"
    "NVL(UPPER(CA.TP_INDICADOR),'%') LIKE UPPER(:TP_INDICADOR)";

// DASHINDICADOR lost its foreign key to the indicators (it also places filter
// components), so this check stands in for it and fails as the key would.
void recusaSeVinculado(db::Executor& db, long long id) {
    db::Query q("SELECT * FROM DASHINDICADOR DI WHERE DI.ID_INDICADOR = :ID");
    q.param("ID", db::SqlValue::integer(id));
    // Throws with SQLSTATE 23503, the standard foreign-key-violation code, so the delete fails
    // like any refused delete and the message paired with this check below is used.
    if (!db.open(q).empty()) throw db::DbError("indicador vinculado a uma dashboard", "23503");
}

void apagaFaixas(db::Executor& db, long long id) {
    // Finds the ranges through CADINDICADOR_ITENS, so it has to run while the items still exist,
    // that is, before apagaItens.
    db::Query q(
        "DELETE FROM IND_ITENS_PARAM DI WHERE DI.ID_IND_ITENS IN "
        "(SELECT IT.ID FROM CADINDICADOR_ITENS IT WHERE IT.ID_INDICADOR = :ID)");
    q.param("ID", db::SqlValue::integer(id));
    db.execute(q);
}

void apagaItens(db::Executor& db, long long id) {
    db::Query q("DELETE FROM CADINDICADOR_ITENS DI WHERE DI.ID_INDICADOR = :ID");
    q.param("ID", db::SqlValue::integer(id));
    db.execute(q);
}

// Maps each row's ID and DESCRICAO to a value/text pair for a drop-down; both categorias and
// consultas use it.
nlohmann::json opcoes(db::Executor& db, const db::Query& q) {
    nlohmann::json out = nlohmann::json::array();
    for (const db::Row row : db.open(q)) out.push_back({{"value", row["ID"].str()}, {"text", row["DESCRICAO"].str()}});
    return out;
}

nlohmann::json categorias(db::Executor& db) { return opcoes(db, db::Query("SELECT ID, DESCRICAO FROM CADCATEGORIA")); }

// The catalogue queries an indicator may show: not the filter lists.
nlohmann::json consultas(db::Executor& db) {
    // NVL counts a null FILTRO as 0, so only queries flagged FILTRO = 1 are left out. The "%%"
    // pattern admits every name.
    db::Query q("SELECT * FROM CADCONSULTA\nWHERE \nNVL(FILTRO,0) <> 1  AND \nUPPER(DESCRICAO) LIKE :DESCRICAO");
    q.text("DESCRICAO", "%%");
    return opcoes(db, q);
}

bool oferecida(const nlohmann::json& lista, const std::string& valor) {
    for (const nlohmann::json& opcao : lista)
        if (opcao["value"] == valor) return true;
    return false;
}

}  // namespace

TfmCadIndicador::TfmCadIndicador()
    : CatalogScreen({.heading = "Cadastro de indicadores",
                     .listTitle = "Indicadores cadastrados",
                     .columns = {{"ID", "ID", false, 90},
                                 {"DESCRICAO", "Descrição", true},
                                 {"TP_INDICADOR", "Tipo Indicador", true},
                                 {"DESC_CATEGORIA", "Categoria", true}},
                     .actions = {},
                     .filterCleared = "%"}) {
    on("btnIndicadoresClick", &TfmCadIndicador::btnIndicadoresClick);
}

std::unique_ptr<QueryTela> TfmCadIndicador::criaQuery(db::Database& db) {
    auto query = std::make_unique<QueryTela>(db, "CADINDICADOR", std::vector<std::string>{"DESCRICAO", "ID_CATEGORIA", "ID_CONSULTA"},
                                             kSqlLista);
    // A single "%" here and "%%" in the other screens: LIKE reads both as any text.
    query->lista().text("DESCRICAO", "%").text("DESC_CATEGORIA", "%").text("TP_INDICADOR", "%");
    return query;
}

std::string TfmCadIndicador::renderCampos(web::Context&) { return web::renderTemplate("designers/cad_indicador", web::TemplateData()); }

std::string TfmCadIndicador::renderAnexo(web::Context&) {
    web::TemplateData data;
    data.set("idJson", web::scriptJson(id()));
    return web::renderTemplate("designers/cad_indicador_listas", data);
}

nlohmann::json TfmCadIndicador::estadoExtra(web::Context& ctx) {
    return {{"categorias", categorias(ctx.db())},
            {"consultas", consultas(ctx.db())},
            {"alterar", !idSelecionado_.empty() && !descSelecionado_.empty()}};
}

void TfmCadIndicador::linhaSelecionada(web::Context& ctx) {
    idSelecionado_ = query().valor("ID");
    descSelecionado_ = query().valor("DESCRICAO");
    ctx.valores().IDIndicadorSel = idSelecionado_;
    ctx.valores().DescIndicadorSel = descSelecionado_;
}

void TfmCadIndicador::salva(web::Context& ctx) {
    web::BrowserAlert a = alerta(ctx);
    // Only a category and a query the drop-downs offered: a filter list (or
    // nothing chosen) fails as a save the database refused would.
    if (query().estado() != EstadoRegistro::Navegando &&
        (!oferecida(categorias(ctx.db()), query().valor("ID_CATEGORIA")) ||
         !oferecida(consultas(ctx.db()), query().valor("ID_CONSULTA")))) {
        query().cancela();
        a.erro("Erro ao salvar registro!");
        return;
    }
    // The row just saved is the one shown as current: it becomes the chosen
    // one, so that "Excluir" never acts on a row other than the one in view.
    if (salvarRegistro(query(), a)) linhaSelecionada(ctx);
}

void TfmCadIndicador::excluiConfirmado(web::Context& ctx) {
    web::BrowserAlert a = alerta(ctx);
    // Without a clicked row nothing is deleted and the user is told so.
    if (idSelecionado_.empty()) {
        a.erro("Não há registro para excluir!");
        return;
    }
    // The usage check comes before the deletes, and the ranges are listed ahead of the items they
    // are reached through.
    const std::vector<ExclusaoVinculada> vinculadas = {
        {recusaSeVinculado, "Indicador vinculado a uma dashboard não pode ser excluído"},
        {apagaFaixas, "Erro ao excluir parâmetros das faixas"},
        {apagaItens, "Erro ao excluir serie/agrupador"},
    };
    if (!excluirConfirmado(query(), a, std::stoll(idSelecionado_), vinculadas)) return;
    // Clears the session values only while they still name the deleted indicator.
    if (ctx.valores().IDIndicadorSel == idSelecionado_) {
        ctx.valores().IDIndicadorSel.clear();
        ctx.valores().DescIndicadorSel.clear();
    }
    idSelecionado_.clear();
    descSelecionado_.clear();
}

void TfmCadIndicador::btnIndicadoresClick(web::Context& ctx, const web::Event&) {
    if (idSelecionado_.empty()) {
        ctx.browser().alert(web::AlertKind::Info, "Nenhum indicador selecionado!");
        return;
    }
    // Refreshed from this screen's copy before the editor opens, because the editor reads the
    // session values.
    ctx.valores().IDIndicadorSel = idSelecionado_;
    ctx.valores().DescIndicadorSel = descSelecionado_;
    ctx.openWindow("fmCriaIndicador", *this, "Criação de indicadores", {.maximised = true});
}

VBI_REGISTER_SCREEN(TfmCadIndicador);

}  // namespace vbi::designers
