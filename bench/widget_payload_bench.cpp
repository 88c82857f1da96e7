// What a widget adds to a refresh: writing, from its open query, the data a
// 10,000-row table widget and a 12-category x 5-series chart send the
// browser, against fetching the same rows with the database layer alone
// (read-only, under the same time-out). Prints the medians, the ratios (goal:
// at most 1.3), the whole refresh against the bare fetch, and the bytes the
// table sends per row.
#include <cstdio>

#include "database/read_only_run.hpp"
#include "median_rounds.hpp"
#include "support/company.hpp"
#include "widgets/chart_widget.hpp"
#include "widgets/table_widget.hpp"

namespace {

// Nine rounds of each of the four timed lambdas.
constexpr int kRounds = 9;
// ORDER BY ID gives the table the same 10,000 rows in the same order every round.
constexpr const char* kTabela =
    "SELECT REGIAO, CLIENTE, VALOR, QUANTIDADE, DATA_VENDA, SITUACAO FROM BENCH_VENDAS ORDER BY ID";
// MES takes 12 values, so the chart gets 12 rows; the five aggregates after MES are its series.
constexpr const char* kGrafico =
    "SELECT MES, SUM(VALOR) AS VALOR, SUM(QUANTIDADE) AS QUANTIDADE, SUM(VALOR) / 2 AS META, COUNT(*) AS NOTAS,"
    " AVG(VALOR) AS MEDIA FROM BENCH_VENDAS GROUP BY MES ORDER BY MES";

}  // namespace

int main() {
    using namespace vbi;
    test::TestDatabase database("bench_widgets");
    test::preparaEmpresa(database, {});
    // LPAD makes the month text sort in month order: n = 1 gives 'M02', n = 11 gives 'M12', n = 12
    // gives 'M01', and 'M09' < 'M10' as text.
    database.exec(
        "CREATE TABLE BENCH_VENDAS AS SELECT n AS ID, 'Região ' || (n % 7) AS REGIAO, 'Cliente ' || (n % 500) AS CLIENTE,"
        " (n * 1.37)::NUMERIC(14,2) AS VALOR, (n % 97)::NUMERIC(10) AS QUANTIDADE,"
        " DATE '2025-01-01' + (n % 700) AS DATA_VENDA, CASE WHEN n % 9 = 0 THEN 'Atrasado' ELSE 'Em dia' END AS SITUACAO,"
        " 'M' || LPAD((n % 12 + 1)::TEXT, 2, '0') AS MES FROM generate_series(1, 10000) n");
    // These rows define consultas 2 (table) and 9 (chart), their fields and indicators 20 and 21
    // with their items, and the ids must match the ones read below. The unnest WITH ORDINALITY
    // insert numbers the chart series: VALOR with n = 1 becomes item 41 with order 20, up to MEDIA
    // as item 45 with order 60, after MES at order 10. The two IND_ITENS_PARAM rows attach a range
    // to item 31 (VALOR) and a match to item 34 (SITUACAO).
    for (const char* sql : {
             "INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (1, 'Bench')",
             "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES (2, 'Tabela', 1, 'x'), (9, 'Gráfico', 1, 'x')",
             "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES"
             " (3, 2, 'REGIAO', 'Região', 'TEXTO', 10), (4, 2, 'CLIENTE', 'Cliente', 'TEXTO', 20),"
             " (5, 2, 'VALOR', 'Valor', 'NUMERO', 30), (6, 2, 'QUANTIDADE', 'Quantidade', 'INTEIRO', 40),"
             " (7, 2, 'DATA_VENDA', 'Data', 'DATA', 50), (8, 2, 'SITUACAO', 'Situação', 'TEXTO', 60),"
             " (9, 9, 'MES', 'Mês', 'TEXTO', 10), (10, 9, 'VALOR', 'Valor', 'NUMERO', 20)",
             "INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, TP_INDICADOR, AGRUP_TABELA,"
             " AGRUP_CAMPO_TABELA, TABELA_TOTAL_GRUPO, TABELA_TOTAL_GERAL, PAGINA_GRID) VALUES"
             " (20, 'Tabela', 2, 1, 'Tabela', 1, 'REGIAO', 1, 1, 1), (21, 'Gráfico', 9, 1, 'Grafico', 0, NULL, 0, 0, 0)",
             "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, ATIVA_TOTALIZADOR, TIPO_TOTALIZADOR,"
             " TP_GRAFICO, ID_ORDENACAO) VALUES"
             " (30, 20, 'CLIENTE', 1, NULL, 0, NULL, NULL, 10), (31, 20, 'VALOR', 1, NULL, 1, 'Soma', NULL, 20),"
             " (32, 20, 'QUANTIDADE', 1, NULL, 1, 'Media', NULL, 30), (33, 20, 'DATA_VENDA', 1, NULL, 0, NULL, NULL, 40),"
             " (34, 20, 'SITUACAO', 1, NULL, 0, NULL, NULL, 50), (40, 21, 'MES', NULL, 1, 0, NULL, NULL, 10)",
             "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, TP_GRAFICO, ID_ORDENACAO)"
             " SELECT 40 + n, 21, C, 1, 'Colunas', 10 + n * 10 FROM unnest(ARRAY['VALOR','QUANTIDADE','META','NOTAS','MEDIA'])"
             " WITH ORDINALITY AS T (C, n)",
             "INSERT INTO IND_ITENS_PARAM (ID, ID_IND_ITENS, TIPO, NEGRITO, COR_FAIXA, VALOR_INI, VALOR_FIM, TXT_IGUAL) VALUES"
             " (60, 31, 'FAIXA', 1, '$000000FF', 0, 1000, NULL), (61, 34, 'IGUAL', 0, 'clRed', 0, 0, 'atrasado')",
         })
        database.exec(sql);

    db::Database& db = database.db();
    // fetch builds one timed lambda per select. The lambda runs the select read-only with the same
    // 30 time-out as the widgets' queries and sums the bytes of every value. The column count
    // comes from the result set, so the same code serves both selects.
    auto fetch = [&](const char* sql) {
        return [&db, sql] {
            const db::ResultSet rs = db::executaSomenteLeitura(db, db::Query(sql), 30);
            size_t bytes = 0;
            for (const db::Row row : rs)
                for (int c = 0; c < static_cast<int>(rs.columns().size()); ++c) bytes += row[c].view().size();
            return bytes;
        };
    };
    // The inserts above create indicators 20 and 21, so both definitions are found.
    const widgets::DefinicaoIndicador tabelaDef = *widgets::leIndicador(db, "20");
    const widgets::DefinicaoIndicador graficoDef = *widgets::leIndicador(db, "21");
    // The consulta ids "2" and "9" match the CADCONSULTA rows, and the column formats are read
    // from those consultas' CONSULTACAMPO rows.
    widgets::QueryIndicador tabelaQuery("query_2_1", "2", kTabela, widgets::formatosDaConsulta(db, "2"));
    widgets::QueryIndicador graficoQuery("query_9_2", "9", kGrafico, widgets::formatosDaConsulta(db, "9"));
    // The table gets indicator 20's items and its ranges, and the chart gets only its items. Both
    // widgets keep pointers to the queries declared above them, so the queries outlive them.
    const widgets::TTableBI tabela("w1", tabelaDef, widgets::carregaItensIndicador(db, "20"),
                                   widgets::carregaFaixasIndicador(db, "20"), &tabelaQuery);
    const widgets::TpanelBI grafico("w2", graficoDef, widgets::carregaItensIndicador(db, "21"), &graficoQuery);
    // Payloads are built from queries already open, as a refresh does after its one run.
    tabelaQuery.abre(db, 30);
    // Each query is opened once, before timing, so the payload rounds time only the writing of the
    // data and not a database run.
    graficoQuery.abre(db, 30);
    size_t bytesTabela = 0;
    // The last payload's size is kept for the bytes-per-row line.
    auto tabelaPayload = [&] {
        bytesTabela = tabela.dados().size();
        return bytesTabela;
    };
    auto graficoPayload = [&] { return grafico.dados().size(); };

    // The results keep the order of the list: table fetch, table payload, chart fetch, chart
    // payload.
    const std::vector<double> ms =
        bench::medianMs({fetch(kTabela), tabelaPayload, fetch(kGrafico), graficoPayload}, kRounds);
    std::printf("median of %d rounds\n", kRounds);
    // A refresh is fetch plus payload: for example a 20 ms fetch and a 10 ms payload give a
    // refresh / fetch of 1.5.
    std::printf("  table, 10000 rows x 5 columns: fetch %7.2f ms, payload %7.2f ms, payload / fetch %.3f (goal <= 1.3),"
                " refresh / fetch %.3f\n", ms[0], ms[1], ms[1] / ms[0], (ms[0] + ms[1]) / ms[0]);
    std::printf("  chart, 12 categories x 5 series: fetch %7.2f ms, payload %7.3f ms, payload / fetch %.3f (goal <= 1.3)\n",
                ms[2], ms[3], ms[3] / ms[2]);
    // The payload size is divided by 10,000, the row count of BENCH_VENDAS, so anything sent
    // beyond the rows is spread over them.
    std::printf("  table payload: %zu bytes, %.1f bytes per row\n", bytesTabela, bytesTabela / 10000.0);
    return 0;
}
