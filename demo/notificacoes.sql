-- The demo company's notifications, as an analyst makes them in "Notificações"
-- > "Cadastro": a daily e-mail of the sales summary to the sales manager and
-- the administrator (every recipient reads the same text), a weekly e-mail
-- whose query gives each regional manager's address and region (each reads
-- the text of their own region), and an hourly push of the silos' average
-- occupation opening the "Armazenagem" dashboard.
--
-- The e-mails are inactive until the installation's SMTP settings are filled
-- (PARAMETROS_BI); the README says how to watch them arrive in a local sink.
-- scripts/run loads it after the dashboards, in one transaction, once per database.

\ir nova_consulta.sql

-- The last 30 days of invoices the demo holds, whatever today's date.
SELECT pg_temp.nova_consulta('Comercial', 'Resumo de vendas (30 dias)', 0,
$q$SELECT SUM(V.VALOR_TOTAL) AS TOTAL_VENDAS, COUNT(*) AS NOTAS
  FROM VENDAS V
 WHERE V.DATA_VENDA > (SELECT MAX(DATA_VENDA) FROM VENDAS) - 30$q$,
ARRAY['TOTAL_VENDAS|Total vendido (R$)|numero', 'NOTAS|Notas fiscais|inteiro']);

SELECT pg_temp.nova_consulta('Comercial', 'Maiores clientes (30 dias)', 0,
$q$SELECT C.NOME_CLIENTE, SUM(V.VALOR_TOTAL) AS TOTAL_CLIENTE
  FROM VENDAS V, CLIENTES C
 WHERE V.ID_CLIENTE = C.ID_CLIENTE
   AND V.DATA_VENDA > (SELECT MAX(DATA_VENDA) FROM VENDAS) - 30
 GROUP BY C.NOME_CLIENTE
 ORDER BY 2 DESC
 LIMIT 5$q$,
ARRAY['NOME_CLIENTE|Cliente|texto', 'TOTAL_CLIENTE|Total (R$)|numero']);

-- Each region's manager, by login; EMAIL names who receives which rows.
SELECT pg_temp.nova_consulta('Comercial', 'Vendas da semana por gerente regional', 0,
$q$SELECT U.EMAIL, R.NOME_REGIAO, SUM(V.VALOR_TOTAL) AS TOTAL_REGIAO, COUNT(*) AS NOTAS
  FROM VENDAS V, REGIOES R, USUARIOS U,
       (VALUES (1, 'ANA'), (2, 'ANA'), (8, 'ANA'), (3, 'RODRIGO'), (4, 'RODRIGO'),
               (5, 'MARIANA'), (6, 'MARIANA'), (7, 'MARIANA')) AS G (ID_REGIAO, APELIDO)
 WHERE V.ID_REGIAO = R.ID_REGIAO AND G.ID_REGIAO = R.ID_REGIAO AND U.APELIDO = G.APELIDO
   AND V.DATA_VENDA > (SELECT MAX(DATA_VENDA) FROM VENDAS) - 7
 GROUP BY U.EMAIL, R.NOME_REGIAO
 ORDER BY U.EMAIL, R.NOME_REGIAO$q$,
ARRAY['EMAIL|Email|texto', 'NOME_REGIAO|Região|texto', 'TOTAL_REGIAO|Total (R$)|numero', 'NOTAS|Notas fiscais|inteiro']);

-- One row: a push text is filled from queries of exactly one row each.
SELECT pg_temp.nova_consulta('Armazenagem', 'Ocupação média atual dos silos', 0,
$q$SELECT ROUND(SUM(E.ESTOQUE_T) * 100 / SUM(SI.CAPACIDADE_T), 1) AS OCUPACAO_PCT
  FROM ESTOQUE_SILO E, SILOS SI
 WHERE SI.ID_SILO = E.ID_SILO
   AND E.DATA_ESTOQUE = (SELECT MAX(E2.DATA_ESTOQUE) FROM ESTOQUE_SILO E2)$q$,
ARRAY['OCUPACAO_PCT|Ocupação (%)|numero']);

CREATE FUNCTION pg_temp.consulta(p_descricao TEXT) RETURNS BIGINT LANGUAGE SQL AS $$
    SELECT MAX(ID) FROM CADCONSULTA WHERE DESCRICAO = p_descricao
$$;

-- The e-mails may go out once the mail server is set.
CREATE FUNCTION pg_temp.smtp_definido() RETURNS INTEGER LANGUAGE SQL AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM PARAMETROS_BI WHERE DESCRICAO = 'SMTP_NOTIFICACAO_EMAIL'
                                                           AND COALESCE(VALOR, '') <> '') THEN 1 ELSE 0 END
$$;

-- A notification with its links, and its recipients by login; its ID.
CREATE FUNCTION pg_temp.notificacao(p_descricao TEXT, p_tipo TEXT, p_ativo INTEGER, p_usuario_dest INTEGER,
                                    p_dias INTEGER[], p_diario INTEGER, p_horas INTEGER, p_hora TEXT,
                                    p_assunto TEXT, p_corpo TEXT, p_corpo_mobile TEXT, p_painel TEXT,
                                    p_consultas TEXT[], p_destinatarios TEXT[])
RETURNS BIGINT LANGUAGE plpgsql AS $$
DECLARE
    novo BIGINT := nextval('SEQUENCIA_ID');
    d TEXT;
BEGIN
    INSERT INTO NOTIFICACAO (ID, DESCRICAO, TIPO, ATIVO, USER_DEST, DOMINGO, SEGUNDA, TERCA, QUARTA, QUINTA, SEXTA, SABADO,
                             TIMER_DIARIO, TIMER_HORAS, HORA_ESPECIFICA, HORA_INICIO, HORA_FIM, ASSUNTO, NOME_EMAIL,
                             CORPO_MENSAGEM, CORPO_MENSAGEM_MOBILE, PARAM_MOBILE_ID_DASH)
    VALUES (novo, p_descricao, p_tipo, p_ativo, p_usuario_dest, p_dias[1], p_dias[2], p_dias[3], p_dias[4], p_dias[5],
            p_dias[6], p_dias[7], p_diario, p_horas, p_hora, '06:00:00', '20:00:00', p_assunto,
            CASE WHEN p_tipo = 'Email' THEN 'Cerrado Verde BI' END, p_corpo, p_corpo_mobile, p_painel);
    FOREACH d IN ARRAY p_consultas LOOP
        INSERT INTO NOTIFICACAO_QUERY (ID, ID_NOTIFICACAO, ID_CONSULTA) VALUES (nextval('SEQUENCIA_ID'), novo, pg_temp.consulta(d));
    END LOOP;
    INSERT INTO NOTIFICACAO_USER (ID, ID_NOTIFICACAO, SEQ_PLA_USUARIO)
    SELECT nextval('SEQUENCIA_ID'), novo, U.SEQ_PLA_USUARIO FROM USUARIOS U WHERE U.APELIDO = ANY (p_destinatarios)
     ORDER BY U.SEQ_PLA_USUARIO;
    RETURN novo;
END $$;

SELECT pg_temp.consulta('Resumo de vendas (30 dias)') AS resumo, pg_temp.consulta('Maiores clientes (30 dias)') AS clientes,
       pg_temp.consulta('Vendas da semana por gerente regional') AS regional,
       pg_temp.consulta('Ocupação média atual dos silos') AS silos \gset

SELECT pg_temp.notificacao('Resumo de vendas', 'Email', pg_temp.smtp_definido(), 1, ARRAY[0, 1, 1, 1, 1, 1, 0], 1, 0, '07:00:00',
  'Resumo de vendas dos últimos 30 dias',
  format($t$<h2>Resumo de vendas</h2>
<p>Nos últimos 30 dias: <b>R$ {CONSULTA_%1$s_TOTAL_VENDAS}</b> em {CONSULTA_%1$s_NOTAS} notas fiscais.</p>
<h3>Maiores clientes</h3>
<table border="1" cellpadding="4" cellspacing="0">
<tr><th>Cliente</th><th>Total (R$)</th></tr>
<LOOP_%2$s><tr><td>{NOME_CLIENTE}</td><td align="right">{TOTAL_CLIENTE}</td></tr>
<FLOOP_%2$s></table>$t$, :'resumo', :'clientes'),
  NULL, NULL, ARRAY['Resumo de vendas (30 dias)', 'Maiores clientes (30 dias)'], ARRAY['MARIANA', 'ADMIN']);

SELECT pg_temp.notificacao('Vendas da semana por região', 'Email', pg_temp.smtp_definido(), 0, ARRAY[0, 1, 0, 0, 0, 0, 0], 1, 0, '08:00:00',
  'Vendas da semana nas suas regiões',
  format($t$<h2>Vendas da semana nas suas regiões</h2>
<table border="1" cellpadding="4" cellspacing="0">
<tr><th>Região</th><th>Notas</th><th>Total (R$)</th></tr>
<LOOP_%1$s><tr><td>{NOME_REGIAO}</td><td align="right">{NOTAS}</td><td align="right">{TOTAL_REGIAO}</td></tr>
<FLOOP_%1$s></table>$t$, :'regional'),
  NULL, NULL, ARRAY['Vendas da semana por gerente regional'], ARRAY[]::TEXT[]);

SELECT pg_temp.notificacao('Ocupação média dos silos', 'Mobile', 1, 0, ARRAY[1, 1, 1, 1, 1, 1, 1], 0, 1, NULL, NULL, NULL,
  format('Silos com %s%% de ocupação média', '{CONSULTA_' || :'silos' || '_OCUPACAO_PCT}'),
  (SELECT MIN(ID)::TEXT FROM CADDASHBOARD WHERE DESCRICAO = 'Armazenagem'),
  ARRAY['Ocupação média atual dos silos'], ARRAY['ADMIN', 'MARIANA']);

-- "Notificações" > "Cadastro" for the analysts and the administrator; the
-- server writes the same entries at every login.
INSERT INTO MENUS (ID, NOME_MENU)
SELECT 3, 'Notificações' WHERE NOT EXISTS (SELECT 1 FROM MENUS WHERE ID = 3);
INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO, FORM, FORM_MOBILE, ID_DASHBOARD, ATIVO)
SELECT 1, 3, 'Cadastro', 'fmNotificacao', NULL, NULL, 'S'
 WHERE NOT EXISTS (SELECT 1 FROM MENU_OPCOES MO WHERE MO.ID = 1);
INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO)
SELECT nextval('SEQUENCIA_ID'), 1, U.SEQ_PLA_USUARIO
  FROM USUARIOS U
 WHERE U.APELIDO IN ('ADMIN', 'ANA', 'RODRIGO')
   AND NOT EXISTS (SELECT 1 FROM MENU_ITENS MI WHERE MI.ID_MENUOPCAO = 1 AND MI.SEQ_PLA_USUARIO = U.SEQ_PLA_USUARIO);

INSERT INTO DEMO_CARGAS (ARQUIVO, CARREGADO_EM) VALUES ('notificacoes.sql', LOCALTIMESTAMP(0));
