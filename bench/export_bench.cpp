// Spreadsheet export of a widget's rows: a 60,000-row, 8-column result
// written to ".xls" and to ".xlsx", against fetching the same rows. Prints
// the medians and the ratios, and the memory each export takes beyond the
// rows already held, for 20,000 and for 60,000 rows (goal: the same for
// both: the writers stream, nothing grows with the row count).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "dashboard/excel_biff2.hpp"
#include "dashboard/excel_xlsx.hpp"
#include "median_rounds.hpp"
#include "process_memory.hpp"
#include "support/test_database.hpp"

namespace {

constexpr int kRounds = 5;

}  // namespace

int main() {
    using namespace vbi;
    test::TestDatabase database("bench_export");
    // Built once, 60,000 rows; the modulo columns repeat values and the eight columns span text,
    // numeric, integer, date and timestamp, so each writer converts every kind.
    database.exec(
        "CREATE TABLE BENCH_EXPORT AS SELECT n AS ID, ('Região ' || (n % 7))::varchar(30) AS REGIAO,"
        " ('Cliente ' || (n % 500))::varchar(60) AS CLIENTE, (n * 1.37)::numeric(14,2) AS VALOR,"
        " (n % 97)::integer AS QUANTIDADE, DATE '2025-01-01' + (n % 700) AS DATA_VENDA,"
        " TIMESTAMP '2025-01-01 08:00' + n * INTERVAL '1 minute' AS MOMENTO,"
        " CASE WHEN n % 9 = 0 THEN 'Atrasado' ELSE 'Em dia' END::varchar(10) AS SITUACAO FROM generate_series(1, 60000) n");
    const std::string sql = "SELECT ID, REGIAO, CLIENTE, VALOR, QUANTIDADE, DATA_VENDA, MOMENTO, SITUACAO FROM BENCH_EXPORT";
    const std::filesystem::path pasta = std::filesystem::temp_directory_path() / ("vbi-export-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);

    // Rows fetched once and held; the timed exports read these, so only the writers' own work is
    // measured against a fresh fetch.
    db::ResultSet linhas = database.db().open(sql + " ORDER BY ID");
    // Taken from the full result and reused for the smaller results below, which share the same
    // select list.
    const std::vector<dashboard::ColunaExportada> colunas = dashboard::colunasDasLinhas(linhas);
    // Each call overwrites bench.xls in the same folder and returns the file's size, so medianMs
    // sees a nonzero count and prints no "(empty result?)".
    const auto xls = [&](const db::ResultSet& r) {
        dashboard::TDataSetToExcel escritor(pasta / "bench.xls");
        escritor.Grid(r, colunas);
        if (!escritor.WriteFile()) std::printf("xls failed: %s\n", escritor.erro().c_str());
        return static_cast<size_t>(std::filesystem::file_size(escritor.arquivo()));
    };
    const auto xlsx = [&](const db::ResultSet& r) {
        std::string erro;
        if (!dashboard::escreveXlsx(pasta / "bench.xlsx", "Bench", r, colunas, erro)) std::printf("xlsx failed: %s\n", erro.c_str());
        return static_cast<size_t>(std::filesystem::file_size(pasta / "bench.xlsx"));
    };
    // Run in turn each round: the fetch baseline, then .xls and .xlsx on the held rows; ms follows
    // that order.
    const std::vector<double> ms = bench::medianMs(
        {[&] { return static_cast<size_t>(database.db().open(sql + " ORDER BY ID").size()); },
         [&] { return xls(linhas); }, [&] { return xlsx(linhas); }},
        kRounds);
    std::printf("60,000 rows x 8 columns, medians of %d rounds\n", kRounds);
    std::printf("  fetch %.1f ms, .xls %.1f ms, .xlsx %.1f ms\n", ms[0], ms[1], ms[2]);
    std::printf("  .xls / fetch = %.2f, .xlsx / fetch = %.2f\n", ms[1] / ms[0], ms[2] / ms[0]);

    std::printf("memory beyond the rows held (peak resident set during the export, kB):\n");
    for (int quantas : {20000, 60000}) {
        // The rows are fetched before the peak is reset, so they count as already held.
        linhas = database.db().open(sql + " WHERE ID <= " + std::to_string(quantas) + " ORDER BY ID");
        for (const char* formato : {".xls", ".xlsx"}) {
            // The added figure is peak minus resident before: resident 300,000 kB and peak 304,000
            // kB prints +4000.
            bench::resetPeak();
            const long antes = bench::residentKb();
            // formato is a pointer, so wrapping one side in std::string compares the text rather
            // than addresses.
            if (formato == std::string(".xls")) xls(linhas);
            else xlsx(linhas);
            std::printf("  %6d rows %-5s +%ld\n", quantas, formato, bench::peakKb() - antes);
        }
    }
    std::filesystem::remove_all(pasta);
}
