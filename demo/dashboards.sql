-- The demo company's dashboards over its indicators (indicadores.sql, loaded
-- before this file): "Comercial", "Produção" and "Armazenagem", each with its
-- widgets laid out for a 1366 pixels wide screen (the menu collapsed beside
-- them leaves about 1300), its filters as "Carrega filtros" derives them from
-- the placed queries and an analyst completes them, and its option in the
-- "Dashboards" menu granted to the demo users.
--
-- scripts/run loads it like the catalogue: in one transaction, once per
-- database (recorded in DEMO_CARGAS), only into the embedded database.

-- The server writes its built-in menu entries at every login; until the first
-- login the "Dashboards" entry is written here with the same values.
INSERT INTO MENUS (ID, NOME_MENU)
SELECT 1, 'Dashboards' WHERE NOT EXISTS (SELECT 1 FROM MENUS WHERE ID = 1);

-- One dashboard with its menu option, as saving it in the dashboard catalogue
-- makes them, granted to the analysts, the administrator and the manager.
CREATE FUNCTION pg_temp.dashboard(p_descricao TEXT, p_categoria TEXT, p_timer INTEGER)
RETURNS BIGINT LANGUAGE plpgsql AS $$
DECLARE
    novo  BIGINT := nextval('SEQUENCIA_ID');
    opcao BIGINT := nextval('SEQUENCIA_ID');
BEGIN
    INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA, TIMER)
    VALUES (novo, p_descricao, (SELECT MIN(C.ID) FROM CADCATEGORIA C WHERE C.DESCRICAO = p_categoria), p_timer);
    INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO, FORM, FORM_MOBILE, ID_DASHBOARD, ATIVO)
    VALUES (opcao, 1, p_descricao, 'fmDashboard', 'fmDashboardMobile', novo, 'S');
    INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO)
    SELECT nextval('SEQUENCIA_ID'), opcao, U.SEQ_PLA_USUARIO
      FROM USUARIOS U
     WHERE U.APELIDO IN ('ADMIN', 'ANA', 'RODRIGO', 'MARIANA')
     ORDER BY U.SEQ_PLA_USUARIO;
    RETURN novo;
END $$;

-- One widget at its place: an indicator by name, or (p_filtro) the real-time
-- filter card of a DASHFILTROS row.
CREATE FUNCTION pg_temp.widget(p_dashboard BIGINT, p_indicador TEXT, p_left INTEGER, p_top INTEGER,
                               p_largura INTEGER, p_altura INTEGER, p_filtro BIGINT DEFAULT NULL)
RETURNS VOID LANGUAGE SQL AS $$
    INSERT INTO DASHINDICADOR (ID, ID_DASHBOARD, ID_INDICADOR, IND_FILTRO, "LEFT", TOP, LARGURA, ALTURA)
    VALUES (nextval('SEQUENCIA_ID'), p_dashboard,
            COALESCE(p_filtro, (SELECT MIN(I.ID) FROM CADINDICADOR I WHERE I.DESCRICAO = p_indicador)),
            CASE WHEN p_filtro IS NULL THEN 0 ELSE 1 END, p_left, p_top, p_largura, p_altura)
$$;

-- One filter: p_macro as written in the queries, p_tipo 1 a macro, 0 a parameter;
-- p_consulta names the filter query of a list. Rows are ordered 10, 20, 30...
-- in the order they are made.
CREATE FUNCTION pg_temp.filtro(p_dashboard BIGINT, p_macro TEXT, p_tipo INTEGER, p_descricao TEXT, p_tipo_filtro TEXT,
                               p_consulta TEXT DEFAULT NULL, p_codigo TEXT DEFAULT NULL, p_multi INTEGER DEFAULT 0,
                               p_padrao_data TEXT DEFAULT NULL, p_visivel INTEGER DEFAULT 1,
                               p_realtime INTEGER DEFAULT 0)
RETURNS BIGINT LANGUAGE plpgsql AS $$
DECLARE
    novo BIGINT := nextval('SEQUENCIA_ID');
BEGIN
    INSERT INTO DASHFILTROS (ID, MACRO, TP_MACRO_PARAM, ID_DASHBOARD, DESC_MACRO, TIPO_FILTRO, ID_CONSULTA, CODIGO,
                             MULTISELECAO, VLR_PADRAO_DATA, VISIVEL, REALTIME, TIPO_REALTIME, ID_ORDENACAO)
    VALUES (novo, p_macro, p_tipo, p_dashboard, p_descricao, p_tipo_filtro,
            (SELECT MIN(Q.ID) FROM CADCONSULTA Q WHERE Q.DESCRICAO = p_consulta AND Q.FILTRO = 1),
            p_codigo, p_multi, p_padrao_data, p_visivel, p_realtime,
            CASE WHEN p_realtime = 1 THEN 'Card' END,
            10 * (SELECT COUNT(*) + 1 FROM DASHFILTROS D WHERE D.ID_DASHBOARD = p_dashboard));
    RETURN novo;
END $$;

-- Comercial: billing, its monthly course, the clients and the products; the
-- clients searched by name as one types in the card at the top right. Three
-- columns of 420 pixels, the wide widgets over two of them.
SELECT pg_temp.dashboard('Comercial', 'Comercial', 5) AS dash \gset
SELECT pg_temp.filtro(:dash, 'CLIENTE', 1, 'Clientes', 'TEXTO', p_consulta => 'Lista de clientes',
                      p_codigo => 'AND V.ID_CLIENTE IN ({CLIENTE})', p_multi => 1);
SELECT pg_temp.filtro(:dash, 'SEGMENTO', 0, 'Segmento', 'TEXTO', p_consulta => 'Lista de segmentos');
SELECT pg_temp.filtro(:dash, 'DATA_INI', 0, 'Data inicial', 'DATA', p_padrao_data => 'Primeiro dia do ano');
SELECT pg_temp.filtro(:dash, 'DATA_FIM', 0, 'Data final', 'DATA', p_padrao_data => 'Data Atual');
-- The products' chart keeps every product: the minimum stays the default 0.
SELECT pg_temp.filtro(:dash, 'VALOR_MIN', 0, 'Faturamento mínimo', 'NUMERO', p_visivel => 0);
SELECT pg_temp.filtro(:dash, 'NOME_CLIENTE', 1, 'Buscar cliente', 'TEXTO',
                      p_codigo => 'AND UPPER(C.NOME_CLIENTE) LIKE UPPER(''%'' || {NOME_CLIENTE} || ''%'')',
                      p_realtime => 1) AS busca \gset
SELECT pg_temp.widget(:dash, 'Faturamento', 10, 10, 420, 200);
SELECT pg_temp.widget(:dash, 'Ticket médio', 440, 10, 420, 200);
SELECT pg_temp.widget(:dash, NULL, 870, 10, 420, 200, p_filtro => :busca);
SELECT pg_temp.widget(:dash, 'Faturamento e notas por mês', 10, 220, 850, 360);
SELECT pg_temp.widget(:dash, 'Participação dos produtos no faturamento', 870, 220, 420, 360);
SELECT pg_temp.widget(:dash, 'Carteira de clientes por região', 10, 590, 850, 420);
SELECT pg_temp.widget(:dash, 'Faturamento por produto', 870, 590, 420, 420);

-- Produção: the last season's harvest and how far it has come, the seasons by
-- crop, the farms' productivity; a static page (no refresh timer).
SELECT pg_temp.dashboard('Produção', 'Produção', 0) AS dash \gset
SELECT pg_temp.filtro(:dash, 'CULTURA', 1, 'Culturas', 'TEXTO', p_consulta => 'Lista de culturas',
                      p_codigo => 'AND CO.ID_CULTURA IN ({CULTURA})', p_multi => 1);
-- The season chosen binds its first day.
SELECT pg_temp.filtro(:dash, 'DATA_INI', 0, 'Colheitas desde a safra', 'TEXTO', p_consulta => 'Início das safras');
SELECT pg_temp.filtro(:dash, 'DATA_REFERENCIA', 0, 'Data de referência', 'DATA', p_padrao_data => 'Data Atual');
SELECT pg_temp.widget(:dash, 'Toneladas colhidas', 10, 10, 420, 200);
SELECT pg_temp.widget(:dash, 'Andamento da colheita', 10, 220, 420, 300);
SELECT pg_temp.widget(:dash, 'Colheita por safra e cultura', 440, 10, 850, 510);
SELECT pg_temp.widget(:dash, 'Produtividade por fazenda', 10, 530, 1280, 420);

-- Armazenagem: the silos' occupation and the weekly stock; the silo list
-- offers the silos of the product chosen (its filter query uses &PRODUTO).
SELECT pg_temp.dashboard('Armazenagem', 'Armazenagem', 10) AS dash \gset
SELECT pg_temp.filtro(:dash, 'PRODUTO', 1, 'Produto', 'TEXTO', p_consulta => 'Produtos armazenados',
                      p_codigo => 'AND SI.ID_PRODUTO IN ({PRODUTO})');
SELECT pg_temp.filtro(:dash, 'SILO', 1, 'Silos', 'TEXTO', p_consulta => 'Lista de silos',
                      p_codigo => 'AND SI.ID_SILO IN ({SILO})', p_multi => 1);
SELECT pg_temp.filtro(:dash, 'DATA_REFERENCIA', 0, 'Data de referência', 'DATA', p_padrao_data => 'Data Atual');
SELECT pg_temp.widget(:dash, 'Ocupação média dos silos', 10, 10, 310, 300);
SELECT pg_temp.widget(:dash, 'Silo mais ocupado', 330, 10, 310, 300);
SELECT pg_temp.widget(:dash, 'Estoque semanal nos silos', 650, 10, 640, 300);
SELECT pg_temp.widget(:dash, 'Ocupação dos silos', 10, 320, 1280, 400);

INSERT INTO DEMO_CARGAS (ARQUIVO, CARREGADO_EM) VALUES ('dashboards.sql', LOCALTIMESTAMP(0));
