-- Own production: farms and their fields, crops, seasons and the harvest of
-- every field in the seasons 2022/23 to 2025/26.

CREATE TABLE CULTURAS (
    ID_CULTURA               NUMERIC(3)   NOT NULL,
    NOME_CULTURA             VARCHAR(40)  NOT NULL,
    CICLO                    VARCHAR(20)  NOT NULL,
    UNIDADE_PRODUCAO         VARCHAR(10)  NOT NULL,
    KG_POR_UNIDADE           NUMERIC(5)   NOT NULL,
    PRODUTIVIDADE_REFERENCIA NUMERIC(7,1) NOT NULL,
    ID_PRODUTO               NUMERIC(3)   NOT NULL,
    CONSTRAINT PK_CULTURAS PRIMARY KEY (ID_CULTURA),
    CONSTRAINT FK_CULTURAS_PRODUTO FOREIGN KEY (ID_PRODUTO) REFERENCES PRODUTOS (ID_PRODUTO)
);

-- Productivity in units per hectare; cotton is weighed in arrobas of seed cotton.
INSERT INTO CULTURAS (ID_CULTURA, NOME_CULTURA, CICLO, UNIDADE_PRODUCAO, KG_POR_UNIDADE,
                      PRODUTIVIDADE_REFERENCIA, ID_PRODUTO) VALUES
    (1, 'Soja',                 'Primeira safra', 'sc 60 kg', 60,  62.0, 1),
    (2, 'Milho segunda safra',  'Segunda safra',  'sc 60 kg', 60, 105.0, 2),
    (3, 'Milho primeira safra', 'Primeira safra', 'sc 60 kg', 60, 165.0, 2),
    (4, 'Algodão',              'Anual',          '@ 15 kg',  15, 290.0, 5),
    (5, 'Café arábica',         'Perene',         'sc 60 kg', 60,  33.0, 7),
    (6, 'Trigo',                'Inverno',        'sc 60 kg', 60,  52.0, 4),
    (7, 'Sorgo',                'Segunda safra',  'sc 60 kg', 60,  68.0, 3);

CREATE TABLE SAFRAS (
    ID_SAFRA    NUMERIC(3)  NOT NULL,
    DESCRICAO   VARCHAR(10) NOT NULL,
    ANO_INICIO  NUMERIC(4)  NOT NULL,
    ANO_FIM     NUMERIC(4)  NOT NULL,
    DATA_INICIO DATE        NOT NULL,
    DATA_FIM    DATE        NOT NULL,
    CONSTRAINT PK_SAFRAS PRIMARY KEY (ID_SAFRA)
);

INSERT INTO SAFRAS (ID_SAFRA, DESCRICAO, ANO_INICIO, ANO_FIM, DATA_INICIO, DATA_FIM)
SELECT S, (2021 + S) || '/' || lpad(((22 + S) % 100)::text, 2, '0'), 2021 + S, 2022 + S,
       make_date(2021 + S, 9, 1), make_date(2022 + S, 8, 31)
  FROM generate_series(1, 4) AS S;

CREATE TABLE FAZENDAS (
    ID_FAZENDA           NUMERIC(5)    NOT NULL,
    NOME_FAZENDA         VARCHAR(60)   NOT NULL,
    CIDADE               VARCHAR(60)   NOT NULL,
    UF                   VARCHAR(2)    NOT NULL,
    ID_REGIAO            NUMERIC(3)    NOT NULL,
    AREA_TOTAL_HA        NUMERIC(10,2),
    AREA_AGRICULTAVEL_HA NUMERIC(10,2),
    CONSTRAINT PK_FAZENDAS PRIMARY KEY (ID_FAZENDA),
    CONSTRAINT FK_FAZENDAS_REGIAO FOREIGN KEY (ID_REGIAO) REFERENCES REGIOES (ID_REGIAO)
);

CREATE TABLE TALHOES (
    ID_TALHAO      NUMERIC(7)    NOT NULL,
    ID_FAZENDA     NUMERIC(5)    NOT NULL,
    CODIGO_TALHAO  VARCHAR(10)   NOT NULL,
    AREA_HA        NUMERIC(10,2) NOT NULL,
    CONSTRAINT PK_TALHOES PRIMARY KEY (ID_TALHAO),
    CONSTRAINT FK_TALHOES_FAZENDA FOREIGN KEY (ID_FAZENDA) REFERENCES FAZENDAS (ID_FAZENDA)
);

-- Each farm's number of fields, their average size and its crop plan, kept
-- until the harvest below is generated.
CREATE TEMPORARY TABLE PLANO_FAZENDA AS
SELECT * FROM (VALUES
    ( 1, 'Fazenda Santa Helena',      'Sorriso',                1, 14, 180, 'MT_MILHO'),
    ( 2, 'Fazenda Boa Esperança',     'Lucas do Rio Verde',     1, 12, 160, 'MT_MILHO'),
    ( 3, 'Fazenda Três Irmãos',       'Sinop',                  1, 10, 150, 'MT_MILHO'),
    ( 4, 'Fazenda Ouro Verde',        'Primavera do Leste',     2, 12, 170, 'MT_ALGODAO'),
    ( 5, 'Fazenda São Judas Tadeu',   'Campo Verde',            2, 10, 140, 'MT_ALGODAO'),
    ( 6, 'Fazenda Rio Doce',          'Rio Verde',              3, 12, 130, 'GO'),
    ( 7, 'Fazenda Santa Maria',       'Jataí',                  3, 10, 120, 'GO'),
    ( 8, 'Fazenda Chapadão',          'Luís Eduardo Magalhães', 4, 16, 200, 'BA'),
    ( 9, 'Fazenda Novo Horizonte',    'São Desidério',          4, 12, 190, 'BA'),
    (10, 'Fazenda Cachoeira',         'Três Pontas',            6, 10,  25, 'CAFE'),
    (11, 'Fazenda Recanto do Cerrado','Araguari',               5,  8,  30, 'CAFE'),
    (12, 'Fazenda Santa Clara',       'Palotina',               7, 10,  60, 'PR'),
    (13, 'Fazenda Esperança do Sul',  'Maracaju',               8, 12, 150, 'MS')
) AS F (ID_FAZENDA, NOME, CIDADE, ID_REGIAO, TALHOES, AREA_MEDIA, PLANO);

INSERT INTO FAZENDAS (ID_FAZENDA, NOME_FAZENDA, CIDADE, UF, ID_REGIAO)
SELECT F.ID_FAZENDA, F.NOME, F.CIDADE, R.UF, F.ID_REGIAO
  FROM PLANO_FAZENDA F
  JOIN REGIOES R ON R.ID_REGIAO = F.ID_REGIAO;

INSERT INTO TALHOES (ID_TALHAO, ID_FAZENDA, CODIGO_TALHAO, AREA_HA)
SELECT F.ID_FAZENDA * 100 + T, F.ID_FAZENDA, 'T' || lpad(T::text, 2, '0'),
       round(F.AREA_MEDIA * (0.7 + ((F.ID_FAZENDA * 31 + T * 17) % 13) * 0.05), 2)
  FROM PLANO_FAZENDA F
 CROSS JOIN LATERAL generate_series(1, F.TALHOES) AS T;

-- Besides the fields, a farm keeps reserves and infrastructure.
UPDATE FAZENDAS FZ
   SET AREA_AGRICULTAVEL_HA = T.AREA,
       AREA_TOTAL_HA = round(T.AREA * 1.35, 2)
  FROM (SELECT ID_FAZENDA, sum(AREA_HA) AS AREA FROM TALHOES GROUP BY ID_FAZENDA) T
 WHERE T.ID_FAZENDA = FZ.ID_FAZENDA;

CREATE TABLE COLHEITA (
    ID_COLHEITA      NUMERIC(8)     NOT NULL,
    ID_SAFRA         NUMERIC(3)     NOT NULL,
    ID_FAZENDA       NUMERIC(5)     NOT NULL,
    ID_TALHAO        NUMERIC(7)     NOT NULL,
    ID_CULTURA       NUMERIC(3)     NOT NULL,
    DATA_PLANTIO     DATE,
    DATA_COLHEITA    DATE           NOT NULL,
    AREA_PLANTADA_HA NUMERIC(10,2)  NOT NULL,
    AREA_COLHIDA_HA  NUMERIC(10,2)  NOT NULL,
    PRODUTIVIDADE    NUMERIC(7,1)   NOT NULL,
    PRODUCAO         NUMERIC(12)    NOT NULL,
    PRODUCAO_T       NUMERIC(12,3)  NOT NULL,
    CONSTRAINT PK_COLHEITA PRIMARY KEY (ID_COLHEITA),
    CONSTRAINT UK_COLHEITA UNIQUE (ID_SAFRA, ID_TALHAO, ID_CULTURA),
    CONSTRAINT FK_COLHEITA_SAFRA FOREIGN KEY (ID_SAFRA) REFERENCES SAFRAS (ID_SAFRA),
    CONSTRAINT FK_COLHEITA_FAZENDA FOREIGN KEY (ID_FAZENDA) REFERENCES FAZENDAS (ID_FAZENDA),
    CONSTRAINT FK_COLHEITA_TALHAO FOREIGN KEY (ID_TALHAO) REFERENCES TALHOES (ID_TALHAO),
    CONSTRAINT FK_COLHEITA_CULTURA FOREIGN KEY (ID_CULTURA) REFERENCES CULTURAS (ID_CULTURA)
);
CREATE INDEX IX_COLHEITA_DATA ON COLHEITA (DATA_COLHEITA);

-- Crops rotate over the fields: a field is sown with a crop in a season when
-- its rotation slot ((field + season) mod 10) falls in [DE, ATE). Planting and
-- harvest dates are offsets from the crop's usual window; yields vary by
-- season (2023/24 was the dry one), farm and field, and coffee alternates
-- between high and low years.
INSERT INTO COLHEITA (ID_COLHEITA, ID_SAFRA, ID_FAZENDA, ID_TALHAO, ID_CULTURA, DATA_PLANTIO, DATA_COLHEITA,
                      AREA_PLANTADA_HA, AREA_COLHIDA_HA, PRODUTIVIDADE, PRODUCAO, PRODUCAO_T)
WITH ROTACAO (PLANO, ID_CULTURA, DE, ATE) AS (VALUES
    ('MT_MILHO', 1, 0, 10), ('MT_MILHO', 2, 0, 8),
    ('MT_ALGODAO', 1, 0, 10), ('MT_ALGODAO', 4, 0, 4), ('MT_ALGODAO', 2, 4, 8),
    ('GO', 1, 0, 10), ('GO', 2, 0, 6), ('GO', 7, 6, 9),
    ('BA', 1, 0, 6), ('BA', 4, 6, 9), ('BA', 3, 9, 10),
    ('CAFE', 5, 0, 10),
    ('PR', 1, 0, 10), ('PR', 2, 0, 7), ('PR', 6, 7, 10),
    ('MS', 1, 0, 10), ('MS', 2, 0, 9)
), JANELAS (ID_CULTURA, MES_PLANTIO, DIA_PLANTIO, PLANTIO_NO_FIM, MES_COLHEITA, DIA_COLHEITA, DIAS) AS (VALUES
    (1,    9,   25, false, 1, 20, 70),
    (2,    1,   25, true,  6,  5, 55),
    (3,   10,    1, false, 3, 10, 40),
    (4,   12,   10, false, 7,  1, 60),
    (5, NULL, NULL, NULL,  5, 10, 75),
    (6,    4,   20, true,  8,  1, 28),
    (7,    2,   15, true,  7,  1, 40)
), SAFRA_FATOR (ID_SAFRA, GRAOS, CAFE) AS (VALUES
    (1, 1.03, 1.12), (2, 0.90, 0.88), (3, 1.06, 1.10), (4, 1.02, 0.90)
), PLANTADOS AS (
    SELECT S.ID_SAFRA, S.ANO_INICIO, S.ANO_FIM, T.ID_FAZENDA, T.ID_TALHAO, T.AREA_HA,
           (T.ID_TALHAO % 100)::int AS NUMERO, C.ID_CULTURA, C.KG_POR_UNIDADE, C.PRODUTIVIDADE_REFERENCIA,
           J.MES_PLANTIO, J.DIA_PLANTIO, J.PLANTIO_NO_FIM, J.MES_COLHEITA, J.DIA_COLHEITA, J.DIAS,
           CASE WHEN C.ID_CULTURA = 5 THEN SF.CAFE ELSE SF.GRAOS END AS FATOR_SAFRA
      FROM SAFRAS S
      JOIN SAFRA_FATOR SF ON SF.ID_SAFRA = S.ID_SAFRA
     CROSS JOIN TALHOES T
      JOIN PLANO_FAZENDA F ON F.ID_FAZENDA = T.ID_FAZENDA
      JOIN ROTACAO R ON R.PLANO = F.PLANO
                    AND ((T.ID_TALHAO % 100) + S.ID_SAFRA) % 10 >= R.DE
                    AND ((T.ID_TALHAO % 100) + S.ID_SAFRA) % 10 < R.ATE
      JOIN CULTURAS C ON C.ID_CULTURA = R.ID_CULTURA
      JOIN JANELAS J ON J.ID_CULTURA = C.ID_CULTURA
), MEDIDOS AS (
    SELECT P.*,
           CASE WHEN P.MES_PLANTIO IS NOT NULL THEN
               make_date((CASE WHEN P.PLANTIO_NO_FIM THEN P.ANO_FIM ELSE P.ANO_INICIO END)::int,
                         P.MES_PLANTIO, P.DIA_PLANTIO) + (P.NUMERO * 7 + P.ID_FAZENDA::int) % 30
           END AS DATA_PLANTIO,
           make_date(P.ANO_FIM::int, P.MES_COLHEITA, P.DIA_COLHEITA)
               + (P.NUMERO * 13 + P.ID_FAZENDA::int * 5) % P.DIAS AS DATA_COLHEITA,
           round(P.AREA_HA * (1 - ((P.NUMERO * 5 + P.ID_SAFRA) % 4) * 0.005), 2) AS AREA_COLHIDA,
           round(P.PRODUTIVIDADE_REFERENCIA * P.FATOR_SAFRA
                 * (1 + ((P.ID_FAZENDA * 7) % 5 - 2) * 0.025)
                 * (1 + ((P.ID_TALHAO * 37 + P.ID_SAFRA * 11) % 13 - 6) * 0.012), 1) AS PRODUTIVIDADE
      FROM PLANTADOS P
)
SELECT row_number() OVER (ORDER BY ID_SAFRA, ID_TALHAO, ID_CULTURA),
       ID_SAFRA, ID_FAZENDA, ID_TALHAO, ID_CULTURA, DATA_PLANTIO, DATA_COLHEITA,
       AREA_HA, AREA_COLHIDA, PRODUTIVIDADE,
       round(AREA_COLHIDA * PRODUTIVIDADE),
       round(AREA_COLHIDA * PRODUTIVIDADE * KG_POR_UNIDADE / 1000, 3)
  FROM MEDIDOS;

DROP TABLE PLANO_FAZENDA;
