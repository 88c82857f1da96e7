#include "dashboard/widget_export.hpp"


#include "dashboard/excel_biff2.hpp"
#include "dashboard/excel_xlsx.hpp"
#include "web/commands.hpp"
#include "web/errors.hpp"
#include "web/session_store.hpp"

namespace vbi::dashboard {

namespace {

constexpr const char* kTipoXls = "application/vnd.ms-excel";
constexpr const char* kTipoXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// A name of the server's own: the title never reaches the file system.
std::filesystem::path arquivoTemporario(web::Context& ctx, const char* extensao) {
    const std::filesystem::path pasta = ctx.config().tempFolder();
    std::filesystem::create_directories(pasta);
    return pasta / ("planilha-" + web::randomToken() + extensao);
}

}  // namespace

Planilha planilhaPedida(const std::string& formato) {
    if (formato == "excel") return Planilha::Padrao;
    if (formato == "xlsx") return Planilha::Xlsx;
    throw web::AccessDenied("formato de planilha desconhecido");
}

void exportaWidget(web::Context& ctx, const widgets::WidgetHost& host, const std::string& elementId, Planilha planilha) {
    const widgets::Widget* widget = host.widget(elementId);
    if (!widget) throw web::AccessDenied("widget desconhecido");
    const widgets::QueryIndicador* query = widget->query();
    if (!query || !query->aberta() || host.emExecucao(*query)) {
        ctx.browser().alert(web::AlertKind::Error, "Os dados do indicador ainda não foram carregados.");
        return;
    }
    const db::ResultSet& linhas = query->linhas();
    const std::vector<ColunaExportada> colunas = colunasDasLinhas(linhas);
    const std::string titulo = widget->titulo.empty() ? "Planilha" : widget->titulo;
    const bool xlsx = planilha == Planilha::Xlsx || std::string_view(widget->tipo()) == "table";

    std::string erro;
    std::filesystem::path arquivo;
    if (xlsx) {
        arquivo = arquivoTemporario(ctx, ".xlsx");
        if (!escreveXlsx(arquivo, titulo, linhas, colunas, erro)) arquivo.clear();
    } else {
        TDataSetToExcel escritor(arquivoTemporario(ctx, ".xls"));
        escritor.Grid(linhas, colunas);
        if (escritor.WriteFile()) arquivo = escritor.arquivo();
        else erro = escritor.erro();
    }
    if (arquivo.empty()) {
        ctx.browser().alert(web::AlertKind::Error, "Erro ao exportar planilha: " + erro);
        return;
    }
    ctx.offerDownload(arquivo, titulo + (xlsx ? ".xlsx" : ".xls"), xlsx ? kTipoXlsx : kTipoXls);
}

}  // namespace vbi::dashboard
