/*
 * Turns the rows a widget's query already fetched into a spreadsheet the browser downloads.
 * exportaWidget checks the widget and its query and takes all the query's columns. For a table,
 * comoTabela narrows them to the grid's layout and adds its totals. It then reserves a temp file
 * and hands copies of the data to a background job. That job writes the file and returns a closure
 * that runs later on a context. The closure either drops the file and shows an alert, or offers
 * the file for download.
 */
#include "dashboard/widget_export.hpp"


#include "dashboard/excel_biff2.hpp"
#include "dashboard/excel_xlsx.hpp"
#include "web/commands.hpp"
#include "web/errors.hpp"
#include "web/session_store.hpp"

namespace vbi::dashboard {

namespace {

// Content types sent with the download; the value of `xlsx` picks between them.
constexpr const char* kTipoXls = "application/vnd.ms-excel";
constexpr const char* kTipoXlsx = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// A name of the server's own: the title never reaches the file system.
std::filesystem::path arquivoTemporario(web::Context& ctx, const char* extensao) {
    const std::filesystem::path pasta = ctx.config().tempFolder();
    // The temp folder is created on demand, so the first export works even when the folder does
    // not exist yet.
    std::filesystem::create_directories(pasta);
    return pasta / ("planilha-" + web::randomToken() + extensao);
}

// A table as its grid shows it: its columns under their titles, its groups and totals.
TotaisPlanilha comoTabela(const widgets::TTableBI& tabela, const db::ResultSet& linhas, std::vector<ColunaExportada>& colunas) {
    // The caller's `colunas` is replaced by the shown columns only, in grid order, under the
    // grid's titles. For example, a grid showing query columns 2 then 0 gives [todas[2],
    // todas[0]].
    const widgets::TTableBI::Apresentacao a = tabela.apresentacao();
    const std::vector<ColunaExportada> todas = colunasDasLinhas(linhas);
    TotaisPlanilha totais{.colunaGrupo = a.colunaGrupo, .totalGrupo = a.totalGrupo, .totalGeral = a.totalGeral, .soma = {}, .tipoTotal = {}};
    colunas.clear();
    for (const widgets::TTableBI::ColunaMostrada& c : a.colunas) {
        // A skipped column also adds no entry to soma or tipoTotal, so the three lists stay the
        // same length.
        if (c.indice < 0) continue;  // a column the query no longer returns shows empty
        ColunaExportada coluna = todas[static_cast<size_t>(c.indice)];
        coluna.titulo = c.titulo;
        colunas.push_back(std::move(coluna));
        // soma and tipoTotal are filled in the same loop as `colunas`, so entry i of each belongs
        // to exported column i.
        totais.soma.push_back(c.soma);
        totais.tipoTotal.push_back(c.tipoTotal);
    }
    return totais;
}

}  // namespace

Planilha planilhaPedida(const std::string& formato) {
    if (formato == "excel") return Planilha::Padrao;
    if (formato == "xlsx") return Planilha::Xlsx;
    // Any other value, including an empty one, stops the request here, before any widget is looked
    // at.
    throw web::AccessDenied("formato de planilha desconhecido");
}

void exportaWidget(web::Context& ctx, const widgets::WidgetHost& host, const std::string& elementId, Planilha planilha) {
    const widgets::Widget* widget = host.widget(elementId);
    if (!widget) throw web::AccessDenied("widget desconhecido");
    const widgets::QueryIndicador* query = widget->query();
    // A query that is still running is refused too, so a half-fetched result is never exported.
    if (!query || !query->aberta() || host.emExecucao(*query)) {
        ctx.browser().alert(web::AlertKind::Error, "Os dados do indicador ainda não foram carregados.");
        return;
    }
    const db::ResultSet& linhas = query->linhas();
    // Other widgets export every column the query returned, with default totals.
    std::vector<ColunaExportada> colunas = colunasDasLinhas(linhas);
    TotaisPlanilha totais;
    if (const auto* tabela = dynamic_cast<const widgets::TTableBI*>(widget)) totais = comoTabela(*tabela, linhas, colunas);
    const std::string titulo = widget->titulo.empty() ? "Planilha" : widget->titulo;
    // A table always gets ".xlsx", whatever format was asked for.
    const bool xlsx = planilha == Planilha::Xlsx || dynamic_cast<const widgets::TTableBI*>(widget);

    ctx.exigeVagaSegundoPlano();  // before a file is reserved for the work
    const std::filesystem::path destino = arquivoTemporario(ctx, xlsx ? ".xlsx" : ".xls");
    ctx.reserveDownload(destino);
    // The rows are shared, not copied: a refresh landing meanwhile replaces the
    // query's rows, not these.
    ctx.emSegundoPlano(host.screenId(), [linhas = query->linhas(), colunas = std::move(colunas), totais = std::move(totais),
                                         titulo, xlsx, destino]() -> web::Conclusao {
        std::string erro;
        bool escrito = false;
        if (xlsx) {
            escrito = escreveXlsx(destino, titulo, linhas, colunas, erro, totais);
        } else {
            TDataSetToExcel escritor(destino);
            escritor.Grid(linhas, colunas);
            escrito = escritor.WriteFile();
            erro = escritor.erro();
        }
        // This closure runs after the write, on the context it is given. It captures escrito, erro
        // and destino by value, because this job's locals are gone by then.
        return [=](web::Context& ctx) {
            if (!escrito) {
                ctx.dropDownload(destino);  // what the failed write left
                ctx.browser().alert(web::AlertKind::Error, "Erro ao exportar planilha: " + erro);
                return;
            }
            // Only the name shown in the browser comes from the title; the file on disk keeps its
            // random name.
            ctx.offerDownload(destino, titulo + (xlsx ? ".xlsx" : ".xls"), xlsx ? kTipoXlsx : kTipoXls);
        };
    });
}

}  // namespace vbi::dashboard
