/*
 * Seeds the dashboards the transfer tests export. The SQL script is held as one raw string. It is
 * cut at each semicolon that is followed by a newline, and each piece runs as its own statement,
 * in the order written. That order matters: the UPDATE on indicator 32 needs the inserts above it,
 * and setval runs only after every fixed ID is in place.
 */
#include "transfer_fixture.hpp"

#include <string>

namespace vbi::test {

namespace {

// Statements must end with a semicolon followed by a newline, because that pair is the only place
// semiaPaineis cuts. A semicolon at a line end inside a quoted value would split its statement.
// The E'...\n...' query holds a backslash and an n, not a real line break, so it does not end a
// statement early. The last statement moves the sequence to 1000, so IDs created later land above
// every seeded one.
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
SELECT setval('sequencia_id', 1000);
)SQL";

}  // namespace

void semeiaPaineis(TestDatabase& database) {
    const std::string paineis = kPaineis;
    // Each pass runs the text from inicio up to the next ";\n", leaving the semicolon out, and the
    // next pass starts two characters later. The first piece begins with the raw string's opening
    // newline. Nothing follows the last ";\n", so the loop stops without running an empty
    // statement.
    for (std::size_t inicio = 0, fim; (fim = paineis.find(";\n", inicio)) != std::string::npos; inicio = fim + 2)
        database.exec(paineis.substr(inicio, fim - inicio));
}

}  // namespace vbi::test
