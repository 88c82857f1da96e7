#pragma once
// callDetalhamento and the question every host asks first: does this click on
// a widget open a drill-down? The dashboard view, the drill-down window itself,
// the dashboard editor's canvas and the indicator editor's preview share it.
#include <optional>
#include <string>

#include "database/executor.hpp"
#include "web/context.hpp"
#include "widgets/widget_host.hpp"

namespace vbi::dashboard {

// The form of the drill-down window, opened by name.
inline constexpr const char* kFormDetalhe = "fmChartDetail";

struct AlvoDetalhe {
    std::string coluna;   // the source indicator's grouper CAMPO
    std::string valor;    // the clicked value, one the server sent for that widget
    std::string idFonte;  // the clicked widget's indicator
};

// The drill-down a click asks for, read afresh: none when the indicator has
// DRILLDOWN off, its target was deleted, it has no grouper, or a table's
// clicked column is not the grouper.
std::optional<AlvoDetalhe> alvoDoClique(db::Executor& db, const widgets::Widget& widget, const widgets::Clique& clique);

// Hands the four values to the drill-down window through the session and
// opens it over `opener`. `sFiltro` is a filter state as
// PainelFiltros::filtroDetalhamento writes it ("[]" for none).
void callDetalhamento(web::Context& ctx, const web::Screen& opener, const std::string& sNameParam,
                      const std::string& sParamFiltro, const std::string& sIDDashboard, const std::string& sFiltro);

// A host's click: when it asks for a drill-down, the source indicator becomes
// IDIndicadorDetalhe and the window opens. False when nothing was opened.
bool detalhaClique(web::Context& ctx, const web::Screen& opener, const widgets::Widget& widget,
                   const widgets::Clique& clique, const std::string& idDashboard, const std::string& filtro);

}  // namespace vbi::dashboard
