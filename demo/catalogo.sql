-- The demo company's query catalogue: categories and queries over its business
-- tables, with their result columns labelled and typed, ready for indicators
-- and dashboards. The queries use what the dashboards fill in: the macros
-- &CLIENTE (a fragment such as AND V.ID_CLIENTE IN ('3','9')), &PRODUTO and
-- &SILO (over the silos, alias SI), date parameters given as dd/mm/yyyy text
-- (:DATA_INI, :DATA_FIM, :DATA_REFERENCIA; empty means no bound), :VALOR_MIN,
-- :SEGMENTO (a LIKE pattern, "%%" when unfiltered; empty, as a cleared
-- dashboard list leaves it, filters nothing either) and the logged-in user
-- (:SEQ_PLA_USER_LOGIN). The "Filtros" queries list the options of dashboard
-- filters (ID, DESCRICAO, and VALOR for parameter filters); the silo list
-- follows the product chosen in &PRODUTO.
--
-- It needs the server's own tables, so scripts/run loads it, in one transaction,
-- after the server has brought the schema up to date, once per database
-- (recorded in DEMO_CARGAS), and only into the embedded database.

CREATE TABLE IF NOT EXISTS DEMO_CARGAS (
    ARQUIVO      VARCHAR(100) NOT NULL,
    CARREGADO_EM TIMESTAMP(0) NOT NULL,
    CONSTRAINT PK_DEMO_CARGAS PRIMARY KEY (ARQUIVO)
);

INSERT INTO CADCATEGORIA (ID, DESCRICAO)
SELECT nextval('SEQUENCIA_ID'), D
  FROM unnest(ARRAY['Comercial', 'Produção', 'Armazenagem', 'Usuários', 'Filtros']) WITH ORDINALITY AS T (D, N)
 ORDER BY N;

\ir nova_consulta.sql

SELECT pg_temp.nova_consulta('Comercial', 'Faturamento mensal', 0,
$q$SELECT TO_CHAR(V.DATA_VENDA, 'YYYY-MM') AS MES,
       SUM(V.VALOR_TOTAL) AS FATURAMENTO,
       SUM(V.QUANTIDADE) AS QUANTIDADE,
       COUNT(*) AS NOTAS
  FROM VENDAS V
 WHERE 1=1 &CLIENTE
   AND V.DATA_VENDA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2025-01-01')
   AND V.DATA_VENDA <= NVL(TO_DATE(:DATA_FIM, 'DD/MM/YYYY'), DATE '2026-12-31')
 GROUP BY TO_CHAR(V.DATA_VENDA, 'YYYY-MM')
 ORDER BY 1$q$,
ARRAY['MES|Mês|texto', 'FATURAMENTO|Faturamento (R$)|numero', 'QUANTIDADE|Quantidade|numero', 'NOTAS|Notas fiscais|inteiro']);

SELECT pg_temp.nova_consulta('Comercial', 'Vendas por cliente', 0,
$q$SELECT C.NOME_CLIENTE AS CLIENTE,
       C.SEGMENTO,
       R.NOME_REGIAO AS REGIAO,
       SUM(V.VALOR_TOTAL) AS VALOR_TOTAL,
       MAX(V.DATA_VENDA) AS ULTIMA_COMPRA
  FROM VENDAS V, CLIENTES C, REGIOES R
 WHERE C.ID_CLIENTE = V.ID_CLIENTE
   AND R.ID_REGIAO = C.ID_REGIAO &CLIENTE
   AND COALESCE(UPPER(C.SEGMENTO) LIKE UPPER(:SEGMENTO), TRUE)
   AND V.DATA_VENDA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2025-01-01')
   AND V.DATA_VENDA <= NVL(TO_DATE(:DATA_FIM, 'DD/MM/YYYY'), DATE '2026-12-31')
 GROUP BY C.NOME_CLIENTE, C.SEGMENTO, R.NOME_REGIAO
 ORDER BY 4 DESC$q$,
ARRAY['CLIENTE|Cliente|texto', 'SEGMENTO|Segmento|texto', 'REGIAO|Região|texto', 'VALOR_TOTAL|Valor total (R$)|numero',
      'ULTIMA_COMPRA|Última compra|data']);

SELECT pg_temp.nova_consulta('Comercial', 'Vendas por produto', 0,
$q$SELECT P.NOME_PRODUTO AS PRODUTO,
       P.UNIDADE,
       SUM(V.QUANTIDADE) AS QUANTIDADE,
       SUM(V.VALOR_TOTAL) AS VALOR_TOTAL,
       ROUND(SUM(V.VALOR_TOTAL) / SUM(V.QUANTIDADE), 2) AS PRECO_MEDIO
  FROM VENDAS V, PRODUTOS P
 WHERE P.ID_PRODUTO = V.ID_PRODUTO &CLIENTE
   AND V.DATA_VENDA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2025-01-01')
   AND V.DATA_VENDA <= NVL(TO_DATE(:DATA_FIM, 'DD/MM/YYYY'), DATE '2026-12-31')
 GROUP BY P.NOME_PRODUTO, P.UNIDADE
HAVING SUM(V.VALOR_TOTAL) >= :VALOR_MIN
 ORDER BY 4 DESC$q$,
ARRAY['PRODUTO|Produto|texto', 'UNIDADE|Unidade|texto', 'QUANTIDADE|Quantidade|numero', 'VALOR_TOTAL|Valor total (R$)|numero',
      'PRECO_MEDIO|Preço médio (R$)|numero']);

SELECT pg_temp.nova_consulta('Produção', 'Produção por safra e cultura', 0,
$q$SELECT S.DESCRICAO AS SAFRA,
       CU.NOME_CULTURA AS CULTURA,
       SUM(CO.AREA_COLHIDA_HA) AS AREA_COLHIDA_HA,
       SUM(CO.PRODUCAO_T) AS PRODUCAO_T,
       ROUND(SUM(CO.PRODUCAO_T) * 1000 / SUM(CO.AREA_COLHIDA_HA), 1) AS KG_POR_HA
  FROM COLHEITA CO, SAFRAS S, CULTURAS CU
 WHERE S.ID_SAFRA = CO.ID_SAFRA
   AND CU.ID_CULTURA = CO.ID_CULTURA
   AND CO.DATA_COLHEITA >= NVL(TO_DATE(:DATA_INI, 'DD/MM/YYYY'), DATE '2022-01-01')
 GROUP BY S.DESCRICAO, CU.NOME_CULTURA
 ORDER BY 1, 2$q$,
ARRAY['SAFRA|Safra|texto', 'CULTURA|Cultura|texto', 'AREA_COLHIDA_HA|Área colhida (ha)|numero', 'PRODUCAO_T|Produção (t)|numero',
      'KG_POR_HA|Produtividade (kg/ha)|numero']);

SELECT pg_temp.nova_consulta('Armazenagem', 'Ocupação dos silos', 0,
$q$SELECT SI.NOME_SILO AS SILO,
       SI.CIDADE || '-' || SI.UF AS LOCAL,
       SI.CAPACIDADE_T,
       E.ESTOQUE_T,
       E.OCUPACAO_PCT,
       E.DATA_ESTOQUE
  FROM ESTOQUE_SILO E, SILOS SI
 WHERE SI.ID_SILO = E.ID_SILO &PRODUTO &SILO
   AND E.DATA_ESTOQUE = (SELECT MAX(E2.DATA_ESTOQUE) FROM ESTOQUE_SILO E2
                          WHERE E2.DATA_ESTOQUE <= NVL(TO_DATE(:DATA_REFERENCIA, 'DD/MM/YYYY'), CURRENT_DATE))
 ORDER BY E.OCUPACAO_PCT DESC$q$,
ARRAY['SILO|Silo|texto', 'LOCAL|Local|texto', 'CAPACIDADE_T|Capacidade (t)|numero', 'ESTOQUE_T|Estoque (t)|numero',
      'OCUPACAO_PCT|Ocupação (%)|numero', 'DATA_ESTOQUE|Data|data']);

SELECT pg_temp.nova_consulta('Usuários', 'Meu cadastro', 0,
$q$SELECT U.NOME_USUARIO AS NOME,
       U.APELIDO AS LOGIN,
       U.EMAIL
  FROM USUARIOS U
 WHERE U.SEQ_PLA_USUARIO = :SEQ_PLA_USER_LOGIN$q$,
ARRAY['NOME|Nome|texto', 'LOGIN|Login|texto', 'EMAIL|E-mail|texto']);

SELECT pg_temp.nova_consulta('Filtros', 'Lista de clientes', 1,
$q$SELECT C.ID_CLIENTE AS ID,
       C.NOME_CLIENTE AS DESCRICAO
  FROM CLIENTES C
 ORDER BY C.NOME_CLIENTE$q$,
ARRAY['ID|Código|inteiro', 'DESCRICAO|Cliente|texto']);

SELECT pg_temp.nova_consulta('Filtros', 'Lista de produtos', 1,
$q$SELECT P.ID_PRODUTO AS ID,
       P.NOME_PRODUTO AS DESCRICAO
  FROM PRODUTOS P
 ORDER BY P.NOME_PRODUTO$q$,
ARRAY['ID|Código|inteiro', 'DESCRICAO|Produto|texto']);

SELECT pg_temp.nova_consulta('Filtros', 'Produtos armazenados', 1,
$q$SELECT P.ID_PRODUTO AS ID,
       P.NOME_PRODUTO AS DESCRICAO
  FROM PRODUTOS P
 WHERE EXISTS (SELECT 1 FROM SILOS SI WHERE SI.ID_PRODUTO = P.ID_PRODUTO)
 ORDER BY P.NOME_PRODUTO$q$,
ARRAY['ID|Código|inteiro', 'DESCRICAO|Produto|texto']);

SELECT pg_temp.nova_consulta('Filtros', 'Lista de silos', 1,
$q$SELECT SI.ID_SILO AS ID,
       SI.NOME_SILO AS DESCRICAO
  FROM SILOS SI
 WHERE 1=1 &PRODUTO
 ORDER BY SI.NOME_SILO$q$,
ARRAY['ID|Código|inteiro', 'DESCRICAO|Silo|texto']);

SELECT pg_temp.nova_consulta('Filtros', 'Lista de culturas', 1,
$q$SELECT CU.ID_CULTURA AS ID,
       CU.NOME_CULTURA AS DESCRICAO
  FROM CULTURAS CU
 ORDER BY CU.NOME_CULTURA$q$,
ARRAY['ID|Código|inteiro', 'DESCRICAO|Cultura|texto']);

SELECT pg_temp.nova_consulta('Filtros', 'Lista de segmentos', 1,
$q$SELECT ROW_NUMBER() OVER (ORDER BY C.SEGMENTO) AS ID,
       C.SEGMENTO AS DESCRICAO,
       C.SEGMENTO AS VALOR
  FROM CLIENTES C
 GROUP BY C.SEGMENTO$q$,
ARRAY['ID|Código|inteiro', 'DESCRICAO|Segmento|texto', 'VALOR|Valor|texto']);

SELECT pg_temp.nova_consulta('Filtros', 'Início das safras', 1,
$q$SELECT S.ID_SAFRA AS ID,
       S.DESCRICAO,
       TO_CHAR(S.DATA_INICIO, 'DD/MM/YYYY') AS VALOR
  FROM SAFRAS S
 ORDER BY S.ID_SAFRA$q$,
ARRAY['ID|Código|inteiro', 'DESCRICAO|Safra|texto', 'VALOR|Data de início|texto']);

-- The analysts and the administrator reach "Categoria" and "Consultas" of the
-- "Cadastros" menu. The server writes its built-in menu rows at every login;
-- until the first login they are written here with the same values.
INSERT INTO MENUS (ID, NOME_MENU)
SELECT 2, 'Cadastros' WHERE NOT EXISTS (SELECT 1 FROM MENUS WHERE ID = 2);
INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO, FORM, FORM_MOBILE, ID_DASHBOARD, ATIVO)
SELECT O.ID, 2, O.NOME, O.FORM, NULL, NULL, 'S'
  FROM (VALUES (50, 'Categoria', 'fmCadAgrupador'), (51, 'Consultas', 'fmCadastrarConsultas')) AS O (ID, NOME, FORM)
 WHERE NOT EXISTS (SELECT 1 FROM MENU_OPCOES MO WHERE MO.ID = O.ID);
INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO)
SELECT nextval('SEQUENCIA_ID'), O.ID, U.SEQ_PLA_USUARIO
  FROM (VALUES (50), (51)) AS O (ID), USUARIOS U
 WHERE U.APELIDO IN ('ADMIN', 'ANA', 'RODRIGO')
   AND NOT EXISTS (SELECT 1 FROM MENU_ITENS MI WHERE MI.ID_MENUOPCAO = O.ID AND MI.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO);

INSERT INTO DEMO_CARGAS (ARQUIVO, CARREGADO_EM) VALUES ('catalogo.sql', LOCALTIMESTAMP(0));
