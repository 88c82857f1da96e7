#pragma once
// The columns each table contributes to a dashboard file, in the order the
// receiving side expects them. Fixed here rather than taken from the table:
// a later schema step adding a column must not reorder what older files and
// other installations read.
#include <string>
#include <string_view>
#include <vector>

namespace vbi::transfer {

struct TabelaExportada {
    std::string_view nome;                    // the table, also the file's array name
    std::vector<std::string_view> colunas;
};

// In the order the file lists them: categories, queries, query fields,
// indicators, items, ranges, widgets, filters.
const std::vector<TabelaExportada>& tabelasExportadas();
const TabelaExportada& tabelaExportada(std::string_view nome);

// A comma-separated column list for a SELECT, each column prefixed by `alias.`.
std::string listaColunas(const TabelaExportada& tabela, std::string_view alias);

}  // namespace vbi::transfer
