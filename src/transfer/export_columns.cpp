/*
 * Holds the fixed column list of each exported table and turns one into a SQL select list. The
 * table set is a function-local static, built once on first use and valid for the rest of the
 * program. Lookup by name is a linear scan. A name with no entry throws `std::logic_error`,
 * because every caller must name a listed table.
 */
#include "transfer/export_columns.hpp"

#include <stdexcept>

#include "database/dialect.hpp"

namespace vbi::transfer {

const std::vector<TabelaExportada>& tabelasExportadas() {
    static const std::vector<TabelaExportada> tabelas = {
        {"CADCATEGORIA", {"ID", "DESCRICAO", "IDEXPORTA"}},
        // The query text last: it is by far the longest value of the row.
        {"CADCONSULTA", {"ID", "DESCRICAO", "ID_CATEGORIA", "FILTRO", "IDEXPORTA", "QUERY"}},
        {"CONSULTACAMPO", {"ID", "ID_CONSULTA", "CAMPO", "DESC_CAMPO", "TIPO_CAMPO", "IDEXPORTA", "ID_ORDENACAO"}},
        {"CADINDICADOR",
         {"ID", "DESCRICAO", "TP_INDICADOR", "ID_CONSULTA", "ID_CATEGORIA", "CORTOPO_CARD", "IMG_CARD",
          "GRAF_LEGEND", "IDEXPORTA", "DRILLDOWN", "ID_IND_DRILLDOWN", "LABEL_PERCENT", "ANIMA_PROGRESS",
          "COR_PROGRESS", "AGRUP_TABELA", "AGRUP_CAMPO_TABELA", "PAGINA_GRID", "TABELA_TOTAL_GRUPO",
          "TABELA_TOTAL_GERAL"}},
        {"CADINDICADOR_ITENS",
         {"ID", "ID_INDICADOR", "CAMPO", "SERIE", "AGRUPADOR", "IDEXPORTA", "TXT_CARD", "TP_GRAFICO", "COR_SERIE",
          "ATIVA_TOTALIZADOR", "TIPO_TOTALIZADOR", "ATIVA_FILTRO_TABELA", "CHART_SERIE_OPOSTA", "TXT_PROGRESS",
          "ATIVA_MEMO", "ID_ORDENACAO"}},
        {"IND_ITENS_PARAM",
         {"ID", "ID_IND_ITENS", "TIPO", "NEGRITO", "COR_FAIXA", "IMG_FAIXA", "VALOR_INI", "VALOR_FIM", "TXT_IGUAL",
          "IDEXPORTA"}},
        {"DASHINDICADOR",
         {"ID", "ID_DASHBOARD", "ID_INDICADOR", "TOP", "LEFT", "LARGURA", "ALTURA", "IDEXPORTA", "IND_FILTRO"}},
        {"DASHFILTROS",
         {"ID", "MACRO", "ID_CONSULTA", "ID_DASHBOARD", "CODIGO", "MULTISELECAO", "TIPO_FILTRO", "VALOR_PADRAO",
          "DESC_MACRO", "IDEXPORTA", "TP_MACRO_PARAM", "VLR_PADRAO_DATA", "VISIVEL", "ID_ORDENACAO", "REALTIME",
          "TIPO_REALTIME"}},
    };
    return tabelas;
}

// Names are compared exactly, letter case included. The first match wins.
const TabelaExportada& tabelaExportada(std::string_view nome) {
    for (const auto& tabela : tabelasExportadas())
        if (tabela.nome == nome) return tabela;
    throw std::logic_error("tabela sem lista de colunas: " + std::string(nome));
}

// Columns come out in list order, each prefixed with the alias and rendered by `columnName`. For
// CADCATEGORIA and alias "c", that gives the three columns as "c.ID, c.DESCRICAO, c.IDEXPORTA",
// quoted where the dialect requires it.
std::string listaColunas(const TabelaExportada& tabela, std::string_view alias) {
    std::string lista;
    for (auto coluna : tabela.colunas) {
        if (!lista.empty()) lista += ", ";
        lista += alias;
        lista += '.';
        lista += db::dialect::columnName(coluna);  // LEFT is a word of the SQL grammar
    }
    return lista;
}

}  // namespace vbi::transfer
