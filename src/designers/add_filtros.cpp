/*
 * Edits the filter rows of the dashboard chosen before the screen opened: create checks that the
 * dashboard still exists, render hands the browser the rows and the choices each column offers,
 * and the handlers bound in the constructor answer the grid's events. Typed cells of one row are
 * held in pendente_ and written as one UPDATE when the analyst leaves the row, edits another row,
 * moves a row, loads filters or closes the screen; a mark column is written at once together with
 * them. Deleting asks first and keeps the row to delete in filtroAExcluir_ until the answer.
 * Loading, deleting and moving end by sending the stored rows back.
 */
#include "designers/add_filtros.hpp"

#include <fmt/format.h>

#include "database/error.hpp"
#include "designers/event_ids.hpp"
#include "designers/filter_columns.hpp"
#include "designers/filter_rows_scan.hpp"
#include "designers/renumber_order.hpp"
#include "web/errors.hpp"
#include "web/script_json.hpp"
#include "web/templates.hpp"

namespace vbi::designers {
namespace {

constexpr const char* kNenhumaSelecionada = "Nenhuma dashboard selecionada!";

// At run time a real-time filter's typed text goes into the "{...}" slot of
// its CODIGO; without one it can only replace a macro that stands inside a
// string literal, so the analyst hears of it when such a row is written.
constexpr const char* kAvisoTempoReal =
    "Filtro em tempo real sem \"{...}\" no Codigo: o texto digitado só substitui a macro onde ela está dentro de um "
    "texto entre aspas na consulta; em outro lugar não acrescenta nada.";

// Filter rows of one dashboard in display order, ties broken by ID; the LEFT JOIN keeps rows with
// no query, whose CA.DESCRICAO then comes back NULL.
db::ResultSet filtrosDaDashboard(db::Executor& db, const std::string& idDashboard) {
    db::Query q(
        "SELECT DA.*, CA.DESCRICAO\n"
        "FROM DASHFILTROS DA LEFT JOIN CADCONSULTA CA ON DA.ID_CONSULTA = CA.ID\n"
        "WHERE 1=1\n"
        "&FILTRO\n"
        "ORDER BY DA.ID_ORDENACAO, DA.ID");
    q.macro("FILTRO", " AND DA.ID_DASHBOARD = :ID_DASHBOARD");
    q.text("ID_DASHBOARD", idDashboard);
    return db.open(q);
}

// One JSON object per row: the four fixed fields, then one field per colunasFiltro() column, read
// as an integer for Marca columns and as text for every other kind.
nlohmann::json linhasDosFiltros(const db::ResultSet& filtros) {
    nlohmann::json linhas = nlohmann::json::array();
    for (const db::Row row : filtros) {
        nlohmann::json linha = {{"ID", row["ID"].asInt()},
                                {"TP_MACRO_PARAM", row["TP_MACRO_PARAM"].asInt()},
                                {"DESCRICAO", row["DESCRICAO"].str()},
                                {"ID_ORDENACAO", row["ID_ORDENACAO"].asInt()}};
        for (const ColunaFiltro& c : colunasFiltro())
            linha[c.nome] = c.tipo == TipoColuna::Marca ? nlohmann::json(row[c.nome].asInt()) : nlohmann::json(row[c.nome].str());
        linhas.push_back(std::move(linha));
    }
    return linhas;
}

nlohmann::json configuracao(db::Executor& db, const std::string& idDashboard) {
    // The first choice is empty so that a row can be left without a query.
    nlohmann::json consultas = nlohmann::json::array({{{"value", ""}, {"label", ""}}});
    for (const ConsultaFiltro& c : consultasDeFiltro(db)) consultas.push_back({{"value", c.id}, {"label", c.descricao}});
    nlohmann::json listas = nlohmann::json::object();
    nlohmann::json tamanhos = nlohmann::json::object();
    for (const ColunaFiltro& c : colunasFiltro()) {
        if (c.tipo == TipoColuna::Lista) {
            // Each list starts with an empty option as well, so the cell can be cleared.
            listas[c.nome] = nlohmann::json::array({""});
            for (const std::string& opcao : c.opcoes) listas[c.nome].push_back(opcao);
        }
        if (c.tipo == TipoColuna::Texto) tamanhos[c.nome] = c.tamanho;
    }
    return {{"linhas", linhasDosFiltros(filtrosDaDashboard(db, idDashboard))},
            {"consultas", consultas},
            {"listas", listas},
            {"tamanhos", tamanhos},
            {"avisoTempoReal", kAvisoTempoReal}};
}

// The dashboard's filter rows (all, or the one given) and, in the same
// transaction, the places of their real-time cards: a place left behind would
// point at nothing, and a copy of the dashboard could not be imported.
void apagaFiltros(db::Database& db, const std::string& idDashboard, std::optional<long long> filtro) {
    // With a filter given, both deletes gain the same ID condition, so the subquery picks just
    // that row.
    const std::string qual = filtro ? " AND DF.ID = :ID" : "";
    db.transaction([&](db::Executor& tx) {
        db::Query cartoes("DELETE FROM DASHINDICADOR WHERE IND_FILTRO = 1 AND ID_DASHBOARD = :ID_DASHBOARD AND ID_INDICADOR IN"
                          " (SELECT DF.ID FROM DASHFILTROS DF WHERE DF.ID_DASHBOARD = :ID_DASHBOARD" + qual + ")");
        db::Query linhas("DELETE FROM DASHFILTROS DF WHERE DF.ID_DASHBOARD = :ID_DASHBOARD" + qual);
        // Cards first: their subquery reads DASHFILTROS, so deleting the rows first would leave it
        // nothing to match and the cards would stay.
        for (db::Query* q : {&cartoes, &linhas}) {
            q->text("ID_DASHBOARD", idDashboard);
            if (filtro) q->param("ID", db::SqlValue::integer(*filtro));
            tx.execute(*q);
        }
    });
}

// True when a '{' is followed somewhere later by a '}': "x{a}y" and "{}" pass, "}{" and "{" do
// not.
bool temEspaco(const std::string& codigo) {
    const size_t abre = codigo.find('{');
    return abre != std::string::npos && codigo.find('}', abre) != std::string::npos;
}

}  // namespace

TfmAddFiltros::TfmAddFiltros() {
    on("btnCarregaFiltrosClick", &TfmAddFiltros::btnCarregaFiltrosClick);
    on("btnExcluiFiltrosClick", &TfmAddFiltros::btnExcluiFiltrosClick);
    on("excluiFiltrosResposta", &TfmAddFiltros::excluiFiltrosResposta);
    on("excluirFiltro", &TfmAddFiltros::excluirFiltro);
    on("excluirFiltroResposta", &TfmAddFiltros::excluirFiltroResposta);
    on("filtroEditado", &TfmAddFiltros::filtroEditado);
    on("filtroLinhaDeixada", &TfmAddFiltros::filtroLinhaDeixada);
    on("filtroMovido", &TfmAddFiltros::filtroMovido);
}

void TfmAddFiltros::create(web::Context& ctx) {
    idDashboard_ = ctx.valores().IDDashboardSel;
    long long id = 0;
    // idDoEvento refuses text that is no ID with a UserError; that and a missing dashboard both
    // end in the same message.
    try {
        id = idDoEvento(idDashboard_);
    } catch (const web::UserError&) {
        throw web::UserError(kNenhumaSelecionada);
    }
    db::Query dashboard("SELECT DESCRICAO FROM CADDASHBOARD WHERE ID = :ID");
    dashboard.param("ID", db::SqlValue::integer(id));
    const db::ResultSet lida = ctx.db().open(dashboard);
    // A dashboard deleted since it was chosen has no filters to configure.
    if (lida.empty()) throw web::UserError(kNenhumaSelecionada);
    descDashboard_ = lida.front()["DESCRICAO"].str();
}

std::string TfmAddFiltros::render(web::Context& ctx) {
    web::TemplateData data;
    data.set("descricao", descDashboard_);
    data.set("avisoTempoReal", kAvisoTempoReal);
    data.set("idJson", web::scriptJson(id()));
    data.set("config", web::scriptJson(configuracao(ctx.db(), idDashboard_)));
    return web::renderTemplate("designers/add_filtros", data);
}

void TfmAddFiltros::closing(web::Context& ctx) {
    // What the grid shows as typed is not lost with the window.
    try {
        gravaPendente(ctx, ctx.db());
    } catch (const web::UserError& erro) {
        ctx.browser().alert(web::AlertKind::Error, erro.what());
    }
}

// Resends the stored rows by calling the screen's linhas function in the browser, with the
// screen's ID and the rows as JSON.
void TfmAddFiltros::enviaLinhas(web::Context& ctx) {
    ctx.browser().script(fmt::format("vbi.telas[{}].linhas({});", web::scriptJson(id()),
                                     web::scriptJson(linhasDosFiltros(filtrosDaDashboard(ctx.db(), idDashboard_)))));
}

// Turns an event's row ID into a number and checks that the row belongs to this dashboard, so an
// ID of another dashboard or of a deleted row is refused with "Registro inválido.".
long long TfmAddFiltros::linhaDaDashboard(web::Context& ctx, const std::string& texto) {
    const long long id = idDoEvento(texto);
    db::Query q("SELECT ID FROM DASHFILTROS WHERE ID = :ID AND ID_DASHBOARD = :ID_DASHBOARD");
    q.param("ID", db::SqlValue::integer(id)).text("ID_DASHBOARD", idDashboard_);
    if (ctx.db().open(q).empty()) throw web::UserError("Registro inválido.");
    return id;
}

void TfmAddFiltros::btnCarregaFiltrosClick(web::Context& ctx, const web::Event&) {
    // Held cells are written before the load, outside its transaction; a failed write throws and
    // the load does not run.
    gravaPendente(ctx, ctx.db());
    try {
        // All or nothing: a failure halfway leaves the rows as they were.
        ctx.db().transaction([&](db::Executor& tx) { carregaFiltros(tx, idDashboard_); });
    } catch (const db::DbError& erro) {
        ctx.browser().growl(web::GrowlKind::Error, "Erro ao carregar filtros: " + std::string(erro.what()));
    }
    enviaLinhas(ctx);
}

void TfmAddFiltros::btnExcluiFiltrosClick(web::Context& ctx, const web::Event&) {
    ctx.browser().ask("Excluir todos os registro?", id(), "excluiFiltrosResposta");
}

void TfmAddFiltros::excluiFiltrosResposta(web::Context& ctx, const web::Event& e) {
    if (e.param("resposta") == "sim") {
        // The held cells point at rows about to go; they are dropped even when the delete then
        // fails.
        pendente_.reset();
        try {
            apagaFiltros(ctx.db(), idDashboard_, std::nullopt);
        } catch (const db::DbError& erro) {
            ctx.browser().growl(web::GrowlKind::Error, "Erro ao excluir filtros: " + std::string(erro.what()));
        }
    }
    enviaLinhas(ctx);
}

void TfmAddFiltros::excluirFiltro(web::Context& ctx, const web::Event& e) {
    // The row is checked now and remembered until the answer event arrives.
    filtroAExcluir_ = linhaDaDashboard(ctx, e.param("id"));
    ctx.browser().ask("Deseja Excluir o filtro?", id(), "excluirFiltroResposta", "Yes", "No");
}

void TfmAddFiltros::excluirFiltroResposta(web::Context& ctx, const web::Event& e) {
    // Taken and cleared at once, so a second answer deletes nothing.
    const std::optional<long long> filtro = std::exchange(filtroAExcluir_, std::nullopt);
    if (e.param("resposta") == "sim" && filtro) {
        // Held cells survive unless they belong to the row being deleted.
        if (pendente_ && pendente_->id == *filtro) pendente_.reset();
        try {
            apagaFiltros(ctx.db(), idDashboard_, filtro);
        } catch (const db::DbError& erro) {
            ctx.browser().growl(web::GrowlKind::Error, "Erro ao excluir filtros: " + std::string(erro.what()));
        }
    }
    enviaLinhas(ctx);
}

void TfmAddFiltros::filtroEditado(web::Context& ctx, const web::Event& e) {
    const long long filtro = linhaDaDashboard(ctx, e.param("id"));
    const std::string coluna = e.param("campo");
    const db::SqlValue valor = valorDaColuna(ctx.db(), coluna, e.param("valor"));
    // The value is made before anything is written; held cells of another row are written first,
    // so only one row is ever held.
    if (pendente_ && pendente_->id != filtro) gravaPendente(ctx, ctx.db());
    if (colunaDeMarca(coluna)) {
        // Written at once, with the cells already typed on its row.
        std::map<std::string, db::SqlValue> valores = pendente_ ? std::move(pendente_->valores) : std::map<std::string, db::SqlValue>{};
        pendente_.reset();
        // The clicked mark wins over a value held for the same column; e.g. a text cell typed and
        // then a mark clicked on the same row go out as one UPDATE of both columns.
        valores.insert_or_assign(coluna, valor);
        grava(ctx, ctx.db(), filtro, valores);
        return;
    }
    // The first typed cell of a row starts the buffer; later ones replace earlier values of the
    // same column.
    if (!pendente_) pendente_ = LinhaPendente{filtro, {}};
    pendente_->valores.insert_or_assign(coluna, valor);
}

void TfmAddFiltros::filtroLinhaDeixada(web::Context& ctx, const web::Event&) { gravaPendente(ctx, ctx.db()); }

void TfmAddFiltros::filtroMovido(web::Context& ctx, const web::Event& e) {
    const long long movido = linhaDaDashboard(ctx, e.param("id"));
    // The target position is read as a number and kept within 0 to 100000 before renumbering.
    const int posicao = static_cast<int>(std::clamp(idDoEvento(e.param("posicao")), 0LL, 100000LL));
    // The held cells and the renumbering share one transaction, so neither stays if the other
    // fails.
    ctx.db().transaction([&](db::Executor& tx) {
        gravaPendente(ctx, tx);
        renumeraOrdenacao(tx, {"DASHFILTROS", "ID_DASHBOARD", idDashboard_}, movido, posicao);
    });
    enviaLinhas(ctx);
}

void TfmAddFiltros::gravaPendente(web::Context& ctx, db::Executor& onde) {
    if (!pendente_) return;
    // Moved out and cleared before writing: a failed write is not retried on the next event, and
    // grava has already resent the stored rows.
    const LinhaPendente linha = std::move(*pendente_);
    pendente_.reset();
    grava(ctx, onde, linha.id, linha.valores);
}

void TfmAddFiltros::grava(web::Context& ctx, db::Executor& onde, long long id, const std::map<std::string, db::SqlValue>& valores) {
    std::string atribuicoes;
    // One "COL = :COL" per column, in the map's key order: {CODIGO, REALTIME} gives "CODIGO =
    // :CODIGO, REALTIME = :REALTIME". Callers always pass at least one column, so the SET list is
    // never empty.
    for (const auto& [coluna, valor] : valores) atribuicoes += (atribuicoes.empty() ? "" : ", ") + coluna + " = :" + coluna;
    db::Query grava("UPDATE DASHFILTROS SET " + atribuicoes + " WHERE ID = :ID AND ID_DASHBOARD = :ID_DASHBOARD");
    for (const auto& [coluna, valor] : valores) grava.param(coluna, valor);
    grava.param("ID", db::SqlValue::integer(id)).text("ID_DASHBOARD", idDashboard_);
    try {
        onde.execute(grava);
    } catch (const db::DbError& erro) {
        enviaLinhas(ctx);  // the row shows its stored values again
        throw web::UserError(fmt::format("Erro ao salvar filtro: '{}'", erro.what()));
    }
    // The warning reads the stored row, since the other of the two columns may not be among the
    // values written.
    if (valores.contains("REALTIME") || valores.contains("CODIGO")) avisaTempoReal(ctx, id);
}

// Shows the real-time warning when the stored row has REALTIME 1 and its CODIGO has no "{...}"
// slot; a row not found shows nothing.
void TfmAddFiltros::avisaTempoReal(web::Context& ctx, long long id) {
    db::Query q("SELECT REALTIME, CODIGO FROM DASHFILTROS WHERE ID = :ID");
    q.param("ID", db::SqlValue::integer(id));
    for (const db::Row row : ctx.db().open(q))
        if (row["REALTIME"].asInt() == 1 && !temEspaco(row["CODIGO"].str()))
            ctx.browser().growl(web::GrowlKind::Info, kAvisoTempoReal);
}

VBI_REGISTER_SCREEN(TfmAddFiltros);

}  // namespace vbi::designers
