-- Sales: regions, clients, products and two years of invoices (2025 and 2026).

CREATE TABLE REGIOES (
    ID_REGIAO   NUMERIC(3)   NOT NULL,
    NOME_REGIAO VARCHAR(60)  NOT NULL,
    UF          VARCHAR(2)   NOT NULL,
    CONSTRAINT PK_REGIOES PRIMARY KEY (ID_REGIAO)
);

INSERT INTO REGIOES (ID_REGIAO, NOME_REGIAO, UF) VALUES
    (1, 'Médio-Norte de Mato Grosso', 'MT'),
    (2, 'Sudeste de Mato Grosso',     'MT'),
    (3, 'Sudoeste Goiano',            'GO'),
    (4, 'Oeste Baiano',               'BA'),
    (5, 'Triângulo Mineiro',          'MG'),
    (6, 'Sul de Minas',               'MG'),
    (7, 'Oeste do Paraná',            'PR'),
    (8, 'Sul de Mato Grosso do Sul',  'MS');

CREATE TABLE PRODUTOS (
    ID_PRODUTO       NUMERIC(3)    NOT NULL,
    NOME_PRODUTO     VARCHAR(60)   NOT NULL,
    CATEGORIA        VARCHAR(30)   NOT NULL,
    UNIDADE          VARCHAR(10)   NOT NULL,
    PRECO_REFERENCIA NUMERIC(12,2) NOT NULL,
    CONSTRAINT PK_PRODUTOS PRIMARY KEY (ID_PRODUTO)
);

-- Reference prices in R$ per unit.
INSERT INTO PRODUTOS (ID_PRODUTO, NOME_PRODUTO, CATEGORIA, UNIDADE, PRECO_REFERENCIA) VALUES
    (1, 'Soja em grão',          'Grãos',     't',        2150.00),
    (2, 'Milho em grão',         'Grãos',     't',        1080.00),
    (3, 'Sorgo granífero',       'Grãos',     't',         900.00),
    (4, 'Trigo em grão',         'Grãos',     't',        1450.00),
    (5, 'Algodão em pluma',      'Fibras',    't',        8700.00),
    (6, 'Caroço de algodão',     'Fibras',    't',        1150.00),
    (7, 'Café arábica',          'Café',      'sc 60 kg', 1850.00),
    (8, 'Farelo de soja',        'Derivados', 't',        1900.00),
    (9, 'Óleo de soja degomado', 'Derivados', 't',        5400.00);

CREATE TABLE CLIENTES (
    ID_CLIENTE    NUMERIC(5)   NOT NULL,
    NOME_CLIENTE  VARCHAR(100) NOT NULL,
    SEGMENTO      VARCHAR(40)  NOT NULL,
    CIDADE        VARCHAR(60)  NOT NULL,
    UF            VARCHAR(2)   NOT NULL,
    ID_REGIAO     NUMERIC(3)   NOT NULL,
    DATA_CADASTRO DATE         NOT NULL,
    CONSTRAINT PK_CLIENTES PRIMARY KEY (ID_CLIENTE),
    CONSTRAINT FK_CLIENTES_REGIAO FOREIGN KEY (ID_REGIAO) REFERENCES REGIOES (ID_REGIAO)
);

INSERT INTO CLIENTES (ID_CLIENTE, NOME_CLIENTE, SEGMENTO, CIDADE, UF, ID_REGIAO, DATA_CADASTRO)
SELECT C.ID, C.NOME, C.SEGMENTO, C.CIDADE, R.UF, R.ID_REGIAO, DATE '2014-02-03' + C.ID * 89
  FROM (VALUES
    ( 1, 'Cerealista Teles Pires Ltda',                  'Trading',             'Sorriso',                1),
    ( 2, 'Sorriso Grãos Comércio e Exportação Ltda',     'Trading',             'Sorriso',                1),
    ( 3, 'Cooperativa Agroindustrial do Médio-Norte',    'Cooperativa',         'Lucas do Rio Verde',     1),
    ( 4, 'Avícola Lucas Ltda',                           'Indústria de ração',  'Lucas do Rio Verde',     1),
    ( 5, 'Sinop Óleos Vegetais S.A.',                    'Esmagadora',          'Sinop',                  1),
    ( 6, 'Etanol de Milho Nortão S.A.',                  'Usina de etanol',     'Sinop',                  1),
    ( 7, 'Rondonópolis Óleos e Proteínas S.A.',          'Esmagadora',          'Rondonópolis',           2),
    ( 8, 'Terminal Graneleiro Rondon Ltda',              'Trading',             'Rondonópolis',           2),
    ( 9, 'Fiação Primavera Têxtil S.A.',                 'Fiação',              'Primavera do Leste',     2),
    (10, 'Rações Primavera Ltda',                        'Indústria de ração',  'Primavera do Leste',     2),
    (11, 'Comercial Algodoeira Campo Verde Ltda',        'Comércio de algodão', 'Campo Verde',            2),
    (12, 'Agroindustrial Rio Verde S.A.',                'Indústria de ração',  'Rio Verde',              3),
    (13, 'Cooperativa Mista dos Produtores do Sudoeste', 'Cooperativa',         'Rio Verde',              3),
    (14, 'Jataí Grãos e Insumos Ltda',                   'Trading',             'Jataí',                  3),
    (15, 'Esmagadora Serra do Caiapó S.A.',              'Esmagadora',          'Mineiros',               3),
    (16, 'Granja Mineiros Suínos Ltda',                  'Indústria de ração',  'Mineiros',               3),
    (17, 'LEM Trading de Grãos Ltda',                    'Trading',             'Luís Eduardo Magalhães', 4),
    (18, 'Algodoeira Chapada do Oeste S.A.',             'Comércio de algodão', 'Luís Eduardo Magalhães', 4),
    (19, 'Barreiras Óleos Vegetais Ltda',                'Esmagadora',          'Barreiras',              4),
    (20, 'Têxtil São Francisco S.A.',                    'Fiação',              'Barreiras',              4),
    (21, 'Cooperativa Agrícola do Rio Grande',           'Cooperativa',         'São Desidério',          4),
    (22, 'Uberlândia Proteína Animal S.A.',              'Indústria de ração',  'Uberlândia',             5),
    (23, 'Armazéns Gerais Triângulo Ltda',               'Trading',             'Uberlândia',             5),
    (24, 'Uberaba Nutrição Animal Ltda',                 'Indústria de ração',  'Uberaba',                5),
    (25, 'Cafeeira Araguari Ltda',                       'Torrefadora',         'Araguari',               5),
    (26, 'Cooperativa dos Cafeicultores do Cerrado',     'Cooperativa de café', 'Araguari',               5),
    (27, 'Torrefação Três Pontas Ltda',                  'Torrefadora',         'Três Pontas',            6),
    (28, 'Exportadora de Café Sul Mineiro S.A.',         'Exportadora de café', 'Varginha',               6),
    (29, 'Cooperativa Cafeeira da Mogiana Mineira',      'Cooperativa de café', 'Guaxupé',                6),
    (30, 'Rações Varginha Ltda',                         'Indústria de ração',  'Varginha',               6),
    (31, 'Cooperativa Agroindustrial Vale do Piquiri',   'Cooperativa',         'Palotina',               7),
    (32, 'Frigorífico Oeste Paranaense S.A.',            'Indústria de ração',  'Toledo',                 7),
    (33, 'Moinho Cascavel Alimentos Ltda',               'Moinho',              'Cascavel',               7),
    (34, 'Cascavel Cereais Ltda',                        'Trading',             'Cascavel',               7),
    (35, 'Moinho Toledo Farinhas Ltda',                  'Moinho',              'Toledo',                 7),
    (36, 'Dourados Grãos e Armazéns Ltda',               'Trading',             'Dourados',               8),
    (37, 'Maracaju Óleos e Farelos S.A.',                'Esmagadora',          'Maracaju',               8),
    (38, 'Avícola Ponta Porã Ltda',                      'Indústria de ração',  'Ponta Porã',             8),
    (39, 'Etanol de Milho Dourados S.A.',                'Usina de etanol',     'Dourados',               8),
    (40, 'Fiação Cerrado Goiano S.A.',                   'Fiação',              'Jataí',                  3)
  ) AS C (ID, NOME, SEGMENTO, CIDADE, REGIAO)
  JOIN REGIOES R ON R.ID_REGIAO = C.REGIAO;

CREATE TABLE VENDAS (
    ID_VENDA       NUMERIC(8)    NOT NULL,
    NUMERO_NOTA    NUMERIC(9)    NOT NULL,
    DATA_VENDA     DATE          NOT NULL,
    ID_CLIENTE     NUMERIC(5)    NOT NULL,
    ID_REGIAO      NUMERIC(3)    NOT NULL,
    ID_PRODUTO     NUMERIC(3)    NOT NULL,
    QUANTIDADE     NUMERIC(12,1) NOT NULL,
    VALOR_UNITARIO NUMERIC(12,2) NOT NULL,
    VALOR_TOTAL    NUMERIC(15,2) NOT NULL,
    CONSTRAINT PK_VENDAS PRIMARY KEY (ID_VENDA),
    CONSTRAINT FK_VENDAS_CLIENTE FOREIGN KEY (ID_CLIENTE) REFERENCES CLIENTES (ID_CLIENTE),
    CONSTRAINT FK_VENDAS_REGIAO FOREIGN KEY (ID_REGIAO) REFERENCES REGIOES (ID_REGIAO),
    CONSTRAINT FK_VENDAS_PRODUTO FOREIGN KEY (ID_PRODUTO) REFERENCES PRODUTOS (ID_PRODUTO)
);
CREATE INDEX IX_VENDAS_DATA ON VENDAS (DATA_VENDA);

-- Each segment buys its own products; BASE is the size of one invoice in the
-- product's unit for an average client. Volumes follow each product's harvest
-- (PICO: month of the peak), prices drift up and swing over the year.
INSERT INTO VENDAS (ID_VENDA, NUMERO_NOTA, DATA_VENDA, ID_CLIENTE, ID_REGIAO, ID_PRODUTO,
                    QUANTIDADE, VALOR_UNITARIO, VALOR_TOTAL)
WITH COMPRAS (SEGMENTO, ID_PRODUTO, BASE) AS (VALUES
    ('Trading', 1, 800), ('Trading', 2, 600),
    ('Esmagadora', 1, 1200),
    ('Cooperativa', 1, 400), ('Cooperativa', 2, 350), ('Cooperativa', 4, 150),
    ('Indústria de ração', 2, 450), ('Indústria de ração', 3, 180),
    ('Indústria de ração', 8, 250), ('Indústria de ração', 9, 35),
    ('Usina de etanol', 2, 1500),
    ('Fiação', 5, 90),
    ('Comércio de algodão', 5, 150), ('Comércio de algodão', 6, 300),
    ('Torrefadora', 7, 500), ('Exportadora de café', 7, 1500), ('Cooperativa de café', 7, 900),
    ('Moinho', 4, 400)
), PICOS (ID_PRODUTO, PICO) AS (VALUES
    (1, 4), (2, 8), (3, 8), (4, 10), (5, 9), (6, 9), (7, 7), (8, 5), (9, 5)
), MESES AS (
    SELECT M, (DATE '2025-01-01' + make_interval(months => M))::date AS INICIO
      FROM generate_series(0, 23) AS M
), NOTAS AS (
    SELECT C.ID_CLIENTE, C.ID_REGIAO, P.ID_PRODUTO, P.UNIDADE, P.PRECO_REFERENCIA, K.BASE, PI.PICO, MS.M, MS.INICIO, N.K
      FROM CLIENTES C
      JOIN COMPRAS K ON K.SEGMENTO = C.SEGMENTO
      JOIN PRODUTOS P ON P.ID_PRODUTO = K.ID_PRODUTO
      JOIN PICOS PI ON PI.ID_PRODUTO = P.ID_PRODUTO
     CROSS JOIN MESES MS
     CROSS JOIN LATERAL generate_series(1, 1 + (C.ID_CLIENTE + MS.M + P.ID_PRODUTO)::int % 3) AS N(K)
     WHERE (C.ID_CLIENTE * 7 + MS.M * 3 + P.ID_PRODUTO * 11)::int % 10 < 7
), VALORES AS (
    SELECT N.*,
           N.INICIO + (N.ID_CLIENTE * 3 + N.K * 11 + N.ID_PRODUTO * 7 + N.M * 5)::int % 27 AS DATA_VENDA,
           round((N.BASE
                  * (0.6 + (N.ID_CLIENTE::int % 5) * 0.2)
                  * (1 + 0.45 * cos(2 * pi() * (extract(month FROM N.INICIO)::int - N.PICO) / 12))
                  * (0.75 + ((N.ID_CLIENTE * 13 + N.M * 7 + N.K * 5 + N.ID_PRODUTO * 3)::int % 11) / 20.0))::numeric,
                 CASE WHEN N.UNIDADE = 't' THEN 1 ELSE 0 END) AS QUANTIDADE,
           round((N.PRECO_REFERENCIA
                  * (1 + 0.07 * sin(2 * pi() * (N.M + N.ID_PRODUTO) / 12) + 0.005 * N.M)
                  * (1 + ((N.ID_CLIENTE::int % 7) - 3) * 0.006))::numeric, 2) AS VALOR_UNITARIO
      FROM NOTAS N
)
SELECT row_number() OVER W,
       100000 + row_number() OVER W,
       DATA_VENDA, ID_CLIENTE, ID_REGIAO, ID_PRODUTO,
       QUANTIDADE, VALOR_UNITARIO, round(QUANTIDADE * VALOR_UNITARIO, 2)
  FROM VALORES
WINDOW W AS (ORDER BY DATA_VENDA, ID_CLIENTE, ID_PRODUTO, K);
