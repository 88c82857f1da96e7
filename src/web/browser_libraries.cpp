/*
 * Maps each Library to the files it loads and the libraries it needs, in a table built once.
 * libraryFiles walks the given libraries in order, and add puts every needed library's files
 * before the library's own while skipping any file already listed. The result is the load order
 * for a page.
 */
#include "web/browser_libraries.hpp"

#include <algorithm>
#include <map>

namespace vbi::web {
namespace {

// needs are added before files, and files keep their listed order.
struct Definition {
    std::vector<Library> needs;
    std::vector<std::string> files;
};

// A function-local static, built on first use and shared by every later call; every Library
// enumerator has an entry, as the at() call in add requires.
const std::map<Library, Definition>& definitions() {
    static const std::map<Library, Definition> table = {
        {Library::Alerts, {{}, {"/files/vendor/sweetalert2/dist/sweetalert2.all.min.js"}}},
        {Library::Growls, {{}, {"/files/vendor/notyf/notyf.min.css", "/files/vendor/notyf/notyf.min.js"}}},
        {Library::Icons, {{}, {"/files/vendor/bootstrap-icons/font/bootstrap-icons.min.css"}}},
        {Library::BootstrapScript, {{}, {"/files/vendor/bootstrap/dist/js/bootstrap.bundle.min.js"}}},
        {Library::JQuery, {{}, {"/files/vendor/jquery/dist/jquery.min.js"}}},
        {Library::JQueryUi, {{Library::JQuery}, {"/files/vendor/jquery-ui/dist/themes/base/jquery-ui.min.css", "/files/js/jquery-ui.min.js"}}},
        {Library::DebouncedResize, {{Library::JQuery}, {"/files/js/jquery.debouncedresize.js"}}},
        {Library::Circle, {{Library::JQuery}, {"/files/js/widget_circle.min.js"}}},
        {Library::Badge, {{}, {"/files/js/BadgeText.js"}}},
        {Library::Capture, {{}, {"/files/js/html2canvas.js"}}},
        {Library::HtmlEditor, {{}, {"/files/vendor/quill/dist/quill.snow.css", "/files/vendor/quill/dist/quill.js"}}},
        {Library::MobileMenu, {{}, {"/files/css/menuMobile.css"}}},
        {Library::Grid,
         {{},
          {"/files/vendor/tabulator-tables/dist/css/tabulator_bootstrap5.min.css", "/files/vendor/tabulator-tables/dist/js/tabulator.min.js",
           "/files/js/veltrimaxBI-grid.js"}}},
        {Library::Combo,
         {{}, {"/files/vendor/tom-select/dist/css/tom-select.bootstrap5.min.css", "/files/vendor/tom-select/dist/js/tom-select.complete.min.js"}}},
        {Library::Filtros, {{Library::Combo}, {"/files/js/veltrimaxBI-filtros.js"}}},
        {Library::CodeEditor,
         {{}, {"/files/vendor/codemirror/lib/codemirror.css", "/files/vendor/codemirror/lib/codemirror.js", "/files/js/veltrimaxBI-codigo.js"}}},
        {Library::SqlEditor, {{Library::CodeEditor}, {"/files/vendor/codemirror/mode/sql/sql.js"}}},
        {Library::Catalog, {{Library::Grid, Library::Icons}, {"/files/js/veltrimaxBI-cadastro.js"}}},
        // HTML mode colours the markup, the style sheets and the scripts inside it.
        {Library::NotificationDesigner,
         {{Library::Catalog, Library::CodeEditor},
          {"/files/vendor/codemirror/mode/xml/xml.js", "/files/vendor/codemirror/mode/javascript/javascript.js",
           "/files/vendor/codemirror/mode/css/css.js", "/files/vendor/codemirror/mode/htmlmixed/htmlmixed.js",
           "/files/js/veltrimaxBI-notificacao.js"}}},
        {Library::Widgets, {{}, {"/files/js/veltrimaxBI-widgets.js"}}},
        {Library::CardWidget, {{Library::Widgets, Library::Icons}, {"/files/js/widgets/card.js"}}},
        {Library::ChartWidget, {{Library::Widgets}, {"/files/vendor/echarts/dist/echarts.min.js", "/files/js/widgets/chart.js"}}},
        {Library::CircleWidget, {{Library::Widgets, Library::Circle}, {"/files/js/widgets/circle.js"}}},
        {Library::TableWidget, {{Library::Widgets, Library::Grid, Library::Icons}, {"/files/js/widgets/table.js"}}},
        {Library::Movable, {{Library::Widgets}, {"/files/vendor/interactjs/dist/interact.min.js"}}},
    };
    return table;
}

// Depth first: needs are added recursively before the library's own files. Example: TableWidget
// adds veltrimaxBI-widgets.js, Tabulator's css and js, veltrimaxBI-grid.js,
// bootstrap-icons.min.css, then table.js. The table's needs form no cycle, which this recursion
// depends on.
void add(Library library, std::vector<std::string>& files) {
    const Definition& definition = definitions().at(library);
    for (Library needed : definition.needs) add(needed, files);
    // A shared need is walked again, but its files are already present and add nothing; the linear
    // search keeps the order in which files were first seen.
    for (const std::string& file : definition.files)
        if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
}

}  // namespace

// Starts from an empty list on each call, so duplicates are removed only within this call;
// {CardWidget, TableWidget} lists the widgets and icon files once.
std::vector<std::string> libraryFiles(const std::vector<Library>& libraries) {
    std::vector<std::string> files;
    for (Library library : libraries) add(library, files);
    return files;
}

}  // namespace vbi::web
