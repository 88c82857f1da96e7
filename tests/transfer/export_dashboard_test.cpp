// Writing a dashboard file from a real database: the fixed column lists still
// match the schema, the file matches a fixture for the format rules, each
// indicator is written once with its items and ranges, and the ID marking.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/company.hpp"
#include "transfer_fixture.hpp"
#include "transfer/export_columns.hpp"
#include "transfer/export_dashboard.hpp"

namespace vbi::transfer {
namespace {


class ExportDashboard : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = std::make_unique<test::TestDatabase>("export_dashboard");
        test::preparaEmpresa(*database_, {});
        test::semeiaPaineis(*database_);
    }
    std::unique_ptr<test::TestDatabase> database_;
};

std::string fixture(const std::string& nome) {
    std::ifstream in(std::string(VBI_SOURCE_DIR) + "/tests/transfer/" + nome, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string texto = s.str();
    while (!texto.empty() && texto.back() == '\n') texto.pop_back();
    return texto;
}

TEST_F(ExportDashboard, EveryFixedColumnListIsTheTablesOwnColumnOrder) {
    for (const auto& tabela : tabelasExportadas()) {
        std::vector<std::string_view> esperado(tabela.colunas);
        if (tabela.nome == "CADCONSULTA") esperado = {"ID", "DESCRICAO", "QUERY", "ID_CATEGORIA", "FILTRO", "IDEXPORTA"};
        db::Query q("SELECT UPPER(COLUMN_NAME) FROM INFORMATION_SCHEMA.COLUMNS WHERE UPPER(TABLE_NAME) = :T"
                    " AND TABLE_SCHEMA = CURRENT_SCHEMA ORDER BY ORDINAL_POSITION");
        q.text("T", std::string(tabela.nome));
        std::vector<std::string> real;
        for (const auto row : database_->db().open(q)) real.push_back(row[0].str());
        EXPECT_EQ(real, std::vector<std::string>(esperado.begin(), esperado.end())) << tabela.nome;
    }
}

TEST_F(ExportDashboard, TheFileMatchesTheFixtureWithEachIndicatorOnceAtItsFirstPlace) {
    const auto arquivo = exportaPainel(database_->db(), 60, false);
    ASSERT_TRUE(arquivo);
    EXPECT_EQ(arquivo->nomeArquivo, "Vendas Mês.txt");
    EXPECT_EQ(arquivo->descricao, "Vendas/Mês");
    EXPECT_EQ(arquivo->texto, fixture("painel_60.txt"));
}

// Places whose card is gone: a real-time filter's row deleted (or another
// dashboard's), an indicator deleted. The file is the one without them.
TEST_F(ExportDashboard, PlacesOfCardsThatAreGoneAreLeftOut) {
    database_->exec("INSERT INTO DASHFILTROS (ID, MACRO, ID_DASHBOARD) VALUES (82, 'G', 61)");
    database_->exec("INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR, IND_FILTRO) VALUES"
                    " (73, 60, 81, 1), (74, 60, 39, 0), (75, 60, 82, 1), (76, 60, 38, NULL)");
    const auto arquivo = exportaPainel(database_->db(), 60, false);
    ASSERT_TRUE(arquivo);
    EXPECT_EQ(arquivo->texto, fixture("painel_60.txt"));
}

TEST_F(ExportDashboard, TickingExportIdMarksEveryRowWithItsOwnId) {
    for (const bool exportaId : {false, true}) {
        const auto arquivo = exportaPainel(database_->db(), 60, exportaId);
        ASSERT_TRUE(arquivo);
        const std::string& t = arquivo->texto;
        // Every ID of the file is followed, within its row, by the IDEXPORTA
        // rewritten from it; count the rows whose IDEXPORTA is not "0".
        std::size_t marcados = 0, linhas = 0;
        for (auto pos = t.find("\"IDEXPORTA\":\""); pos != std::string::npos; pos = t.find("\"IDEXPORTA\":\"", pos + 1)) {
            ++linhas;
            if (t.compare(pos + 13, 2, "0\"") != 0) ++marcados;
        }
        EXPECT_EQ(linhas, 1u + 3 + 2 + 2 + 4 + 2 + 2 + 3 + 1) << exportaId;  // root and each row
        EXPECT_EQ(marcados, exportaId ? linhas : 0u) << exportaId;
        EXPECT_EQ(t.find("\"IDEXPORTA\":\"60\"") != std::string::npos, exportaId);
    }
}

TEST_F(ExportDashboard, ADashboardWithoutWidgetsGivesNoFileAndAMissingOneFails) {
    EXPECT_FALSE(exportaPainel(database_->db(), 61, false));
    EXPECT_THROW(exportaPainel(database_->db(), 999, false), std::runtime_error);
}

}  // namespace
}  // namespace vbi::transfer
