/*
 * Turns an indicator's query into chart data: the grouper column gives the categories, each series
 * item gives one series of values per row, and the chart's kind comes from the series' TP_GRAFICO
 * texts. miolo only renders the titled frame; dados sends the JSON the browser's chart draws, and
 * ponto reads back one point of that same data by series and row index, so both must choose series
 * and grouper the same way.
 */
#include "widgets/chart_widget.hpp"

#include "common/brazilian_format.hpp"
#include "web/templates.hpp"
#include "widgets/colours.hpp"
#include "widgets/json_writer.hpp"

namespace vbi::widgets {
namespace {

// The kind of the last series that names one: it decides the label format.
std::string tipoDoGrafico(const ListaIndicador& itens) {
    // Later series overwrite earlier ones: with "Barras" then "Linhas" the result is "line"; with
    // no kind named at all it is "column".
    std::string tipo;
    for (const MembroLista* item : series(itens))
        if (const std::string t = tipoGrafico(campoItem(*item, "TP_GRAFICO")); !t.empty()) tipo = t;
    return tipo.empty() ? "column" : tipo;
}

// The last grouper gives the categories.
std::string campoAgrupador(const ListaIndicador& itens) {
    // Stays empty when no item has AGRUPADOR "1".
    std::string campo;
    for (const MembroLista& item : itens)
        if (campoItem(item, "AGRUPADOR") == "1") campo = campoItem(item, "CAMPO");
    return campo;
}

}  // namespace

std::string tipoGrafico(const std::string& tpGrafico) {
    if (tpGrafico == "Barras") return "bar";
    if (tpGrafico == "Linhas") return "line";
    if (tpGrafico == "Colunas") return "column";
    if (tpGrafico == "Pizza") return "pie";
    if (tpGrafico == "Area") return "area";
    return {};
}

std::string TpanelBI::miolo() const {
    web::TemplateData data;
    data.set("titulo", titulo);
    return web::renderTemplate("widgets/chart", data);
}

std::string TpanelBI::dados() const {
    const db::ResultSet vazio;
    // Without a query an empty result set is used, so the categories and every series' values come
    // out empty.
    const db::ResultSet& linhas = query() ? query()->linhas() : vazio;
    const std::string tipo = tipoDoGrafico(itens());
    const std::vector<const MembroLista*> lista = series(itens());
    bool oposta = false;
    for (const MembroLista* item : lista) oposta = oposta || campoItem(*item, "CHART_SERIE_OPOSTA") == "1";

    EscritorJson json;
    json.abreObjeto();
    json.chave("tipo").texto(tipo);
    json.chave("legenda").logico(Legenda);
    json.chave("percentual").logico(VlrPorcentagem);
    // One value axis, or two (left 0, right 1) when a series is opposite.
    json.chave("eixos").inteiro(oposta ? 2 : 1);
    json.chave("categorias").abreLista();
    // Without a grouper column the categories are row numbers from 1: three rows give "1", "2",
    // "3".
    const int agrupador = linhas.columnIndex(campoAgrupador(itens()));
    for (int r = 0; r < linhas.size(); ++r)
        // What the database holds, as analysts' SQL expects it back: 2025,
        // not "2.025"; dates dd/mm/yyyy.
        json.texto(agrupador >= 0 ? textoCampo(linhas.row(r)[agrupador]) : std::to_string(r + 1));
    json.fechaLista();
    json.chave("series").abreLista();
    // A series without its own kind keeps the last kind named before it, starting from the chart's
    // kind: with series kinds "Barras", "", "Linhas" the chart is "line" and the series are bar,
    // bar, line.
    std::string tipoSerie = tipo;
    for (const MembroLista* item : lista) {
        if (const std::string t = tipoGrafico(campoItem(*item, "TP_GRAFICO")); !t.empty()) tipoSerie = t;
        const int coluna = linhas.columnIndex(campoItem(*item, "CAMPO"));
        json.abreObjeto();
        json.chave("nome").texto(campoItem(*item, "DESC_CAMPO"));
        json.chave("tipo").texto(tipoSerie);
        // Pie slices carry no series colour.
        json.chave("cor").texto(tipoSerie == "pie" ? std::string() : corParaHtml(campoItem(*item, "COR_SERIE")));
        json.chave("eixo").inteiro(campoItem(*item, "CHART_SERIE_OPOSTA") == "1" ? 1 : 0);
        json.chave("valores").abreLista();
        for (int r = 0; r < linhas.size(); ++r) {
            // A series whose column is missing sends null for every row, so its list still matches
            // the number of categories.
            if (coluna >= 0) json.numero(linhas.row(r)[coluna].view());
            else json.nulo();
        }
        json.fechaLista();
        json.fechaObjeto();
    }
    json.fechaLista();
    json.fechaObjeto();
    return json.tira();
}

std::optional<TpanelBI::Ponto> TpanelBI::ponto(int serie, int indice) const {
    const std::vector<const MembroLista*> lista = series(itens());
    // The series and row indices are checked against the same series list and rows dados sent;
    // anything outside them gives no point.
    if (!query() || serie < 0 || serie >= static_cast<int>(lista.size())) return std::nullopt;
    const db::ResultSet& linhas = query()->linhas();
    if (indice < 0 || indice >= linhas.size()) return std::nullopt;
    const int agrupador = linhas.columnIndex(campoAgrupador(itens()));
    const int coluna = linhas.columnIndex(campoItem(*lista[serie], "CAMPO"));
    return Ponto{.serie = campoItem(*lista[serie], "DESC_CAMPO"),
                 .categoria = agrupador >= 0 ? textoCampo(linhas.row(indice)[agrupador]) : std::to_string(indice + 1),
                 .valor = coluna >= 0 ? textoCampo(linhas.row(indice)[coluna]) : std::string()};
}

}  // namespace vbi::widgets
