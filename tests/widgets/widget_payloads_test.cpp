// What each widget sends the browser, built from a small seeded indicator and
// a real query: the texts in their display formats, the table's totals and
// range styles, the chart's axes and categories, the circle's value and title.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/company.hpp"
#include "widgets/card_widget.hpp"
#include "widgets/chart_widget.hpp"
#include "widgets/circle_widget.hpp"
#include "widgets/table_widget.hpp"

namespace vbi::widgets {
namespace {

using nlohmann::json;

// Shares one test database across every test of the suite. SetUpTestSuite seeds it once, the
// helpers read the seeded catalogue back, and TearDownTestSuite frees it; the tests read the
// seeded rows but never write them.
class WidgetPayloads : public ::testing::Test {
protected:
    // Runs once before the suite's first test and builds the catalogue every test reads: query 2
    // with six fields, indicator 10 as a grouped, paged table, 11 and 12 as charts, and 13 and 14
    // as progress circles, with 14 given no items at all.
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("widgets_payloads");
        test::preparaEmpresa(*database_, {});
        // ANO and DIA are category items (AGRUPADOR 1, SERIE NULL), and CHART_SERIE_OPOSTA 1 puts
        // a series on the opposite axis. Items 51 and 50 go in out of ID order, and the circle
        // test expects QTD, which is item 51's field. The IND_ITENS_PARAM rows give VALOR (item
        // 21) two overlapping ranges, 0–100 bold and 50–200 grey, and give SITUACAO (item 23) an
        // equality match on 'atrasado'.
        for (const char* sql : {
                 "INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (1, 'Comercial')",
                 "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES (2, 'Vendas', 1, 'x')",
                 "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES"
                 " (3, 2, 'REGIAO', 'Região', 'TEXTO', 10), (4, 2, 'VALOR', 'Valor', 'NUMERO', 20),"
                 " (5, 2, 'QTD', 'Quantidade', 'INTEIRO', 30), (6, 2, 'SITUACAO', 'Situação', 'texto', 40),"
                 " (7, 2, 'ANO', 'Ano', 'INTEIRO', 50), (8, 2, 'DIA', 'Dia', 'data', 60)",
                 "INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, TP_INDICADOR, AGRUP_TABELA,"
                 " AGRUP_CAMPO_TABELA, TABELA_TOTAL_GRUPO, TABELA_TOTAL_GERAL, PAGINA_GRID) VALUES"
                 " (10, 'Tabela', 2, 1, 'Tabela', 1, 'REGIAO', 1, 1, 1),"
                 " (11, 'Gráfico', 2, 1, 'Grafico', 0, NULL, 0, 0, 0),"
                 " (12, 'Só oposta', 2, 1, 'Grafico', 0, NULL, 0, 0, 0),"
                 " (13, 'Ocupação d''água', 2, 1, 'Progress', 0, NULL, 0, 0, 0),"
                 " (14, 'Sem série', 2, 1, 'Progress', 0, NULL, 0, 0, 0)",
                 "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, ATIVA_TOTALIZADOR,"
                 " TIPO_TOTALIZADOR, TP_GRAFICO, COR_SERIE, CHART_SERIE_OPOSTA, TXT_CARD, ID_ORDENACAO) VALUES"
                 " (20, 10, 'REGIAO', 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 10),"
                 " (21, 10, 'VALOR', 1, NULL, 1, 'Media', NULL, NULL, 0, NULL, 20),"
                 " (22, 10, 'QTD', 1, NULL, 1, 'Soma', NULL, NULL, 0, NULL, 30),"
                 " (23, 10, 'SITUACAO', 1, NULL, 1, 'Contador', NULL, NULL, 0, NULL, 40),"
                 " (30, 11, 'ANO', NULL, 1, 0, NULL, NULL, NULL, 0, NULL, 10),"
                 " (31, 11, 'VALOR', 1, NULL, 0, NULL, 'Colunas', '$003543EA', 0, NULL, 20),"
                 " (32, 11, 'QTD', 1, NULL, 0, NULL, 'Linhas', 'clGray', 1, NULL, 30),"
                 " (40, 12, 'DIA', NULL, 1, 0, NULL, NULL, NULL, 0, NULL, 10),"
                 " (41, 12, 'QTD', 1, NULL, 0, NULL, 'Linhas', NULL, 1, NULL, 20),"
                 " (51, 13, 'QTD', 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 20),"
                 " (50, 13, 'VALOR', 1, NULL, 0, NULL, NULL, NULL, 0, NULL, 10)",
                 "INSERT INTO IND_ITENS_PARAM (ID, ID_IND_ITENS, TIPO, NEGRITO, COR_FAIXA, VALOR_INI, VALOR_FIM, TXT_IGUAL)"
                 " VALUES (60, 21, 'FAIXA', 1, '$000000FF', 0, 100, NULL),"
                 " (61, 21, 'FAIXA', 0, 'clGray', 50, 200, NULL),"
                 " (62, 23, 'IGUAL', 0, '$00008000', 0, 0, 'atrasado')",
             })
            database_->exec(sql);
    }
    // Runs once after the suite's last test; database_ belongs to the fixture and is freed only
    // here.
    static void TearDownTestSuite() { delete database_; }

    // The query of the seeded catalogue entry over the rows given as a VALUES list.
    static std::unique_ptr<QueryIndicador> query(const std::string& valores) {
        // Builds the query under the id "2" with the seeded field formats and opens it at once, so
        // the returned query already holds its rows. The derived-table alias names the VALUES
        // columns after the fields seeded for query 2, so each row in a caller's list must give
        // six values in the order REGIAO, VALOR, QTD, SITUACAO, ANO, DIA.
        auto q = std::make_unique<QueryIndicador>(
            "query_2_1", "2",
            "SELECT * FROM (VALUES " + valores + ") AS T (REGIAO, VALOR, QTD, SITUACAO, ANO, DIA)",
            formatosDaConsulta(database_->db(), "2"));
        q->abre(database_->db(), 30);
        return q;
    }
    // Dereferences leIndicador's result with no check; every caller passes one of the IDs 10 to 14
    // seeded above.
    static DefinicaoIndicador definicao(const std::string& id) { return *leIndicador(database_->db(), id); }

    // Null until SetUpTestSuite runs; every test of this fixture reaches the database through it.
    static test::TestDatabase* database_;
};

test::TestDatabase* WidgetPayloads::database_ = nullptr;

// Four rows in two groups, Sul then Norte. They cover a value that rounds to zero at two decimals
// (-0.004), thousands separators (1000, 1234.5), SITUACAO written in two cases against the
// lowercase equality match, and a last row whose QTD, SITUACAO and DIA are NULL.
constexpr const char* kLinhas =
    "('Sul', 100.00::numeric, 1000, 'ATRASADO', 2025, DATE '2025-03-05'),"
    "('Sul', 100.01, 234, 'Atrasado', 2025, DATE '2025-03-06'),"
    "('Norte', -0.004, 5, 'em dia', 2026, DATE '2026-01-31'),"
    "('Norte', 1234.5, NULL, NULL, 2026, NULL)";

// Builds the table from indicator 10 with its ranges. Each column's ordem gives its sort kind: t
// for the text fields REGIAO and SITUACAO, n for the numbers VALOR and QTD.
TEST_F(WidgetPayloads, TableTextsSortValuesGroupsTotalsAndRangeStyles) {
    const auto q = query(kLinhas);
    const TTableBI tabela("w1", definicao("10"), carregaItensIndicador(database_->db(), "10"),
                          carregaFaixasIndicador(database_->db(), "10"), q.get());
    const json d = json::parse(tabela.dados());
    EXPECT_TRUE(d["paginado"].get<bool>());
    EXPECT_TRUE(d["agrupado"].get<bool>());
    std::vector<std::string> ordens;
    for (const json& c : d["colunas"]) ordens.push_back(c["ordem"]);
    EXPECT_EQ(ordens, (std::vector<std::string>{"t", "n", "n", "t"}));
    // Per row: REGIAO; VALOR text and raw; QTD text and raw; SITUACAO; the group; the styles.
    EXPECT_EQ(d["linhas"][0], json::parse(R"(["Sul","100,00",100.00,"1.000",1000,"ATRASADO","Sul",{"1":"b#808080","3":"#008000"}])"));
    EXPECT_EQ(d["linhas"][1], json::parse(R"(["Sul","100,01",100.01,"234",234,"Atrasado","Sul",{"1":"#808080","3":"#008000"}])"))
        << "100.01 is past the red range; the range listed last gives its colour";
    EXPECT_EQ(d["linhas"][2][1], "0,00") << "never -0,00";
    // 1234.5 is outside both ranges and SITUACAO is NULL, so this row has no style object; the
    // NULL QTD gives an empty text and a null raw value.
    EXPECT_EQ(d["linhas"][3], json::parse(R"(["Norte","1.234,50",1234.5,"",null,"","Norte"])"));
    // Grand totals over every row; subtotals per group, integers plain.
    EXPECT_EQ(d["totais"], json::parse(R"({"1":"358,63 ","2":"1.239,00 "})")) << "average of 4 rows; the count column is text";
    // Sul's QTD subtotal is 1000 + 234 = 1234, written with no separator or decimals.
    EXPECT_EQ(d["subtotais"]["Sul"], json::parse(R"({"1":"200,01 ","2":"1234"})"));
    // Norte's QTD subtotal is 5, since the other Norte row has a NULL QTD.
    EXPECT_EQ(d["subtotais"]["Norte"], json::parse(R"({"1":"1.234,50 ","2":"5"})"));
}

// With no rows the average has no row count to divide by, yet both grand totals must still come
// out as zero in display format.
TEST_F(WidgetPayloads, TableAverageOverNoRowsIsZero) {
    const auto q = query("('x', 1, 1, 'x', 1, DATE '2025-01-01')");
    // Appending WHERE 1 = 0 empties the result. query() has already opened the query, so it is
    // opened again for the new SQL to take effect.
    q->query().setSql(q->query().sql() + " WHERE 1 = 0");
    q->abre(database_->db(), 30);
    const TTableBI tabela("w1", definicao("10"), carregaItensIndicador(database_->db(), "10"), {}, q.get());
    const json d = json::parse(tabela.dados());
    EXPECT_TRUE(d["linhas"].empty());
    EXPECT_EQ(d["totais"]["1"], "0,00 ");
    EXPECT_EQ(d["totais"]["2"], "0,00 ");
}

// Indicator 11 puts VALOR on axis 0 and QTD on the opposite axis 1. Categories follow the rows one
// to one, repeats included; dates show as dd/mm/yyyy, and a NULL DIA becomes an empty string.
TEST_F(WidgetPayloads, ChartAxesSeriesAndCategoriesAsTheDatabaseHoldsThem) {
    const auto q = query(kLinhas);
    struct Caso {
        std::string indicador;
        int eixos;
        std::vector<int> eixoDasSeries;
        std::vector<std::string> categorias;
    };
    const std::vector<Caso> casos = {
        {"11", 2, {0, 1}, {"2025", "2025", "2026", "2026"}},
        {"12", 2, {1}, {"05/03/2025", "06/03/2025", "31/01/2026", ""}},  // a lone opposite series still has its axis
    };
    for (const Caso& caso : casos) {
        const TpanelBI grafico("w1", definicao(caso.indicador), carregaItensIndicador(database_->db(), caso.indicador), q.get());
        const json d = json::parse(grafico.dados());
        EXPECT_EQ(d["eixos"], caso.eixos) << caso.indicador;
        std::vector<int> eixos;
        for (const json& s : d["series"]) eixos.push_back(s["eixo"]);
        EXPECT_EQ(eixos, caso.eixoDasSeries) << caso.indicador;
        EXPECT_EQ(d["categorias"].get<std::vector<std::string>>(), caso.categorias) << caso.indicador;
    }
    const TpanelBI grafico("w1", definicao("11"), carregaItensIndicador(database_->db(), "11"), q.get());
    const json d = json::parse(grafico.dados());
    EXPECT_EQ(d["tipo"], "line") << "the last series' kind";
    // Series 0 takes the raw VALOR of each row in order. Its '$003543EA' colour reads as #EA4335,
    // and series 1's clGray reads as #808080.
    EXPECT_EQ(d["series"][0], json::parse(R"({"nome":"Valor","tipo":"column","cor":"#EA4335","eixo":0,"valores":[100.00,100.01,-0.004,1234.5]})"));
    EXPECT_EQ(d["series"][1]["cor"], "#808080");
    // ponto takes the series index, then the point index. Series 1 is QTD, named by its DESC_CAMPO
    // 'Quantidade', and point 2 is the third row, from 2026.
    const auto ponto = grafico.ponto(1, 2);
    ASSERT_TRUE(ponto);
    EXPECT_EQ(ponto->categoria, "2026");
    EXPECT_EQ(ponto->serie, "Quantidade");
    EXPECT_FALSE(grafico.ponto(2, 0)) << "no third series was sent";
    EXPECT_FALSE(grafico.ponto(0, 4)) << "no fifth point was sent";
}

// Each case opens its own one-row query in which only QTD varies. The ring value is QTD's raw
// number. The title is its display text: whole with thousands dots, or rounded and followed by %
// when PercValor is set. So 75.4 gives 75%, and NULL gives % with value 0.
TEST_F(WidgetPayloads, CircleRingGetsTheRawNumberAndTheTitleItsFormattedText) {
    struct Caso {
        std::string valores;
        bool percentual;
        std::string titulo;
        json valor;
    };
    const std::vector<Caso> casos = {
        {"('a', 0, 1000000, 'x', 1, NULL)", false, "1.000.000", 1000000},
        {"('a', 0, 75.4, 'x', 1, NULL)", true, "75%", 75.4},
        {"('a', 0, 1234, 'x', 1, NULL)", false, "1.234", 1234},
        {"('a', 0, NULL, 'x', 1, NULL)", true, "%", 0},
    };
    for (const Caso& caso : casos) {
        const auto q = query(caso.valores);
        TProgressCircle circulo(database_->db(), "w1", definicao("13"), carregaItensIndicador(database_->db(), "13"), q.get());
        // titulo and PercValor are set after construction and before dados(); caption repeats
        // titulo with its apostrophe unescaped.
        circulo.titulo = "Ocupação d'água";
        circulo.PercValor = caso.percentual;
        const json d = json::parse(circulo.dados());
        EXPECT_EQ(d["title"], caso.titulo) << caso.valores;
        EXPECT_EQ(d["value"], caso.valor) << "the last series item by ID gives the value: " << caso.valores;
        EXPECT_EQ(d["caption"], "Ocupação d'água");
    }
    const auto q = query(kLinhas);
    // Indicator 14, with no items and no titulo set, yields every field empty or zero.
    const TProgressCircle semSerie(database_->db(), "w1", definicao("14"), {}, q.get());
    EXPECT_EQ(json::parse(semSerie.dados()), json::parse(R"({"title":"","caption":"","cor":"","rotacao":0,"value":0})"));
}

// The card shows the first row only, one entry per item of indicator 10, so 100.00 becomes 100,00
// and 1000 becomes 1.000. With no query every entry is empty.
TEST_F(WidgetPayloads, CardLinesShowTheFirstRowInDisplayFormat) {
    const auto q = query(kLinhas);
    const TCardBI card("w1", definicao("10"), carregaItensIndicador(database_->db(), "10"), q.get());
    EXPECT_EQ(json::parse(card.dados()), json::parse(R"(["Sul","100,00","1.000","ATRASADO"])"));
    const TCardBI vazio("w2", definicao("10"), carregaItensIndicador(database_->db(), "10"), nullptr);
    EXPECT_EQ(json::parse(vazio.dados()), json::parse(R"(["","","",""])")) << "a query without rows shows empty values";
}

// Items are built in memory with no database: item 10's TXT_CARD holds markup that must come out
// escaped, and item 20's is empty. While titulo, LoadImage and CorTopo are unset, the frame leaves
// out their parts. Once they are set, the backslash path becomes a rooted URL with forward
// slashes, and $00B48246 becomes #4682B4.
TEST(CardFrame, LeavesOutWhatIsEmptyAndEscapesWhatIsNot) {
    ListaIndicador itens = {{"10", {{"CAMPO", "A"}, {"TXT_CARD", "Total <b>:"}}}, {"20", {{"CAMPO", "B"}, {"TXT_CARD", ""}}}};
    TCardBI card("w1", {}, itens, nullptr);
    std::string html = card.moldura();
    EXPECT_EQ(html.find("<img"), std::string::npos) << "no picture";
    EXPECT_EQ(html.find("title="), std::string::npos) << "no hint";
    EXPECT_EQ(html.find("subtitleCard2"), std::string::npos) << "no title";
    EXPECT_NE(html.find("Total &lt;b&gt;: </span>"), std::string::npos);
    EXPECT_EQ(html.find("<span class=\"titleCard2\"> </span>"), std::string::npos) << "an empty TXT_CARD gives only the value";

    card.titulo = "Faturamento";
    card.LoadImage = "files\\images\\soja.png";
    card.CorTopo = "$00B48246";
    html = card.moldura();
    EXPECT_NE(html.find("<img class=\"vbi-card-imagem\" src=\"/files/images/soja.png\""), std::string::npos);
    EXPECT_NE(html.find("background:#4682B4"), std::string::npos);
    EXPECT_NE(html.find(">Faturamento</span>"), std::string::npos);
}

// Sizes and positions arrive as strings and are rounded half to even: 312.4 to 312, 312.6 to 313,
// 99.5 to 100, -4.5 to -4 and 20.49 to 20. A string that does not parse leaves the width as it
// was.
TEST(WidgetGeometry, BrowserSizesAndPositionsRoundToWholePixelsHalvesToEven) {
    TCardBI card("w1", {}, {}, nullptr);
    card.redimensiona("312.4", "180");
    EXPECT_EQ(card.geometria.largura, 312);
    EXPECT_EQ(card.geometria.altura, 180);
    card.redimensiona("312.6", "99.5");
    EXPECT_EQ(card.geometria.largura, 313);
    EXPECT_EQ(card.geometria.altura, 100);
    card.redimensiona("abc", "10");
    EXPECT_EQ(card.geometria.largura, 313) << "an unreadable size is ignored";
    card.move("-4.5", "20.49");
    EXPECT_EQ(card.geometria.left, -4) << "a half goes to the even neighbour";
    EXPECT_EQ(card.geometria.top, 20);
}

}  // namespace
}  // namespace vbi::widgets
