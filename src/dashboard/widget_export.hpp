#pragma once
// "Exportar excel" on a widget of any page that hosts widgets (the dashboard,
// a drill-down tab): the rows its query already fetched go to a temp file,
// which the browser then downloads under the widget's title. Tables give an
// ".xlsx"; the other widgets the old ".xls", or an ".xlsx" when asked
// (current spreadsheet programs block the old format by default).
#include <string>

#include "web/context.hpp"
#include "widgets/widget_host.hpp"

namespace vbi::dashboard {

enum class Planilha {
    Padrao,  // ".xlsx" for a table, ".xls" for the other widgets
    Xlsx,
};

// The browser's "formato": "excel" or "xlsx"; anything else is refused.
Planilha planilhaPedida(const std::string& formato);

// `elementId` must be a widget of `host` (the browser names it). The file is
// written in the background (web::Context::emSegundoPlano) and then offered; a
// widget whose query has not answered yet, or a write that fails, is an error
// alert and no download.
void exportaWidget(web::Context& ctx, const widgets::WidgetHost& host, const std::string& elementId, Planilha planilha);

}  // namespace vbi::dashboard
