// The spreadsheet files of a widget's rows: the old ".xls" byte for byte and
// as a real reader sees it, the ".xlsx" as a real reader sees it, the refusals
// and the failures that must leave no file behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

#include "dashboard/excel_biff2.hpp"
#include "dashboard/excel_xlsx.hpp"
#include "support/test_database.hpp"

namespace vbi::dashboard::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Fixture sharing one test database across the suite and giving each test its own scratch folder;
// its helpers open result sets, read files back as bytes, split BIFF records, run an outside
// reader script that returns a sheet as JSON, and write an .xls through TDataSetToExcel.
class SpreadsheetExport : public ::testing::Test {
protected:
    // Creates ITENS once for the whole suite: one row with a value in every column and one row of
    // all NULLs, so each cell kind is checked both filled and NULL.
    static void SetUpTestSuite() {
        database_ = std::make_unique<vbi::test::TestDatabase>("export");
        // The columns cover varchar, integer, numeric with a scale, date, timestamp, time,
        // boolean, text, a long varchar and jsonb; each test picks from them by name.
        database_->exec(R"(
            CREATE TABLE ITENS (NOME varchar(10), QTD integer, PRECO numeric(10,2), DIA date, MOMENTO timestamp,
                                HORA time, ATIVO boolean, NOTA text, LONGO varchar(200), DADOS jsonb))");
        // The non-ASCII "Pé" puts the code page conversion to work; QTD = 7 selects the filled
        // row, and ORDER BY QTD NULLS LAST puts the NULL row after it.
        database_->exec(R"(
            INSERT INTO ITENS VALUES ('Pé', 7, 2.5, '2024-01-31', '2024-01-31 13:30:00', '13:30:00', true, 'nota', 'x', '{"a": 1}'),
                                     (NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);)");
    }
    // Resetting the pointer releases the database after the suite's last test.
    static void TearDownTestSuite() { database_.reset(); }

    void SetUp() override {
        // The process id keeps concurrent test processes from sharing a folder; tests in one
        // process reuse the path, and TearDown empties it between them.
        pasta_ = fs::temp_directory_path() / ("vbi-export-" + std::to_string(::getpid()));
        fs::create_directories(pasta_);
    }
    // Removing the folder after each test keeps a file left by one test from satisfying another's
    // existence check.
    void TearDown() override { fs::remove_all(pasta_); }

    // Runs the SQL on the shared database and returns all its rows.
    db::ResultSet abre(const std::string& sql) { return database_->db().open(sql); }

    static std::string conteudo(const fs::path& arquivo) {
        std::ifstream in(arquivo, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The records of a BIFF file: type and data.
    static std::vector<std::pair<int, std::string>> registros(const std::string& bytes) {
        // Each record is a 4-byte header (16-bit little-endian type, then 16-bit little-endian
        // length) followed by that many data bytes; a header of 0x10 0x01 0x03 0x00 gives type 272
        // and length 3, so the next record starts 7 bytes later.
        std::vector<std::pair<int, std::string>> r;
        // The loop stops when fewer than 4 bytes remain, so a trailing fragment too short for a
        // header is ignored; a length running past the end is cut short by substr.
        for (size_t i = 0; i + 4 <= bytes.size();) {
            // Going through unsigned char keeps bytes of 0x80 and above from sign-extending before
            // the shift.
            const auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
            const int tipo = b(i) | b(i + 1) << 8;
            const size_t n = b(i + 2) | b(i + 3) << 8;
            r.emplace_back(tipo, bytes.substr(i + 4, n));
            i += 4 + n;
        }
        return r;
    }
    // Runs the reader script on the file and parses its standard output as JSON; the tests read it
    // as an array of rows, each with "cells" holding [kind, value, format] and, for .xlsx, an
    // outline "level".
    static json le(const fs::path& arquivo) {
        const std::string comando = "/usr/bin/python3 " VBI_SOURCE_DIR "/tests/dashboard/read_sheet.py '" + arquivo.string() + "'";
        // pclose as the deleter closes the pipe and waits for the script when le returns, even if
        // json::parse throws.
        std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(comando.c_str(), "r"), ::pclose);
        std::string saida;
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, p.get())) saida.append(buf, n);
        return json::parse(saida);
    }
    // The writer is given "saida.tmp", but the file it makes is whatever arquivo() reports;
    // WriteFile's result is checked against esperaSucesso and its error text kept in erro_ for the
    // caller.
    fs::path xls(const db::ResultSet& linhas, const std::vector<ColunaExportada>& colunas, bool esperaSucesso = true) {
        TDataSetToExcel escritor(pasta_ / "saida.tmp");
        escritor.Grid(linhas, colunas);
        // On a mismatch the failure shows the writer's own error text.
        EXPECT_EQ(escritor.WriteFile(), esperaSucesso) << escritor.erro();
        erro_ = escritor.erro();
        return escritor.arquivo();
    }

    static inline std::unique_ptr<vbi::test::TestDatabase> database_;
    fs::path pasta_;
    // Error text of the latest xls call, empty after a success.
    std::string erro_;
};

// Writes the single row of NOME and QTD and compares the whole file against records laid out by
// hand, so any change in record order, widths, formats or character encoding fails here.
TEST_F(SpreadsheetExport, XlsOfASmallFixtureIsExactlyTheRecordsLaidOutByHand) {
    const db::ResultSet linhas = abre("SELECT NOME, QTD FROM ITENS WHERE QTD = 7");
    // colunasDasLinhas gives every column of the rows, in query order.
    const fs::path arquivo = xls(linhas, colunasDasLinhas(linhas));
    // The writer was given "saida.tmp", yet the file it reports ends in ".xls".
    EXPECT_EQ(arquivo.filename(), "saida.xls") << "the extension is the format's";
    // Each record is split into adjacent literals so a hex escape cannot swallow the hex-looking
    // letters after it, as "\x05" would otherwise join the "A" of "Arial".
    static const char kEsperado[] =
        "\x09\x00\x04\x00" "\x00\x00\x10\x00"                                   // BOF: version 0, worksheet
        "\x31\x00\x0a\x00" "\xc8\x00\x00\x00\x05" "Arial"                       // FONT 10 pt
        "\x31\x00\x0a\x00" "\xc8\x00\x01\x00\x05" "Arial"                       // FONT 10 pt bold
        "\x24\x00\x04\x00" "\x00\x00\x00\x0b"                                   // NOME varchar(10): 11 characters
        "\x24\x00\x04\x00" "\x01\x01\x00\x0c"                                   // QTD integer: 12 characters
        "\x1e\x00\x06\x00" "\x05" "Geral"
        "\x1e\x00\x02\x00" "\x01" "0"
        "\x1e\x00\x0b\x00" "\x0a" "#.##0,0000"
        "\x1e\x00\x14\x00" "\x13" "dd/mm/aaaa hh:mm:ss"
        "\x1e\x00\x0b\x00" "\x0a" "dd/mm/aaaa"
        "\x1e\x00\x09\x00" "\x08" "hh:mm:ss"
        "\x00\x00\x08\x00" "\x00\x00\x01\x00\x00\x00\x01\x00"                   // DIMENSIONS: rows 0..1, columns 0..1
        "\x04\x00\x0c\x00" "\x00\x00\x00\x00" "\x00\x40\x00" "\x04" "NOME"      // header, bold
        "\x04\x00\x0b\x00" "\x00\x00\x01\x00" "\x00\x40\x00" "\x03" "QTD"
        "\x04\x00\x0a\x00" "\x01\x00\x00\x00" "\x00\x00\x00" "\x02" "P\xe9"     // "Pé" in the Windows code page
        "\x03\x00\x0f\x00" "\x01\x00\x01\x00" "\x00\x81\x00" "\x00\x00\x00\x00\x00\x00\x1c\x40"  // 7.0, format "0"
        "\x0a\x00\x00\x00";                                                     // EOF
    // sizeof minus one drops only the literal's closing NUL and keeps the embedded zero bytes,
    // which a plain const char* constructor would stop at.
    EXPECT_EQ(conteudo(arquivo), std::string(kEsperado, sizeof kEsperado - 1));
}

// Reads the .xls back through the outside reader and checks each cell kind, filled and NULL, at
// row 0 for headers, row 1 for values and row 2 for NULLs.
TEST_F(SpreadsheetExport, XlsReadBackByARealReaderHoldsEveryKindOfCell) {
    const db::ResultSet linhas = abre(
        "SELECT NOME, QTD, PRECO, DIA, MOMENTO, HORA, ATIVO, TO_CHAR(QTD, 'FM000') AS CODIGO, NOTA, DADOS FROM ITENS "
        "ORDER BY QTD NULLS LAST");
    const json folha = le(xls(linhas, colunasDasLinhas(linhas)));
    // One header row plus the two rows of ITENS.
    ASSERT_EQ(folha.size(), 3u);
    struct Caso {
        int linha, coluna;
        std::string tipo;
        json valor;
        const char* porque;
    };
    // Times are the fraction of a day on top of this count, so 13:30 adds 13.5 / 24 = 0.5625.
    const double dia = 45322;  // 31/01/2024 counted from 30/12/1899
    const std::vector<Caso> casos = {
        {0, 0, "text", "NOME", "header"},
        {0, 9, "text", "DADOS", "a memo keeps its header"},
        {1, 0, "text", "Pé", "text through the code page and back"},
        {1, 1, "number", 7.0, "integer"},
        {1, 2, "number", 2.5, "numeric with a scale"},
        {1, 3, "date", dia, "date as a day count, which the reader takes for a date by its format"},
        {1, 4, "date", dia + 13.5 / 24, "timestamp with the time as the fraction"},
        {1, 5, "date", 13.5 / 24, "time alone"},
        {1, 6, "text", "t", "boolean as its text"},
        {1, 7, "text", "007", "TO_CHAR's text is a label, not a memo"},
        {1, 8, "text", "nota", "a table's text column is a label, as varchar is"},
        {1, 9, "empty", "", "a JSON column is a memo: no cell"},
        {2, 0, "text", "", "NULL text is an empty label"},
        {2, 1, "number", 0.0, "NULL integer shows 0"},
        {2, 2, "number", 0.0, "NULL numeric shows 0"},
        {2, 3, "empty", "", "NULL date: no cell"},
        {2, 4, "empty", "", "NULL timestamp: no cell"},
        {2, 5, "empty", "", "NULL time: no cell"},
    };
    for (const Caso& c : casos) {
        const json& celula = folha[c.linha]["cells"][c.coluna];
        EXPECT_EQ(celula[0], c.tipo) << c.porque;
        // Numbers are compared with a 1e-9 tolerance, since a date or time is a double built from
        // a day count and a fraction.
        if (c.valor.is_number())
            EXPECT_NEAR(celula[1].get<double>(), c.valor.get<double>(), 1e-9) << c.porque;
        else
            EXPECT_EQ(celula[1], c.valor) << c.porque;
    }
}

// Checks the width records (type 36) and label cells (type 4) of a subset of columns, then the
// records of a result with no rows.
TEST_F(SpreadsheetExport, XlsColumnsWidthsTextsAndEmptyRows) {
    // Three of five columns, in the grid's order, renumbered from 0.
    const db::ResultSet linhas = abre("SELECT NOME, QTD, LONGO, CAST(NOME AS varchar(30)) AS ABCDEFGHIJ, "
                                      "REPEAT('a', 300) AS TEXTO FROM ITENS WHERE QTD = 7");
    std::vector<ColunaExportada> todas = colunasDasLinhas(linhas);
    // Exporting only the last three of five columns means the writer must number them 0, 1 and 2,
    // not 2, 3 and 4.
    const std::vector<ColunaExportada> visiveis = {todas[2], todas[3], todas[4]};
    const auto r = registros(conteudo(xls(linhas, visiveis)));
    std::vector<std::string> larguras, celulas;
    for (const auto& [tipo, dados] : r) {
        // Keeps only the label records of the single data row, leaving the header labels out.
        if (tipo == 36) larguras.push_back(dados);
        if (tipo == 4 && dados[0] == 1) celulas.push_back(dados);
    }
    EXPECT_EQ(larguras, (std::vector<std::string>{
                            std::string("\x00\x00\x00\x50", 4),  // varchar(200): capped at 80 characters
                            std::string("\x01\x01\x00\x1f", 4),  // 10-character title over 30: 31
                            std::string("\x02\x02\x00\x15", 4),  // an expression's text: 20 + 1
                        }));
    ASSERT_EQ(celulas.size(), 3u);
    // Bytes 2 and 3 of the third label hold its column, 2, not the query position 4.
    EXPECT_EQ(celulas[2].substr(2, 2), std::string("\x02\x00", 2)) << "column index counts visible columns only";
    // The text length is one byte, so the 300 characters are truncated to 255; the record is the 8
    // bytes before the text plus those 255.
    EXPECT_EQ(static_cast<unsigned char>(celulas[2][7]), 255u) << "300 bytes cut to 255";
    EXPECT_EQ(celulas[2].size(), 8u + 255u);

    // WHERE 1 = 0 yields the columns with no rows.
    const db::ResultSet vazio = abre("SELECT NOME, QTD FROM ITENS WHERE 1 = 0");
    std::vector<int> tipos;
    std::string dimensoes;
    for (const auto& [tipo, dados] : registros(conteudo(xls(vazio, colunasDasLinhas(vazio))))) {
        tipos.push_back(tipo);
        if (tipo == 0) dimensoes = dados;
    }
    // With no rows the file still has its full preamble, the two header labels and EOF: BOF, two
    // fonts, two widths, six formats, dimensions, two labels, end.
    EXPECT_EQ(tipos, (std::vector<int>{9, 49, 49, 36, 36, 30, 30, 30, 30, 30, 30, 0, 4, 4, 10}));
    EXPECT_EQ(dimensoes, std::string("\x00\x00\x00\x00\x00\x00\x01\x00", 8)) << "last row 0";
}

// For each case the writer must return false, report a message containing the expected text, and
// leave nothing at the path it reports.
TEST_F(SpreadsheetExport, XlsRefusalsAndFailuresLeaveNoFile) {
    struct Caso {
        std::string sql;
        std::string mensagem;
    };
    const std::vector<Caso> casos = {
        {"SELECT G FROM generate_series(1, 70000) G", "65.535 linhas"},
        {"SELECT 1 AS C" + [] {
             std::string s;
             for (int i = 2; i <= 257; ++i) s += ", 1 AS C" + std::to_string(i);
             return s;
         }(), "256 colunas"},
        {"SELECT QTD, CAST('ab' AS bytea) AS B FROM ITENS", "Tipo [bytea] do campo [B] não foi tratado."},
    };
    for (const Caso& c : casos) {
        const db::ResultSet linhas = abre(c.sql);
        const fs::path arquivo = xls(linhas, colunasDasLinhas(linhas), false);
        EXPECT_NE(erro_.find(c.mensagem), std::string::npos) << erro_;
        EXPECT_FALSE(fs::exists(arquivo)) << c.mensagem;
    }
    // Exactly 65,535 rows is the largest result accepted.
    const db::ResultSet limite = abre("SELECT G FROM generate_series(1, 65535) G");
    EXPECT_TRUE(fs::exists(xls(limite, colunasDasLinhas(limite)))) << "65,535 rows still fit";
}

// escreveXlsx writes the title in row 0, the headers in row 1 and the data from row 2, returning
// false with a message in erro on failure.
TEST_F(SpreadsheetExport, XlsxHoldsTitleHeaderNumbersAndDates) {
    const db::ResultSet linhas = abre(
        "SELECT NOME, QTD, PRECO, DIA, MOMENTO, HORA, TO_CHAR(QTD, 'FM000') AS CODIGO, NOTA FROM ITENS "
        "ORDER BY QTD NULLS LAST");
    const fs::path arquivo = pasta_ / "saida.xlsx";
    std::string erro;
    ASSERT_TRUE(escreveXlsx(arquivo, "Vendas de março", linhas, colunasDasLinhas(linhas), erro)) << erro;
    const json folha = le(arquivo);
    // Title, header and the filled row: the all-NULL row is missing from what the reader returns.
    ASSERT_EQ(folha.size(), 3u) << "the all-NULL last row writes no cell at all";
    EXPECT_EQ(folha[0]["cells"][0], (json{"text", "Vendas de março", "General"}));
    EXPECT_EQ(folha[1]["cells"][1], (json{"text", "QTD", "General"}));
    // Each cell is [kind, value, number format]; dates come back as ISO text and times as the time
    // alone.
    const json esperado = json::array({
        {"text", "Pé", "General"},
        {"int", 7, "0"},
        {"float", 2.5, "#,##0.0000"},
        {"date", "2024-01-31T00:00:00", "dd/mm/yyyy"},
        {"date", "2024-01-31T13:30:00", "dd/mm/yyyy hh:mm:ss"},
        {"date", "13:30:00", "hh:mm:ss"},
        {"text", "007", "General"},
        {"text", "nota", "General"},
    });
    EXPECT_EQ(folha[2]["cells"], esperado);
}

// With a group column, rows are gathered by group in order of first appearance (Sul before Norte):
// a level-0 row with the group value, its rows at level 1, then a subtotal row; the grand total
// closes the sheet.
TEST_F(SpreadsheetExport, XlsxOfATableHasItsGroupsAsOutlineLevelsAndItsTotals) {
    const db::ResultSet linhas = abre(
        "SELECT * FROM (VALUES ('Sul', 'a', 1, 1.25), ('Norte', 'b', 2, 0.1), ('Sul', 'c', 3, 0.2)) V(REGIAO, NOME, QTD, PESO)");
    std::vector<ColunaExportada> colunas = colunasDasLinhas(linhas);
    struct Caso {
        const char* nome;
        TotaisPlanilha totais;
        std::vector<std::pair<int, json>> linhas;  // outline level, cells from the first data row on
    };
    // A cell the reader sees as empty, with no value or format.
    const json vazio = {"empty", "", ""};
    // First case, traced: Sul sums QTD 1 + 3 = 4 and PESO 1.25 + 0.2 = 1.45; Norte gives 2 and
    // 0.1; the total counts QTD rows (CONTADOR) as 3 and sums PESO as 1.45 + 0.1 = 1.55. Second
    // case: MEDIA of QTD is (1 + 2 + 3) / 3 = 2, and PESO without soma stays empty.
    const std::vector<Caso> casos = {
        {"groups with subtotals and a grand total that counts one column",
         {.colunaGrupo = 0, .totalGrupo = true, .totalGeral = true, .soma = {false, false, true, true},
          .tipoTotal = {"", "", "CONTADOR", "SOMA"}},
         {{0, {{"text", "Sul", "General"}, vazio, vazio, vazio}},
          {1, {{"text", "Sul", "General"}, {"text", "a", "General"}, {"int", 1, "0"}, {"float", 1.25, "#,##0.0000"}}},
          {1, {{"text", "Sul", "General"}, {"text", "c", "General"}, {"int", 3, "0"}, {"float", 0.2, "#,##0.0000"}}},
          {0, {{"text", "Subtotal", "General"}, vazio, {"int", 4, "0"}, {"float", 1.45, "#,##0.0000"}}},
          {0, {{"text", "Norte", "General"}, vazio, vazio, vazio}},
          {1, {{"text", "Norte", "General"}, {"text", "b", "General"}, {"int", 2, "0"}, {"float", 0.1, "#,##0.0000"}}},
          {0, {{"text", "Subtotal", "General"}, vazio, {"int", 2, "0"}, {"float", 0.1, "#,##0.0000"}}},
          {0, {{"text", "Total", "General"}, vazio, {"int", 3, "0"}, {"float", 1.55, "#,##0.0000"}}}}},
        {"no groups, an average as the grand total",
         {.totalGeral = true, .soma = {false, false, true, false}, .tipoTotal = {"", "", "MEDIA", ""}},
         {{0, {{"text", "Sul", "General"}, {"text", "a", "General"}, {"int", 1, "0"}, {"float", 1.25, "#,##0.0000"}}},
          {0, {{"text", "Norte", "General"}, {"text", "b", "General"}, {"int", 2, "0"}, {"float", 0.1, "#,##0.0000"}}},
          {0, {{"text", "Sul", "General"}, {"text", "c", "General"}, {"int", 3, "0"}, {"float", 0.2, "#,##0.0000"}}},
          {0, {{"text", "Total", "General"}, vazio, {"int", 2, "0"}, vazio}}}},
    };
    for (const Caso& c : casos) {
        const fs::path arquivo = pasta_ / "tabela.xlsx";
        std::string erro;
        // Each case writes over the same file path.
        ASSERT_TRUE(escreveXlsx(arquivo, "Carteira", linhas, colunas, erro, c.totais)) << erro;
        const json folha = le(arquivo);
        // Two extra rows for the title and the header above the data.
        ASSERT_EQ(folha.size(), c.linhas.size() + 2) << c.nome << folha.dump();
        for (size_t i = 0; i < c.linhas.size(); ++i) {
            EXPECT_EQ(folha[i + 2]["level"], c.linhas[i].first) << c.nome << " row " << i;
            const json& celulas = folha[i + 2]["cells"];
            for (size_t k = 0; k < celulas.size(); ++k) {
                const json& esperado = c.linhas[i].second[k];
                EXPECT_EQ(celulas[k][0], esperado[0]) << c.nome << " row " << i << " col " << k;
                // Float values get a tolerance, as 1.45 and 1.55 are sums of doubles.
                if (esperado[1].is_number_float())
                    EXPECT_NEAR(celulas[k][1].get<double>(), esperado[1].get<double>(), 1e-9) << c.nome << " row " << i;
                else
                    EXPECT_EQ(celulas[k][1], esperado[1]) << c.nome << " row " << i << " col " << k;
                EXPECT_EQ(celulas[k][2], esperado[2]) << c.nome << " row " << i << " col " << k;
            }
        }
    }
}

}  // namespace
}  // namespace vbi::dashboard::test
