/*
 * Runs the dashboard catalogue. The list joins each dashboard to its category name and filters on
 * both, the form saves name, category and timer, and each save or edit rewrites the name of the
 * dashboard's menu option. A clicked row is copied into idSelecionado_ and the session values.
 * Delete and the two buttons that open the editor and filter windows act on that copy. A delete is
 * refused while any user's menu item points at the dashboard's option; otherwise the delete also
 * removes its filters, placed indicators and menu option.
 */
#include "designers/cad_dashboard.hpp"

#include "database/error.hpp"
#include "navigation/menu.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::designers {
namespace {

// Both sides are upper-cased, so the match ignores case in what is typed. The inner join leaves
// out any dashboard whose category row does not exist.
constexpr const char* kSqlLista =
    "SELECT CD.*, CC.DESCRICAO AS DESC_CATEGORIA\n"
    "FROM CADDASHBOARD CD, CADCATEGORIA CC\n"
    "WHERE CD.ID_CATEGORIA = CC.ID AND\n"
    "UPPER(CD.DESCRICAO) LIKE UPPER(:DESCRICAO) AND\n"
    "UPPER(CC.DESCRICAO) LIKE UPPER(:DESC_CATEGORIA) ";

constexpr const char* kNenhumaSelecionada = "Nenhuma dashboard selecionada!";

// A grant held by any user keeps the dashboard's option, and so the
// dashboard, from going.
bool concedidaAAlguem(db::Executor& db, const std::string& id) {
    // Returns one row per menu item that points at an option of this dashboard; one row is enough
    // to refuse the delete.
    db::Query q("SELECT MI.ID FROM MENU_ITENS MI, MENU_OPCOES MO WHERE MI.ID_MENUOPCAO = MO.ID AND MO.ID_DASHBOARD = :ID");
    q.text("ID", id);
    return !db.open(q).empty();
}

// The rows that hang on a dashboard, deleted by its ID before it.
ExclusaoVinculada apagaDe(const std::string& tabela, const std::string& mensagemErro) {
    // The table name is captured by value, because the lambda is called after apagaDe returns. It
    // is pasted into the SQL text, while the dashboard ID is bound as an integer.
    return {[tabela](db::Executor& db, long long id) {
                db::Query q("DELETE FROM " + tabela + " WHERE ID_DASHBOARD = :ID");
                q.param("ID", db::SqlValue::integer(id));
                db.execute(q);
            },
            mensagemErro};
}

// Used by entregaSelecionada to find a chosen dashboard that was deleted after it was clicked.
bool existe(db::Executor& db, const std::string& id) {
    db::Query q("SELECT ID FROM CADDASHBOARD WHERE ID = :ID");
    q.text("ID", id);
    return !db.open(q).empty();
}

// Builds the value/text pairs for the category drop-down. salva checks the same list again before
// writing, so the check uses the categories as they are at save time.
nlohmann::json categorias(db::Executor& db) {
    nlohmann::json out = nlohmann::json::array();
    for (const db::Row row : db.open("SELECT ID, DESCRICAO FROM CADCATEGORIA"))
        out.push_back({{"value", row["ID"].str()}, {"text", row["DESCRICAO"].str()}});
    return out;
}

// Exact string comparison with the ID as text, so "7" and "07" do not match.
bool oferecida(const nlohmann::json& lista, const std::string& valor) {
    for (const nlohmann::json& opcao : lista)
        if (opcao["value"] == valor) return true;
    return false;
}

}  // namespace

TfmCadDashBoard::TfmCadDashBoard()
    : CatalogScreen({.heading = "Cadastro de Dashboards",
                     .listTitle = "Dashboards cadastradas",
                     .columns = {{"ID", "ID", false, 90}, {"DESCRICAO", "Descrição", true}, {"DESC_CATEGORIA", "Categoria", true}},
                     .actions = {},
                     .filterCleared = "%"}) {
    // Links the browser events of the two designer buttons to their handlers; the catalogue base
    // handles the other events.
    on("btnCriaDashboardClick", &TfmCadDashBoard::btnCriaDashboardClick);
    on("btnCarregaFiltrosClick", &TfmCadDashBoard::btnCarregaFiltrosClick);
}

std::unique_ptr<QueryTela> TfmCadDashBoard::criaQuery(db::Database& db) {
    auto query = std::make_unique<QueryTela>(db, "CADDASHBOARD", std::vector<std::string>{"DESCRICAO", "ID_CATEGORIA", "TIMER"},
                                             kSqlLista);
    query->lista().text("DESCRICAO", "%%").text("DESC_CATEGORIA", "%%");
    return query;
}

std::string TfmCadDashBoard::renderCampos(web::Context&) { return web::renderTemplate("designers/cad_dashboard", web::TemplateData()); }

std::string TfmCadDashBoard::renderAnexo(web::Context&) {
    web::TemplateData data;
    data.set("idJson", web::scriptJson(id()));
    return web::renderTemplate("designers/cad_dashboard_script", data);
}

nlohmann::json TfmCadDashBoard::estadoExtra(web::Context& ctx) {
    // "alterar" tells the page whether a dashboard has been clicked since the last delete.
    return {{"categorias", categorias(ctx.db())}, {"alterar", !idSelecionado_.empty()}};
}

void TfmCadDashBoard::linhaSelecionada(web::Context& ctx) {
    idSelecionado_ = query().valor("ID");
    descSelecionado_ = query().valor("DESCRICAO");
    ctx.valores().IDDashboardSel = idSelecionado_;
    ctx.valores().DescDashboardSel = descSelecionado_;
}

void TfmCadDashBoard::edita(web::Context& ctx) {
    CatalogScreen::edita(ctx);
    // Writing the unchanged name again gives a dashboard without its option one.
    if (query().idAtual()) nav::gravaNomeOpcaoDashboard(ctx.db(), query().valor("ID"), query().valor("DESCRICAO"));
}

void TfmCadDashBoard::salva(web::Context& ctx) {
    web::BrowserAlert a = alerta(ctx);
    // Applies only while a record is being inserted or edited. A category missing from the current
    // drop-down list cancels the edit and is reported as a failed save.
    if (query().estado() != EstadoRegistro::Navegando && !oferecida(categorias(ctx.db()), query().valor("ID_CATEGORIA"))) {
        query().cancela();
        a.erro("Erro ao salvar registro!");
        return;
    }
    if (!salvarRegistro(query(), a)) return;
    // The row just saved is the one in view, and the one the buttons act on.
    linhaSelecionada(ctx);
    try {
        // A failure here leaves the saved record in place and adds the database's message to the
        // alert.
        nav::gravaNomeOpcaoDashboard(ctx.db(), idSelecionado_, descSelecionado_);
    } catch (const db::DbError& e) {
        a.erro("Erro ao gravar a opção de menu da dashboard: " + std::string(e.what()));
    }
}

void TfmCadDashBoard::pedeExclusao(web::Context& ctx) {
    // With nothing clicked, no confirmation is asked at all.
    if (idSelecionado_.empty()) return;
    CatalogScreen::pedeExclusao(ctx);
}

void TfmCadDashBoard::excluiConfirmado(web::Context& ctx) {
    if (idSelecionado_.empty()) return;
    web::BrowserAlert a = alerta(ctx);
    // Checked before any delete runs, so a dashboard granted to a user keeps its filters,
    // indicators and option.
    if (concedidaAAlguem(ctx.db(), idSelecionado_)) {
        ctx.browser().alert(web::AlertKind::Info, "Dashboard vinculada a um usuário, não foi possível realizar a exclusão.");
        return;
    }
    // Each entry pairs the delete of one linked table with the message shown if that delete fails.
    const std::vector<ExclusaoVinculada> vinculadas = {
        apagaDe("DASHFILTROS", "Erro ao excluir os filtros da dashboard!"),
        apagaDe("DASHINDICADOR", "Erro ao excluir os indicadores da dashboard!"),
        apagaDe("MENU_OPCOES", "Erro ao excluir a opção de menu da dashboard!"),
    };
    // idSelecionado_ comes from a row's ID column, so stoll reads a number. The selection is
    // forgotten only when excluirConfirmado reports success.
    if (excluirConfirmado(query(), a, std::stoll(idSelecionado_), vinculadas)) esqueceSelecionada(ctx);
}

void TfmCadDashBoard::esqueceSelecionada(web::Context& ctx) {
    // Clears the session values only when they still name this dashboard, so a choice written by
    // another screen since then is left alone.
    if (ctx.valores().IDDashboardSel == idSelecionado_) {
        ctx.valores().IDDashboardSel.clear();
        ctx.valores().DescDashboardSel.clear();
    }
    idSelecionado_.clear();
    descSelecionado_.clear();
}

bool TfmCadDashBoard::entregaSelecionada(web::Context& ctx) {
    if (!idSelecionado_.empty() && !existe(ctx.db(), idSelecionado_)) {
        esqueceSelecionada(ctx);  // deleted from another tab or session
        // Refreshes the list so that the dashboard that no longer exists stops showing.
        atualiza(ctx, true);
    }
    if (idSelecionado_.empty()) {
        ctx.browser().alert(web::AlertKind::Info, kNenhumaSelecionada);
        return false;
    }
    // Written again at this point because another screen may have changed the session values since
    // the click. fmAddFiltros reads the dashboard from them when it opens.
    ctx.valores().IDDashboardSel = idSelecionado_;
    ctx.valores().DescDashboardSel = descSelecionado_;
    return true;
}

void TfmCadDashBoard::btnCriaDashboardClick(web::Context& ctx, const web::Event&) {
    if (entregaSelecionada(ctx)) ctx.openWindow("fmCriaDashboard", *this, "Criação de dashboard", {.maximised = true});
}

void TfmCadDashBoard::btnCarregaFiltrosClick(web::Context& ctx, const web::Event&) {
    if (entregaSelecionada(ctx)) ctx.openWindow("fmAddFiltros", *this, "Configuração dos filtros", {.maximised = true});
}

VBI_REGISTER_SCREEN(TfmCadDashBoard);

}  // namespace vbi::designers
