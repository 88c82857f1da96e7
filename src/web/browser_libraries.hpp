#pragma once
// The browser libraries screens use, each with its files and the libraries it
// needs loaded before it (jQuery before its plug-ins). A page loads only the
// runtime, its styles and what its own screen names; a screen opened later
// brings its libraries before its HTML, each file once per page.
#include <string>
#include <vector>

namespace vbi::web {

enum class Library {
    Alerts,           // SweetAlert2: the runtime's alert boxes and questions, at the first one
    Growls,           // Notyf: the runtime's corner notices, at the first one
    Icons,            // bootstrap-icons
    BootstrapScript,  // Bootstrap's script: tabs, drop-downs, collapses
    JQuery,
    JQueryUi,
    DebouncedResize,  // jquery.debouncedresize.js
    Circle,           // widget_circle.min.js, the circle-progress plug-in
    Badge,            // BadgeText.js, the badge on the phone's bell
    Capture,          // html2canvas.js, the capture of a dashboard for sharing
    HtmlEditor,       // Quill: rich-text editing of an e-mail's body
    MobileMenu,       // menuMobile.css
    Grid,             // Tabulator and vbi.grid (every grid goes through it)
    Combo,            // Tom Select
    Filtros,          // vbi.filtros: a dashboard's filter controls, on Tom Select
    CodeEditor,       // CodeMirror and vbi.codigo, without a mode
    SqlEditor,        // CodeMirror's SQL mode, and vbi.sql
    Catalog,          // the catalogue screens' list, buttons and fields
    NotificationDesigner,  // the notification designer's tabs, lists and preview; CodeMirror's HTML mode
    Widgets,          // vbi.widgets: the registry of widget kinds (init, update, resize, dispose)
    CardWidget,       // the card
    ChartWidget,      // the chart, on Apache ECharts
    CircleWidget,     // the progress circle, on the circle-progress plug-in
    TableWidget,      // the table, on the grid
    Movable,          // interact.js: widgets dragged and resized by the user
};

// The files ("/files/...") of the libraries and of those they need, each once,
// every library's after those it needs, in the order the libraries are given.
std::vector<std::string> libraryFiles(const std::vector<Library>& libraries);

}  // namespace vbi::web
