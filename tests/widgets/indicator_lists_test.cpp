// The item and range lists of an indicator, read from a small definition:
// positions that repeat, columns gone from the query, NULLs, accents, and the
// JSON text whose repeated member names a JSON object would merge.
#include <gtest/gtest.h>

#include "support/company.hpp"
#include "widgets/indicator_lists.hpp"

namespace vbi::widgets {
namespace {

using Campos = std::vector<std::pair<std::string, std::string>>;

// The fixture shares one database across every test in the suite. SetUpTestSuite builds it once,
// so each test must leave its rows unchanged.
class ListasIndicador : public ::testing::Test {
protected:
    // The rows are inserted out of ID order on purpose. Items 11 and 12 share position 20. Item 13
    // names GONE, which query 2 has no CONSULTACAMPO row for. Ranges 20 and 21 hang on item 11,
    // range 22 on item 12 and range 23 on item 13.
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("widgets_lists");
        test::preparaEmpresa(*database_, {});
        for (const char* sql : {
                 "INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (1, 'Comercial')",
                 "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES (2, 'Vendas', 1, 'SELECT 1')",
                 "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES"
                 " (3, 2, 'REGIAO', 'Região', 'TEXTO', 10), (4, 2, 'VALOR', 'Valor \"bruto\"', 'NUMERO', 20),"
                 " (5, 2, 'QTD', NULL, 'INTEIRO', 30)",
                 "INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, TP_INDICADOR) VALUES"
                 " (6, 'Vendas por região', 2, 1, 'Grafico')",
                 // Two series share position 20; GONE is no longer a field of the query.
                 "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, TXT_CARD, TP_GRAFICO,"
                 " COR_SERIE, ATIVA_TOTALIZADOR, TIPO_TOTALIZADOR, CHART_SERIE_OPOSTA, ID_ORDENACAO) VALUES"
                 " (12, 6, 'QTD', 1, NULL, NULL, 'Linha', 'clGray', 0, NULL, 1, 20),"
                 " (11, 6, 'VALOR', 1, NULL, 'Total à vista', 'Barra', '$00B48246', 1, 'Soma', 0, 20),"
                 " (10, 6, 'REGIAO', NULL, 1, NULL, NULL, NULL, 0, NULL, 0, 10),"
                 " (13, 6, 'GONE', 1, NULL, NULL, 'Barra', NULL, 0, NULL, 0, 30)",
                 "INSERT INTO IND_ITENS_PARAM (ID, ID_IND_ITENS, TIPO, NEGRITO, COR_FAIXA, VALOR_INI, VALOR_FIM, TXT_IGUAL)"
                 " VALUES (21, 11, 'FAIXA', 1, '$000000FF', 1000.5, NULL, NULL),"
                 " (20, 11, 'IGUAL', 0, 'clGray', 0, 0, 'zero'),"
                 " (22, 12, 'IGUAL', 0, 'clRed', 0, 0, 'nada'),"
                 " (23, 13, 'FAIXA', 0, 'clRed', 5, 10, NULL)",
             })
            database_->exec(sql);
    }
    // The suite owns the raw pointer and frees it after the last test of the suite.
    static void TearDownTestSuite() { delete database_; }

    static test::TestDatabase* database_;
};

// The pointer stays null until SetUpTestSuite runs.
test::TestDatabase* ListasIndicador::database_ = nullptr;

// The GONE item is dropped, leaving three items. Each item's nome is its ID_ORDENACAO written as
// text, so two of them are "20".
TEST_F(ListasIndicador, ItemsInPositionOrderWithRepeatsAndWithoutColumnsGoneFromTheQuery) {
    const ListaIndicador itens = carregaItensIndicador(database_->db(), "6");
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_EQ(itens[0].nome, "10");
    EXPECT_EQ(itens[1].nome, "20");
    EXPECT_EQ(itens[2].nome, "20");
    // The campos come in a fixed order, not sorted by name. DESC_CAMPO and TIPO_CAMPO come from
    // the query's field row. A NULL AGRUPADOR reads as "". The flags read as "0" or "1".
    EXPECT_EQ(itens[1].campos, (Campos{{"CAMPO", "VALOR"},          {"DESC_CAMPO", "Valor \"bruto\""},
                                       {"ATIVA_TOTALIZADOR", "1"},  {"TIPO_TOTALIZADOR", "Soma"},
                                       {"TIPO_CAMPO", "NUMERO"},    {"ATIVA_MEMO", "0"},
                                       {"ID_INDICADOR", "6"},       {"TXT_CARD", "Total à vista"},
                                       {"ATIVA_FILTRO_TABELA", "0"}, {"SERIE", "1"},
                                       {"AGRUPADOR", ""},           {"CHART_SERIE_OPOSTA", "0"},
                                       {"COR_SERIE", "$00B48246"},  {"TP_GRAFICO", "Barra"}}));
    // Item 11 (VALOR) and item 12 (QTD) both sit at position 20, and the lower ID comes first.
    EXPECT_EQ(itens[2].campos[0].second, "QTD") << "ties in position go by ID";
    EXPECT_EQ(itens[2].campos[1].second, "") << "a NULL caption is an empty string";
    // Index 10 is AGRUPADOR. The REGIAO item was stored with grouping 1.
    EXPECT_EQ(itens[0].campos[10], (std::pair<std::string, std::string>{"AGRUPADOR", "1"}));
    // An indicator id with no items gives an empty list rather than an error.
    EXPECT_TRUE(carregaItensIndicador(database_->db(), "999").empty());
}

// Ranges go through the same filtering as items, and each takes its owning item's position as its
// name.
TEST_F(ListasIndicador, RangesInStartOrderTiesByIdWithDecimalCommas) {
    const ListaIndicador faixas = carregaFaixasIndicador(database_->db(), "6");
    // Range 23 belongs to item 13, whose column GONE is not a field of the query.
    ASSERT_EQ(faixas.size(), 3u) << "the range of a column gone from the query is left out";
    std::vector<std::string> ordem;
    // Index 7 holds TXT_IGUAL, so each entry pairs the range's name with its equality text.
    for (const MembroLista& m : faixas) ordem.push_back(m.nome + " " + m.campos[7].second);
    // Ranges are sorted by VALOR_INI. Ranges 20 and 22 both start at 0, so the lower ID, 20, goes
    // first. Range 21 starts at 1000.5 and comes last. All three are named "20" because items 11
    // and 12 both sit at position 20.
    EXPECT_EQ(ordem, (std::vector<std::string>{"20 zero", "20 nada", "20 "}));
    // VALOR_INI 1000.5 is written "1000,5", with a decimal comma but no thousands dot. A NULL
    // VALOR_FIM is "". CAMPO and TIPO_CAMPO come from the owning item and its query field.
    EXPECT_EQ(faixas[2].campos, (Campos{{"CAMPO", "VALOR"}, {"TIPO", "FAIXA"}, {"VALOR_INI", "1000,5"},
                                        {"VALOR_FIM", ""}, {"NEGRITO", "1"}, {"COR_FAIXA", "$000000FF"},
                                        {"TIPO_CAMPO", "NUMERO"}, {"TXT_IGUAL", ""}, {"SERIE", "1"}}));
}

// textoLista writes one member per list entry, named by its nome and holding an array with one
// object of its campos. The two "20" members therefore stay separate and keep their order. Double
// quotes are escaped, while the apostrophe, the accents and "</script>" pass through unchanged.
TEST(TextoLista, KeepsRepeatedNamesAndOrderAndEscapesValues) {
    const ListaIndicador lista = {
        {"20", {{"CAMPO", "B"}, {"TXT", "d'água \"x\" </script>"}}},
        {"10", {{"CAMPO", "A"}}},
        {"20", {{"CAMPO", "C"}}},
    };
    EXPECT_EQ(textoLista(lista),
              R"({"20":[{"CAMPO":"B","TXT":"d'água \"x\" </script>"}],"10":[{"CAMPO":"A"}],"20":[{"CAMPO":"C"}]})");
    // An empty list still writes an empty object.
    EXPECT_EQ(textoLista({}), "{}");
}

}  // namespace
}  // namespace vbi::widgets
