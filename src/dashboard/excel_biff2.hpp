#pragma once
// TDataSetToExcel: rows already fetched, written to an old-format (BIFF2)
// ".xls" worksheet record by record straight to the file: a bold header row
// with the column titles, then one row per record, numbers, dates and times
// as typed numeric cells with display formats, texts in the Windows Latin-1
// code page cut at 255 bytes.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dashboard/export_columns.hpp"
#include "database/result_set.hpp"

namespace vbi::dashboard {

// The format counts rows with 16 bits (the header is row 0) and columns with 8.
constexpr int kMaxLinhasXls = 65535;
constexpr int kMaxColunasXls = 256;

class TDataSetToExcel {
public:
    // Writes to `fileName` with its extension replaced by ".xls".
    explicit TDataSetToExcel(const std::filesystem::path& fileName);

    // The rows and the columns to export of them, in order; both must outlive
    // the writer.
    void Grid(const db::ResultSet& linhas, const std::vector<ColunaExportada>& colunas);

    // True when the whole file was written. Otherwise no file is left and
    // `erro()` says why: too many rows or columns (refused before writing), a
    // column type with no rule, a value that would not convert, a write error.
    bool WriteFile();
    const std::string& erro() const { return erro_; }
    const std::filesystem::path& arquivo() const { return FFileName; }

private:
    void registro(uint16_t tipo, const std::string& dados);
    void celula(int coluna, const db::Field& valor, const ColunaExportada& c);
    void escreve();

    uint16_t FRow = 0;
    int FFieldCount = 0;
    std::ofstream FDataFile;
    std::filesystem::path FFileName;
    const db::ResultSet* linhas_ = nullptr;
    const std::vector<ColunaExportada>* colunas_ = nullptr;
    std::string erro_;
};

}  // namespace vbi::dashboard
