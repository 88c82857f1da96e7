// Writing a dashboard file from a real database: the fixed column lists still
// match the schema, the file matches a fixture for the format rules, each
// indicator is written once with its items and ranges, and the ID marking.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/company.hpp"
#include "transfer/export_columns.hpp"
#include "transfer/export_dashboard.hpp"

namespace vbi::transfer {
namespace {

// Dashboard 60 "Vendas/Mês": card 30 drills to 31, which drills to 32; card 33
// drills to 32 too; a real-time filter widget points at filter 80, whose list
// query 11 is not behind any indicator. Dashboard 61 has no widgets.
const char* const kPaineis = R"SQL(
INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (1, 'Vendas/Região'), (2, 'Açúcar "doce"'), (3, 'Painéis'), (4, 'Sobra');
INSERT INTO CADCONSULTA (ID, DESCRICAO, QUERY, ID_CATEGORIA, FILTRO) VALUES
  (10, 'Vendas', E'SELECT *\nFROM V WHERE A = :A &F', 1, 0), (11, 'Filiais', 'SELECT 1', 2, 1), (12, 'Sobra', 'x', 4, 0);
INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES
  (21, 10, 'VALOR', 'Valor', 'N', 1), (20, 11, 'FILIAL', 'Filial', NULL, 0), (22, 12, 'X', 'X', NULL, 0);
INSERT INTO CADINDICADOR (ID, DESCRICAO, TP_INDICADOR, ID_CONSULTA, ID_CATEGORIA, DRILLDOWN, ID_IND_DRILLDOWN) VALUES
  (32, 'Detalhe', 'TABELA', 10, 2, 0, NULL), (31, 'Meio', 'GRAFICO', 10, 1, 1, 32),
  (30, 'Total', 'CARD', 10, 1, 1, 31), (33, 'Outro', 'CARD', 10, 1, 1, 32);
UPDATE CADINDICADOR SET DRILLDOWN = NULL WHERE ID = 32;
INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, TXT_CARD) VALUES (40, 30, 'VALOR', 1, 'R$'), (41, 32, 'VALOR', 2, NULL);
INSERT INTO IND_ITENS_PARAM (ID, ID_IND_ITENS, TIPO, VALOR_INI, VALOR_FIM) VALUES (50, 40, 'FAIXA', 1.5, NULL), (51, 41, 'IGUAL', 2, 10.25);
INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA, TIMER) VALUES (60, 'Vendas/Mês', 3, NULL), (61, 'Vazio', 3, 5);
INSERT INTO DASHFILTROS (ID, MACRO, ID_CONSULTA, ID_DASHBOARD, CODIGO, TIPO_FILTRO, VISIVEL, ID_ORDENACAO) VALUES
  (80, 'F', 11, 60, 'FILIAL IN (:F)', 'LISTA', 1, 0);
INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR, TOP, "LEFT", LARGURA, ALTURA, IND_FILTRO) VALUES
  (70, 60, 30, 0, 0, 200, 100, 0), (71, 60, 33, 0, 210, 200, 100, NULL), (72, 60, 80, 110, 0, 300, 40, 1);
)SQL";

class ExportDashboard : public ::testing::Test {
protected:
    void SetUp() override {
        database_ = std::make_unique<test::TestDatabase>("export_dashboard");
        test::preparaEmpresa(*database_, {});
        const std::string paineis = kPaineis;
        for (std::size_t inicio = 0, fim; (fim = paineis.find(";\n", inicio)) != std::string::npos; inicio = fim + 2)
            database_->exec(paineis.substr(inicio, fim - inicio));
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
