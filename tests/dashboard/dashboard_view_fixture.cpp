/*
 * Seeds the database for the dashboard tests. preparaEmpresa adds two users, then a fixed list of
 * SQL statements runs one by one through database.exec, in the order written. The statements build
 * a category, the catalogue queries with their fields, the indicators and their items, the two
 * dashboards with their placements and filters, saved filter sets with their values, and a menu
 * with its options and grants. The ids are reused across tables, so later rows point at rows that
 * earlier statements created. The tests read the same ids back, for example 61 as Ana's default
 * set or 700 as the option that opens "Vendas".
 */
#include "dashboard_view_fixture.hpp"

#include "support/company.hpp"

namespace vbi::test {

// Some rows point at nothing on purpose. Placement 54 names indicator 29, which no row creates.
// Indicator 23 reads query 4, whose table does not exist. The view tests expect the first to be
// skipped and the second to fail inside its own widgets.
void preparaDashboards(TestDatabase& database) {
    // Codes 77 and 88 are the values that the SEQ_PLA_USUARIO columns below refer to. Only 77 gets
    // MENU_ITENS rows, so only Ana holds the grants for options 700 and 701.
    preparaEmpresa(database, {{"77", "ANA", "a", "3"}, {"88", "RUI", "r", "3"}});
    // Query 1 keeps &REGIAO and &TEXTO after WHERE 1=1, so the CODIGO of filters 40 and 41, each
    // starting with AND, can be placed there. Its rows give Norte 20 and Sul 15 (10 + 5) before
    // any filter. Saved sets 60 and 61 store '2' and '1', which are ids from query 3's list.
    for (const char* sql : {
             "INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (100, 'Comercial')",
             "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA, QUERY) VALUES"
             " (1, 'Vendas por região', 100, 'SELECT REGIAO, SUM(VALOR) AS VALOR FROM (VALUES (''Sul'', 1, 10), (''Norte'', 2, 20),"
             " (''Sul'', 1, 5)) AS T (REGIAO, ID_REGIAO, VALOR) WHERE 1=1 &REGIAO &TEXTO GROUP BY REGIAO ORDER BY REGIAO'),"
             " (2, 'Clientes', 100, 'SELECT 3 AS CLIENTES, TO_CHAR(CLOCK_TIMESTAMP(), ''HH24:MI:SS.US'') AS HORA'),"
             " (3, 'Lista de regiões', 100, 'SELECT * FROM (VALUES (1, ''Sul''), (2, ''Norte'')) AS T (ID, DESCRICAO) ORDER BY ID'),"
             " (4, 'Quebrada', 100, 'SELECT * FROM TABELA_QUE_NAO_EXISTE')",
             "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, DESC_CAMPO, TIPO_CAMPO, ID_ORDENACAO) VALUES"
             " (5, 1, 'REGIAO', 'Região', 'TEXTO', 10), (6, 1, 'VALOR', 'Valor', 'NUMERO', 20), (7, 2, 'CLIENTES', 'Clientes', 'NUMERO', 10)",
             "INSERT INTO CADINDICADOR (ID, DESCRICAO, ID_CONSULTA, ID_CATEGORIA, TP_INDICADOR) VALUES"
             " (20, 'Total vendido', 1, 100, 'Card'), (21, 'Vendas por região', 1, 100, 'Tabela'),"
             " (22, 'Clientes', 2, 100, 'Card'), (23, 'Quebrado', 4, 100, 'Card')",
             "INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, ATIVA_FILTRO_TABELA, ID_ORDENACAO, TXT_CARD) VALUES"
             " (30, 20, 'VALOR', 1, NULL, 0, 10, 'Total'), (31, 21, 'REGIAO', 1, NULL, 0, 10, NULL),"
             " (32, 21, 'VALOR', 1, NULL, 0, 20, NULL), (33, 22, 'CLIENTES', 1, NULL, 0, 10, 'Clientes'),"
             " (35, 22, 'HORA', 1, NULL, 0, 20, 'Lido às'),"
             " (34, 23, 'VALOR', 1, NULL, 0, 10, 'Valor')",
             "INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA, TIMER) VALUES (500, 'Vendas', 100, 5), (501, 'Quebrado', 100, 0)",
             // The table is placed first and the cards after it: the page builds them by kind.
             "INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR, TOP, \"LEFT\", LARGURA, ALTURA, IND_FILTRO) VALUES"
             " (50, 500, 21, 10, 320, 700, 300, 0), (51, 500, 20, 10, 10, 300, 140, 0), (52, 500, 22, 160, 10, 300, 140, NULL),"
             " (53, 500, 41, 320, 10, 300, 140, 1), (54, 500, 29, 480, 900, 300, 140, 0),"
             " (55, 501, 23, 10, 10, 300, 140, 0), (56, 501, 22, 10, 320, 300, 140, 0)",
             "INSERT INTO DASHFILTROS (ID, ID_DASHBOARD, MACRO, DESC_MACRO, ID_CONSULTA, CODIGO, MULTISELECAO, TIPO_FILTRO,"
             " TP_MACRO_PARAM, VISIVEL, ID_ORDENACAO, REALTIME, TIPO_REALTIME) VALUES"
             " (40, 500, 'REGIAO', 'Região', 3, 'AND ID_REGIAO IN ({REGIAO})', 0, 'NUMERO', 1, 1, 1, 0, NULL),"
             " (41, 500, 'TEXTO', 'Região digitada', NULL, 'AND REGIAO = {TEXTO}', 0, 'TEXTO', 1, 1, 2, 1, 'Card')",
             "INSERT INTO FILTRO_USUARIO (ID, SEQ_PLA_USUARIO, ID_DASHBOARD, DESCRICAO, PADRAO) VALUES"
             " (60, '77', 500, 'Norte', 0), (61, '77', 500, 'Sul', 1), (62, '88', 500, 'Do Rui', 0)",
             "INSERT INTO FILTRO_USUARIO_ITENS (ID, ID_FILTRO_USER, ID_DASHFILTROS, VALOR_FILTRO) VALUES"
             " (63, 60, 40, '2'), (64, 61, 40, '1'), (65, 62, 40, '2')",
             "INSERT INTO MENUS (ID, NOME_MENU) VALUES (1, 'Dashboards')",
             "INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO, FORM, FORM_MOBILE, ID_DASHBOARD, ATIVO) VALUES"
             " (700, 1, 'Vendas', 'fmDashboard', 'fmDashboardMobile', 500, 'S'),"
             " (701, 1, 'Quebrado', 'fmDashboard', 'fmDashboardMobile', 501, 'S')",
             "INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) VALUES (710, 700, '77'), (711, 701, '77')",
         })
        database.exec(sql);
}

}  // namespace vbi::test
