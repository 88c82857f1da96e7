#pragma once
// Rows already fetched, written to an ".xlsx" workbook (libxlsxwriter, which
// streams the rows to its temp file instead of holding them): the title, a
// bold header row, then one row per record with numbers as numbers and dates
// as dates (export_columns.hpp).
#include <filesystem>
#include <string>
#include <vector>

#include "dashboard/export_columns.hpp"
#include "database/result_set.hpp"

namespace vbi::dashboard {

constexpr int kMaxLinhasXlsx = 1048574;  // the sheet's rows less the title and the header

// A table's groups and totals as the grid shows them: each group a bold row
// with its value, its rows one outline level down, then its subtotals; the
// grand totals last. Sums are exact decimals, as the grid adds them.
struct TotaisPlanilha {
    int colunaGrupo = -1;                // position in the rows; -1: no groups
    bool totalGrupo = false;
    bool totalGeral = false;
    std::vector<bool> soma;              // per exported column
    std::vector<std::string> tipoTotal;  // per exported column: "SOMA", "CONTADOR", "MEDIA"
};

// True when the whole file was written; otherwise no file is left and `erro`
// says why.
bool escreveXlsx(const std::filesystem::path& arquivo, const std::string& titulo, const db::ResultSet& linhas,
                 const std::vector<ColunaExportada>& colunas, std::string& erro, const TotaisPlanilha& totais = {});

}  // namespace vbi::dashboard
