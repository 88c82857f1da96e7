/*
 * Decides from the current catalogue whether a click on a widget opens a drill-down, and opens the
 * drill-down window with its inputs passed through session values. detalhaClique chains the two
 * steps: alvoDoClique finds the target, then the source indicator and the four values are stored
 * and the window is opened.
 */
#include "dashboard/drill_call.hpp"

#include "database/query.hpp"
#include "widgets/table_widget.hpp"

namespace vbi::dashboard {

std::optional<AlvoDetalhe> alvoDoClique(db::Executor& db, const widgets::Widget& widget, const widgets::Clique& clique) {
    const std::string idFonte = widget.definicao().id();
    // The page may have been open for hours: what counts is the catalogue as it is now.
    const std::optional<widgets::DefinicaoIndicador> fonte = widgets::leIndicador(db, idFonte);
    if (!fonte || !fonte->ligado("DRILLDOWN")) return std::nullopt;
    const std::string idAlvo = fonte->valor("ID_IND_DRILLDOWN");
    if (idAlvo.empty() || !widgets::leIndicador(db, idAlvo)) return std::nullopt;
    // When an indicator has several grouper items, only the first by ID is used.
    db::Query agrupador("SELECT CAMPO FROM CADINDICADOR_ITENS WHERE AGRUPADOR = 1 AND ID_INDICADOR = :ID ORDER BY ID");
    agrupador.text("ID", idFonte);
    const db::ResultSet rs = db.open(agrupador);
    if (rs.empty()) return std::nullopt;
    const std::string campo = rs.front()["CAMPO"].str();
    // Only a table checks which column was clicked; a click on any other widget kind passes with
    // its value.
    if (dynamic_cast<const widgets::TTableBI*>(&widget) && clique.campo != campo) return std::nullopt;
    return AlvoDetalhe{.coluna = campo, .valor = clique.valor, .idFonte = idFonte};
}

void callDetalhamento(web::Context& ctx, const web::Screen& opener, const std::string& sNameParam,
                      const std::string& sParamFiltro, const std::string& sIDDashboard, const std::string& sFiltro) {
    web::SessionValues& v = ctx.valores();
    v.NomeParamDetalhe = sNameParam;
    v.ParamFiltroDetalhe = sParamFiltro;
    v.IDDashboardDetalhe = sIDDashboard;
    v.FiltroDetalhe = sFiltro;
    // The session values are set before the window is opened over opener, at percent 80.
    ctx.openWindow(kFormDetalhe, opener, "Análise detalhada", {.percent = 80});
}

bool detalhaClique(web::Context& ctx, const web::Screen& opener, const widgets::Widget& widget,
                   const widgets::Clique& clique, const std::string& idDashboard, const std::string& filtro) {
    const std::optional<AlvoDetalhe> alvo = alvoDoClique(ctx.db(), widget, clique);
    if (!alvo) return false;
    // callDetalhamento does not set IDIndicadorDetalhe, so it is stored here. A caller that uses
    // callDetalhamento alone leaves it as it was.
    ctx.valores().IDIndicadorDetalhe = alvo->idFonte;
    callDetalhamento(ctx, opener, alvo->coluna, alvo->valor, idDashboard, filtro);
    return true;
}

}  // namespace vbi::dashboard
