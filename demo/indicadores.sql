-- The demo company's indicators over its query catalogue (catalogo.sql, loaded
-- before this file): cards with pictures, a chart of each kind, tables with
-- groups, totals, a column filter and colour ranges, and progress circles. They
-- are stored as the indicator editor stores them: colours as "$00BBGGRR" (or
-- "clGray", "clBlack"), pictures as "files\images\<name>", items numbered 10,
-- 20, 30... within the groupers and within the series.
--
-- scripts/run loads it like the catalogue: in one transaction, once per
-- database (recorded in DEMO_CARGAS), only into the embedded database.

\ir nova_consulta.sql

-- Queries the indicators need beyond the catalogue's: totals of one row for the
-- cards and the circles, which show the first row, a weekly series, the harvest
-- with one column per crop for a chart, and the farms' productivity.
SELECT pg_temp.nova_consulta('Comercial', 'Faturamento do período', 0,
$q$SELECT SUM(V.VALOR_TOTAL) AS FATURAMENTO,
       COUNT(*) AS NOTAS,
       COUNT(DISTINCT V.ID_CLIENTE) AS CLIENTES
  FROM VENDAS V
 WHERE 1=1 &CLIENTE
   AND V.DATA_VENDA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2025-01-01')
   AND V.DATA_VENDA <= NVL(TO_DATE(:DATA_FIM, 'DD/MM/YYYY'), DATE '2026-12-31')$q$,
ARRAY['FATURAMENTO|Faturamento (R$)|numero', 'NOTAS|Notas fiscais|inteiro', 'CLIENTES|Clientes atendidos|inteiro']);

SELECT pg_temp.nova_consulta('Comercial', 'Ticket médio do período', 0,
$q$SELECT ROUND(SUM(V.VALOR_TOTAL) / NULLIF(COUNT(*), 0), 2) AS TICKET_MEDIO,
       MAX(V.VALOR_TOTAL) AS MAIOR_NOTA,
       ROUND(SUM(V.VALOR_TOTAL) / NULLIF(COUNT(DISTINCT V.ID_CLIENTE), 0), 2) AS POR_CLIENTE
  FROM VENDAS V
 WHERE 1=1 &CLIENTE
   AND V.DATA_VENDA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2025-01-01')
   AND V.DATA_VENDA <= NVL(TO_DATE(:DATA_FIM, 'DD/MM/YYYY'), DATE '2026-12-31')$q$,
ARRAY['TICKET_MEDIO|Ticket médio (R$)|numero', 'MAIOR_NOTA|Maior nota (R$)|numero',
      'POR_CLIENTE|Faturamento por cliente (R$)|numero']);

SELECT pg_temp.nova_consulta('Comercial', 'Carteira de clientes', 0,
$q$SELECT C.ID_CLIENTE AS CODIGO,
       C.NOME_CLIENTE AS CLIENTE,
       C.SEGMENTO,
       R.NOME_REGIAO AS REGIAO,
       COUNT(*) AS NOTAS,
       SUM(V.VALOR_TOTAL) AS VALOR_TOTAL
  FROM VENDAS V, CLIENTES C, REGIOES R
 WHERE C.ID_CLIENTE = V.ID_CLIENTE
   AND R.ID_REGIAO = C.ID_REGIAO &CLIENTE &NOME_CLIENTE
   AND COALESCE(UPPER(C.SEGMENTO) LIKE UPPER(:SEGMENTO), TRUE)
   AND V.DATA_VENDA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2025-01-01')
   AND V.DATA_VENDA <= NVL(TO_DATE(:DATA_FIM, 'DD/MM/YYYY'), DATE '2026-12-31')
 GROUP BY C.ID_CLIENTE, C.NOME_CLIENTE, C.SEGMENTO, R.NOME_REGIAO
 ORDER BY 4, 6 DESC$q$,
ARRAY['CODIGO|Código|inteiro', 'CLIENTE|Cliente|texto', 'SEGMENTO|Segmento|texto', 'REGIAO|Região|texto',
      'NOTAS|Notas fiscais|inteiro', 'VALOR_TOTAL|Valor total (R$)|numero']);

-- A product's clients, for the drill-down from "Faturamento por produto".
SELECT pg_temp.nova_consulta('Comercial', 'Compradores por item', 0,
$q$SELECT C.NOME_CLIENTE,
       SUM(V.VALOR_TOTAL) AS VALOR_TOTAL
  FROM VENDAS V, PRODUTOS P, CLIENTES C
 WHERE P.ID_PRODUTO = V.ID_PRODUTO
   AND C.ID_CLIENTE = V.ID_CLIENTE &CLIENTE &NOME_CLIENTE
   AND COALESCE(P.NOME_PRODUTO LIKE :PRODUTO, TRUE)
   AND V.DATA_VENDA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2025-01-01')
   AND V.DATA_VENDA <= NVL(TO_DATE(:DATA_FIM, 'DD/MM/YYYY'), DATE '2026-12-31')
 GROUP BY C.NOME_CLIENTE
 ORDER BY 2 DESC$q$,
ARRAY['NOME_CLIENTE|Cliente|texto', 'VALOR_TOTAL|Valor total (R$)|numero']);
SELECT pg_temp.nova_consulta('Produção', 'Colheita da última safra', 0,
$q$SELECT S.DESCRICAO AS SAFRA,
       SUM(CO.PRODUCAO_T) AS PRODUCAO_T,
       SUM(CO.AREA_COLHIDA_HA) AS AREA_COLHIDA_HA
  FROM COLHEITA CO, SAFRAS S
 WHERE S.ID_SAFRA = CO.ID_SAFRA
   AND CO.DATA_COLHEITA <= NVL(TO_DATE(:DATA_REFERENCIA, 'DD/MM/YYYY'), CURRENT_DATE)
   AND CO.ID_SAFRA = (SELECT MAX(C2.ID_SAFRA) FROM COLHEITA C2
                       WHERE C2.DATA_COLHEITA <= NVL(TO_DATE(:DATA_REFERENCIA, 'DD/MM/YYYY'), CURRENT_DATE))
 GROUP BY S.DESCRICAO$q$,
ARRAY['SAFRA|Safra|texto', 'PRODUCAO_T|Produção (t)|numero', 'AREA_COLHIDA_HA|Área colhida (ha)|numero']);

-- The season of the reference date: how much of its planted area is harvested by then.
SELECT pg_temp.nova_consulta('Produção', 'Andamento da colheita', 0,
$q$SELECT S.DESCRICAO AS SAFRA,
       SUM(CO.AREA_PLANTADA_HA) AS AREA_PLANTADA_HA,
       SUM(CASE WHEN CO.DATA_COLHEITA <= NVL(TO_DATE(:DATA_REFERENCIA, 'DD/MM/YYYY'), CURRENT_DATE)
                THEN CO.AREA_COLHIDA_HA ELSE 0 END) AS AREA_COLHIDA_HA,
       ROUND(SUM(CASE WHEN CO.DATA_COLHEITA <= NVL(TO_DATE(:DATA_REFERENCIA, 'DD/MM/YYYY'), CURRENT_DATE)
                      THEN CO.AREA_COLHIDA_HA ELSE 0 END) * 100 / SUM(CO.AREA_PLANTADA_HA), 1) AS COLHIDA_PCT
  FROM COLHEITA CO, SAFRAS S
 WHERE S.ID_SAFRA = CO.ID_SAFRA &CULTURA
   AND CO.ID_SAFRA = (SELECT MAX(S2.ID_SAFRA) FROM SAFRAS S2
                       WHERE S2.DATA_INICIO <= NVL(TO_DATE(:DATA_REFERENCIA, 'DD/MM/YYYY'), CURRENT_DATE))
 GROUP BY S.DESCRICAO$q$,
ARRAY['SAFRA|Safra|texto', 'AREA_PLANTADA_HA|Área plantada (ha)|numero', 'AREA_COLHIDA_HA|Área colhida (ha)|numero',
      'COLHIDA_PCT|Colhido (%)|numero']);

-- Tonnes per season, one column per crop (the two maize seasons together).
SELECT pg_temp.nova_consulta('Produção', 'Colheita por safra e cultura', 0,
$q$SELECT S.DESCRICAO AS SAFRA,
       SUM(CASE WHEN CO.ID_CULTURA = 1 THEN CO.PRODUCAO_T ELSE 0 END) AS SOJA_T,
       SUM(CASE WHEN CO.ID_CULTURA IN (2, 3) THEN CO.PRODUCAO_T ELSE 0 END) AS MILHO_T,
       SUM(CASE WHEN CO.ID_CULTURA = 4 THEN CO.PRODUCAO_T ELSE 0 END) AS ALGODAO_T,
       SUM(CASE WHEN CO.ID_CULTURA NOT IN (1, 2, 3, 4) THEN CO.PRODUCAO_T ELSE 0 END) AS OUTRAS_T
  FROM COLHEITA CO, SAFRAS S
 WHERE S.ID_SAFRA = CO.ID_SAFRA &CULTURA
   AND CO.DATA_COLHEITA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2022-01-01')
 GROUP BY S.ID_SAFRA, S.DESCRICAO
 ORDER BY S.ID_SAFRA$q$,
ARRAY['SAFRA|Safra|texto', 'SOJA_T|Soja (t)|numero', 'MILHO_T|Milho (t)|numero', 'ALGODAO_T|Algodão (t)|numero',
      'OUTRAS_T|Outras culturas (t)|numero']);

-- Each farm's crops against the crop's reference productivity.
SELECT pg_temp.nova_consulta('Produção', 'Produtividade por fazenda', 0,
$q$SELECT F.NOME_FAZENDA AS FAZENDA,
       CU.NOME_CULTURA AS CULTURA,
       SUM(CO.AREA_COLHIDA_HA) AS AREA_COLHIDA_HA,
       SUM(CO.PRODUCAO_T) AS PRODUCAO_T,
       ROUND(SUM(CO.PRODUCAO_T) * 1000 / SUM(CO.AREA_COLHIDA_HA), 1) AS KG_POR_HA,
       ROUND(SUM(CO.PRODUCAO_T) * 1000 * 100 / SUM(CO.AREA_COLHIDA_HA)
             / (CU.PRODUTIVIDADE_REFERENCIA * CU.KG_POR_UNIDADE), 1) AS PCT_REFERENCIA
  FROM COLHEITA CO, FAZENDAS F, CULTURAS CU
 WHERE F.ID_FAZENDA = CO.ID_FAZENDA
   AND CU.ID_CULTURA = CO.ID_CULTURA &CULTURA
   AND CO.DATA_COLHEITA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2022-01-01')
 GROUP BY F.NOME_FAZENDA, CU.NOME_CULTURA, CU.PRODUTIVIDADE_REFERENCIA, CU.KG_POR_UNIDADE
 ORDER BY 1, 2$q$,
ARRAY['FAZENDA|Fazenda|texto', 'CULTURA|Cultura|texto', 'AREA_COLHIDA_HA|Área colhida (ha)|numero',
      'PRODUCAO_T|Produção (t)|numero', 'KG_POR_HA|Produtividade (kg/ha)|numero',
      'PCT_REFERENCIA|Da referência (%)|numero']);

SELECT pg_temp.nova_consulta('Armazenagem', 'Ocupação média dos silos', 0,
$q$SELECT ROUND(SUM(E.ESTOQUE_T) * 100 / SUM(SI.CAPACIDADE_T), 1) AS OCUPACAO_PCT,
       SUM(E.ESTOQUE_T) AS ESTOQUE_T,
       SUM(SI.CAPACIDADE_T) AS CAPACIDADE_T
  FROM ESTOQUE_SILO E, SILOS SI
 WHERE SI.ID_SILO = E.ID_SILO &PRODUTO &SILO
   AND E.DATA_ESTOQUE = (SELECT MAX(E2.DATA_ESTOQUE) FROM ESTOQUE_SILO E2
                          WHERE E2.DATA_ESTOQUE <= NVL(TO_DATE(:DATA_REFERENCIA, 'DD/MM/YYYY'), CURRENT_DATE))$q$,
ARRAY['OCUPACAO_PCT|Ocupação (%)|numero', 'ESTOQUE_T|Estoque (t)|numero', 'CAPACIDADE_T|Capacidade (t)|numero']);

SELECT pg_temp.nova_consulta('Armazenagem', 'Estoque semanal dos silos', 0,
$q$SELECT E.DATA_ESTOQUE,
       SUM(E.ENTRADAS_T) AS ENTRADAS_T,
       SUM(E.SAIDAS_T) AS SAIDAS_T,
       SUM(E.ESTOQUE_T) AS ESTOQUE_T
  FROM ESTOQUE_SILO E
 WHERE E.ID_SILO IN (SELECT SI.ID_SILO FROM SILOS SI WHERE 1=1 &PRODUTO &SILO)
   AND E.DATA_ESTOQUE <= NVL(TO_DATE(:DATA_REFERENCIA, 'DD/MM/YYYY'), CURRENT_DATE)
   AND E.DATA_ESTOQUE > NVL(TO_DATE(:DATA_REFERENCIA, 'DD/MM/YYYY'), CURRENT_DATE) - 182
 GROUP BY E.DATA_ESTOQUE
 ORDER BY 1$q$,
ARRAY['DATA_ESTOQUE|Semana|data', 'ENTRADAS_T|Entradas (t)|numero', 'SAIDAS_T|Saídas (t)|numero', 'ESTOQUE_T|Estoque (t)|numero']);

-- One indicator; the options left out keep the editor's defaults. A table is
-- grouped when p_agrup_campo names its grouping column.
CREATE FUNCTION pg_temp.indicador(p_descricao TEXT, p_categoria TEXT, p_consulta TEXT, p_tipo TEXT,
                                  p_legenda INTEGER DEFAULT 0, p_percent INTEGER DEFAULT 0,
                                  p_cortopo TEXT DEFAULT NULL, p_img TEXT DEFAULT NULL,
                                  p_cor_progress TEXT DEFAULT NULL, p_anima INTEGER DEFAULT 0,
                                  p_pagina INTEGER DEFAULT 1, p_total_geral INTEGER DEFAULT 1,
                                  p_agrup_campo TEXT DEFAULT NULL, p_total_grupo INTEGER DEFAULT 0)
RETURNS BIGINT LANGUAGE plpgsql AS $$
DECLARE
    novo BIGINT := nextval('SEQUENCIA_ID');
BEGIN
    -- The demo's own category and query, should an analyst have made others of those names.
    INSERT INTO CADINDICADOR (ID, DESCRICAO, TP_INDICADOR, ID_CONSULTA, ID_CATEGORIA, GRAF_LEGEND, LABEL_PERCENT,
                              CORTOPO_CARD, IMG_CARD, COR_PROGRESS, ANIMA_PROGRESS, DRILLDOWN, PAGINA_GRID,
                              TABELA_TOTAL_GERAL, AGRUP_TABELA, AGRUP_CAMPO_TABELA, TABELA_TOTAL_GRUPO)
    VALUES (novo, p_descricao, p_tipo,
            (SELECT MIN(Q.ID) FROM CADCONSULTA Q WHERE Q.DESCRICAO = p_consulta),
            (SELECT MIN(C.ID) FROM CADCATEGORIA C WHERE C.DESCRICAO = p_categoria),
            p_legenda, p_percent, p_cortopo, p_img, p_cor_progress, p_anima, 0, p_pagina,
            p_total_geral, CASE WHEN p_agrup_campo IS NULL THEN 0 ELSE 1 END, p_agrup_campo, p_total_grupo);
    RETURN novo;
END $$;

-- One item: p_papel 'A' a grouper, 'S' a series with its options.
CREATE FUNCTION pg_temp.item(p_indicador BIGINT, p_papel TEXT, p_campo TEXT, p_ordem INTEGER,
                             p_tp_grafico TEXT DEFAULT NULL, p_cor TEXT DEFAULT NULL, p_oposta INTEGER DEFAULT 0,
                             p_txt_card TEXT DEFAULT NULL, p_totalizador TEXT DEFAULT NULL, p_filtro INTEGER DEFAULT 0)
RETURNS BIGINT LANGUAGE plpgsql AS $$
DECLARE
    novo BIGINT := nextval('SEQUENCIA_ID');
BEGIN
    INSERT INTO CADINDICADOR_ITENS (ID, ID_INDICADOR, CAMPO, SERIE, AGRUPADOR, ID_ORDENACAO, TP_GRAFICO, COR_SERIE,
                                    CHART_SERIE_OPOSTA, TXT_CARD, ATIVA_TOTALIZADOR, TIPO_TOTALIZADOR,
                                    ATIVA_FILTRO_TABELA, ATIVA_MEMO)
    VALUES (novo, p_indicador, p_campo, CASE WHEN p_papel = 'S' THEN 1 END, CASE WHEN p_papel = 'A' THEN 1 END, p_ordem,
            p_tp_grafico, p_cor, p_oposta, p_txt_card, CASE WHEN p_totalizador IS NULL THEN 0 ELSE 1 END,
            p_totalizador, p_filtro, 0);
    RETURN novo;
END $$;

-- One range of a series: FAIXA from p_ini to p_fim; IGUAL to the text p_txt.
CREATE FUNCTION pg_temp.faixa(p_item BIGINT, p_tipo TEXT, p_ini NUMERIC, p_fim NUMERIC, p_txt TEXT, p_cor TEXT,
                              p_negrito INTEGER)
RETURNS VOID LANGUAGE SQL AS $$
    INSERT INTO IND_ITENS_PARAM (ID, ID_IND_ITENS, TIPO, NEGRITO, COR_FAIXA, VALOR_INI, VALOR_FIM, TXT_IGUAL)
    VALUES (nextval('SEQUENCIA_ID'), p_item, p_tipo, p_negrito, p_cor, p_ini, p_fim, p_txt)
$$;

-- Cards ------------------------------------------------------------------------

SELECT pg_temp.indicador('Faturamento', 'Comercial', 'Faturamento do período', 'Card',
                         p_cortopo => '$00417A07', p_img => 'files\images\faturamento.png') AS ind \gset
SELECT pg_temp.item(:ind, 'S', 'FATURAMENTO', 10, p_txt_card => 'Total:');
SELECT pg_temp.item(:ind, 'S', 'NOTAS', 20, p_txt_card => 'Notas fiscais:');
SELECT pg_temp.item(:ind, 'S', 'CLIENTES', 30, p_txt_card => 'Clientes atendidos:');

SELECT pg_temp.indicador('Toneladas colhidas', 'Produção', 'Colheita da última safra', 'Card',
                         p_cortopo => '$0020A5DA', p_img => 'files\images\colheita.png') AS ind \gset
SELECT pg_temp.item(:ind, 'S', 'SAFRA', 10, p_txt_card => 'Safra:');
SELECT pg_temp.item(:ind, 'S', 'PRODUCAO_T', 20, p_txt_card => 'Toneladas:');
SELECT pg_temp.item(:ind, 'S', 'AREA_COLHIDA_HA', 30, p_txt_card => 'Hectares:');

SELECT pg_temp.indicador('Ticket médio', 'Comercial', 'Ticket médio do período', 'Card',
                         p_cortopo => '$00E16941', p_img => 'files\images\faturamento.png') AS ind \gset
SELECT pg_temp.item(:ind, 'S', 'TICKET_MEDIO', 10, p_txt_card => 'Ticket médio:');
SELECT pg_temp.item(:ind, 'S', 'MAIOR_NOTA', 20, p_txt_card => 'Maior nota:');
SELECT pg_temp.item(:ind, 'S', 'POR_CLIENTE', 30, p_txt_card => 'Por cliente:');

-- Charts: one of each kind ----------------------------------------------------------

-- Billing in columns on the left axis, invoices as a line on the right one.
SELECT pg_temp.indicador('Faturamento e notas por mês', 'Comercial', 'Faturamento mensal', 'Grafico',
                         p_legenda => 1) AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'MES', 10);
SELECT pg_temp.item(:ind, 'S', 'FATURAMENTO', 10, p_tp_grafico => 'Colunas', p_cor => '$00417A07');
SELECT pg_temp.item(:ind, 'S', 'NOTAS', 20, p_tp_grafico => 'Linhas', p_cor => '$003543EA', p_oposta => 1);

SELECT pg_temp.indicador('Quantidade vendida por mês', 'Comercial', 'Faturamento mensal', 'Grafico') AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'MES', 10);
SELECT pg_temp.item(:ind, 'S', 'QUANTIDADE', 10, p_tp_grafico => 'Linhas', p_cor => '$00FF901E');

SELECT pg_temp.indicador('Faturamento por produto', 'Comercial', 'Vendas por produto', 'Grafico') AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'PRODUTO', 10);
SELECT pg_temp.item(:ind, 'S', 'VALOR_TOTAL', 10, p_tp_grafico => 'Barras', p_cor => '$00E16941');

-- A pie takes the chart's own palette: its series colour is never chosen.
SELECT pg_temp.indicador('Participação dos produtos no faturamento', 'Comercial', 'Vendas por produto', 'Grafico',
                         p_legenda => 1, p_percent => 1) AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'PRODUTO', 10);
SELECT pg_temp.item(:ind, 'S', 'VALOR_TOTAL', 10, p_tp_grafico => 'Pizza', p_cor => 'clBlack');

SELECT pg_temp.indicador('Estoque semanal nos silos', 'Armazenagem', 'Estoque semanal dos silos', 'Grafico',
                         p_legenda => 1) AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'DATA_ESTOQUE', 10);
SELECT pg_temp.item(:ind, 'S', 'ESTOQUE_T', 10, p_tp_grafico => 'Area', p_cor => '$00AAB220');
SELECT pg_temp.item(:ind, 'S', 'ENTRADAS_T', 20, p_tp_grafico => 'Linhas', p_cor => 'clGray');

SELECT pg_temp.indicador('Colheita por safra e cultura', 'Produção', 'Colheita por safra e cultura', 'Grafico',
                         p_legenda => 1) AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'SAFRA', 10);
SELECT pg_temp.item(:ind, 'S', 'SOJA_T', 10, p_tp_grafico => 'Colunas', p_cor => '$00417A07');
SELECT pg_temp.item(:ind, 'S', 'MILHO_T', 20, p_tp_grafico => 'Colunas', p_cor => '$0020A5DA');
SELECT pg_temp.item(:ind, 'S', 'ALGODAO_T', 30, p_tp_grafico => 'Colunas', p_cor => '$00AAB220');
SELECT pg_temp.item(:ind, 'S', 'OUTRAS_T', 40, p_tp_grafico => 'Colunas', p_cor => 'clGray');

-- Tables --------------------------------------------------------------------------

-- Grouped by region with subtotals; the segment column filters through the
-- query's :SEGMENTO; small and large clients and the trading companies coloured.
SELECT pg_temp.indicador('Carteira de clientes por região', 'Comercial', 'Carteira de clientes', 'Tabela',
                         p_agrup_campo => 'REGIAO', p_total_grupo => 1) AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'CODIGO', 10);
SELECT pg_temp.item(:ind, 'S', 'CODIGO', 10, p_totalizador => 'Contador');
SELECT pg_temp.item(:ind, 'S', 'CLIENTE', 20);
SELECT pg_temp.item(:ind, 'S', 'SEGMENTO', 30, p_filtro => 1) AS serie \gset
SELECT pg_temp.faixa(:serie, 'IGUAL', NULL, NULL, 'Trading', '$00C8552F', 1);
SELECT pg_temp.item(:ind, 'S', 'REGIAO', 40);
SELECT pg_temp.item(:ind, 'S', 'NOTAS', 50, p_totalizador => 'Soma');
SELECT pg_temp.item(:ind, 'S', 'VALOR_TOTAL', 60, p_totalizador => 'Soma') AS serie \gset
SELECT pg_temp.faixa(:serie, 'FAIXA', 0, 30000000, NULL, '$002222B2', 0);
SELECT pg_temp.faixa(:serie, 'FAIXA', 100000000, 9999999999.99, NULL, '$00417A07', 1);

-- Every silo on one page, its occupation green, amber or red (dark enough to read on the grid's rows).
SELECT pg_temp.indicador('Ocupação dos silos', 'Armazenagem', 'Ocupação dos silos', 'Tabela', p_pagina => 0) AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'SILO', 10);
SELECT pg_temp.item(:ind, 'S', 'SILO', 10);
SELECT pg_temp.item(:ind, 'S', 'LOCAL', 20);
SELECT pg_temp.item(:ind, 'S', 'CAPACIDADE_T', 30, p_totalizador => 'Soma');
SELECT pg_temp.item(:ind, 'S', 'ESTOQUE_T', 40, p_totalizador => 'Soma');
SELECT pg_temp.item(:ind, 'S', 'OCUPACAO_PCT', 50, p_totalizador => 'Media') AS serie \gset
SELECT pg_temp.faixa(:serie, 'FAIXA', 0, 50, NULL, '$00406B1E', 0);
SELECT pg_temp.faixa(:serie, 'FAIXA', 50.01, 85, NULL, '$00005D7F', 0);
SELECT pg_temp.faixa(:serie, 'FAIXA', 85.01, 100, NULL, '$002222B2', 1);
SELECT pg_temp.item(:ind, 'S', 'DATA_ESTOQUE', 60);

SELECT pg_temp.indicador('Produção por safra e cultura', 'Produção', 'Produção por safra e cultura', 'Tabela',
                         p_agrup_campo => 'SAFRA', p_total_grupo => 1) AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'CULTURA', 10);
SELECT pg_temp.item(:ind, 'S', 'SAFRA', 10);
SELECT pg_temp.item(:ind, 'S', 'CULTURA', 20);
SELECT pg_temp.item(:ind, 'S', 'AREA_COLHIDA_HA', 30, p_totalizador => 'Soma');
SELECT pg_temp.item(:ind, 'S', 'PRODUCAO_T', 40, p_totalizador => 'Soma');
SELECT pg_temp.item(:ind, 'S', 'KG_POR_HA', 50, p_totalizador => 'Media');

-- Grouped by farm with subtotals; a crop well below its reference in red, well above in green.
SELECT pg_temp.indicador('Produtividade por fazenda', 'Produção', 'Produtividade por fazenda', 'Tabela',
                         p_agrup_campo => 'FAZENDA', p_total_grupo => 1) AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'CULTURA', 10);
SELECT pg_temp.item(:ind, 'S', 'FAZENDA', 10);
SELECT pg_temp.item(:ind, 'S', 'CULTURA', 20);
SELECT pg_temp.item(:ind, 'S', 'AREA_COLHIDA_HA', 30, p_totalizador => 'Soma');
SELECT pg_temp.item(:ind, 'S', 'PRODUCAO_T', 40, p_totalizador => 'Soma');
SELECT pg_temp.item(:ind, 'S', 'KG_POR_HA', 50);
SELECT pg_temp.item(:ind, 'S', 'PCT_REFERENCIA', 60, p_totalizador => 'Media') AS serie \gset
SELECT pg_temp.faixa(:serie, 'FAIXA', 0, 95, NULL, '$002222B2', 1);
SELECT pg_temp.faixa(:serie, 'FAIXA', 105, 999, NULL, '$00417A07', 0);

-- Progress circles: they show the first row -----------------------------------------

SELECT pg_temp.indicador('Ocupação média dos silos', 'Armazenagem', 'Ocupação média dos silos', 'Progress',
                         p_percent => 1, p_cor_progress => '$00AAB220', p_anima => 1) AS ind \gset
SELECT pg_temp.item(:ind, 'S', 'OCUPACAO_PCT', 10);

-- The catalogue's silo list comes fullest first.
SELECT pg_temp.indicador('Silo mais ocupado', 'Armazenagem', 'Ocupação dos silos', 'Progress',
                         p_percent => 1, p_cor_progress => '$002222B2') AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'SILO', 10);
SELECT pg_temp.item(:ind, 'S', 'OCUPACAO_PCT', 10);

SELECT pg_temp.indicador('Andamento da colheita', 'Produção', 'Andamento da colheita', 'Progress',
                         p_percent => 1, p_cor_progress => '$00417A07', p_anima => 1) AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'SAFRA', 10);
SELECT pg_temp.item(:ind, 'S', 'COLHIDA_PCT', 10);

-- Drill-down: a product's bar opens its clients, and a client's bar that client's line of the portfolio.
SELECT pg_temp.indicador('Clientes do produto', 'Comercial', 'Compradores por item', 'Grafico') AS ind \gset
SELECT pg_temp.item(:ind, 'A', 'NOME_CLIENTE', 10);
SELECT pg_temp.item(:ind, 'S', 'VALOR_TOTAL', 10, p_tp_grafico => 'Colunas', p_cor => '$00E16941');
UPDATE CADINDICADOR SET DRILLDOWN = 1, ID_IND_DRILLDOWN = :ind
 WHERE ID = (SELECT MAX(I.ID) FROM CADINDICADOR I WHERE I.DESCRICAO = 'Faturamento por produto');
UPDATE CADINDICADOR SET DRILLDOWN = 1,
       ID_IND_DRILLDOWN = (SELECT MAX(I.ID) FROM CADINDICADOR I WHERE I.DESCRICAO = 'Carteira de clientes por região')
 WHERE ID = :ind;

-- The analysts and the administrator reach "Indicadores" of the "Cadastros" menu.
INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO, FORM, FORM_MOBILE, ID_DASHBOARD, ATIVO)
SELECT 52, 2, 'Indicadores', 'fmCadIndicador', NULL, NULL, 'S'
 WHERE NOT EXISTS (SELECT 1 FROM MENU_OPCOES MO WHERE MO.ID = 52);
INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO)
SELECT nextval('SEQUENCIA_ID'), 52, U.SEQ_PLA_USUARIO
  FROM USUARIOS U
 WHERE U.APELIDO IN ('ADMIN', 'ANA', 'RODRIGO')
   AND NOT EXISTS (SELECT 1 FROM MENU_ITENS MI WHERE MI.ID_MENUOPCAO = 52 AND MI.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO);

INSERT INTO DEMO_CARGAS (ARQUIVO, CARREGADO_EM) VALUES ('indicadores.sql', LOCALTIMESTAMP(0));
