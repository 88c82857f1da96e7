-- Grain storage: the farms' silos and warehouses and their weekly stock
-- position (every Monday of 2025 and 2026).

CREATE TABLE SILOS (
    ID_SILO       NUMERIC(5)    NOT NULL,
    NOME_SILO     VARCHAR(60)   NOT NULL,
    TIPO_ARMAZEM  VARCHAR(30)   NOT NULL,
    ID_FAZENDA    NUMERIC(5)    NOT NULL,
    CIDADE        VARCHAR(60)   NOT NULL,
    UF            VARCHAR(2)    NOT NULL,
    ID_REGIAO     NUMERIC(3)    NOT NULL,
    ID_PRODUTO    NUMERIC(3)    NOT NULL,
    CAPACIDADE_T  NUMERIC(10,1) NOT NULL,
    CONSTRAINT PK_SILOS PRIMARY KEY (ID_SILO),
    CONSTRAINT FK_SILOS_FAZENDA FOREIGN KEY (ID_FAZENDA) REFERENCES FAZENDAS (ID_FAZENDA),
    CONSTRAINT FK_SILOS_REGIAO FOREIGN KEY (ID_REGIAO) REFERENCES REGIOES (ID_REGIAO),
    CONSTRAINT FK_SILOS_PRODUTO FOREIGN KEY (ID_PRODUTO) REFERENCES PRODUTOS (ID_PRODUTO)
);

-- ID_PRODUTO: the product the silo is kept for.
INSERT INTO SILOS (ID_SILO, NOME_SILO, TIPO_ARMAZEM, ID_FAZENDA, CIDADE, UF, ID_REGIAO, ID_PRODUTO, CAPACIDADE_T)
SELECT S.ID, S.NOME, S.TIPO, F.ID_FAZENDA, F.CIDADE, F.UF, F.ID_REGIAO, S.PRODUTO, S.CAPACIDADE
  FROM (VALUES
    ( 1, 'Silo Santa Helena 01',     'Silo metálico',      1, 1, 30000),
    ( 2, 'Silo Santa Helena 02',     'Silo metálico',      1, 2, 20000),
    ( 3, 'Armazém Boa Esperança',    'Armazém graneleiro', 2, 1, 45000),
    ( 4, 'Silo Três Irmãos',         'Silo metálico',      3, 2, 18000),
    ( 5, 'Silo Ouro Verde',          'Silo metálico',      4, 1, 25000),
    ( 6, 'Silo Rio Doce 01',         'Silo metálico',      6, 1, 40000),
    ( 7, 'Silo Rio Doce 02',         'Silo metálico',      6, 2, 30000),
    ( 8, 'Silo Santa Maria',         'Silo metálico',      7, 3, 12000),
    ( 9, 'Armazém Chapadão',         'Armazém graneleiro', 8, 1, 50000),
    (10, 'Silo Santa Clara',         'Silo metálico',     12, 4,  9000),
    (11, 'Silo Esperança do Sul',    'Silo metálico',     13, 2, 28000),
    (12, 'Armazém de Café Cachoeira','Armazém de sacaria',10, 7,  2400)
  ) AS S (ID, NOME, TIPO, FAZENDA, PRODUTO, CAPACIDADE)
  JOIN FAZENDAS F ON F.ID_FAZENDA = S.FAZENDA;

CREATE TABLE ESTOQUE_SILO (
    ID_ESTOQUE    NUMERIC(8)    NOT NULL,
    ID_SILO       NUMERIC(5)    NOT NULL,
    ID_PRODUTO    NUMERIC(3)    NOT NULL,
    DATA_ESTOQUE  DATE          NOT NULL,
    ENTRADAS_T    NUMERIC(10,1) NOT NULL,
    SAIDAS_T      NUMERIC(10,1) NOT NULL,
    ESTOQUE_T     NUMERIC(10,1) NOT NULL,
    OCUPACAO_PCT  NUMERIC(5,1)  NOT NULL,
    UMIDADE_PCT   NUMERIC(4,1)  NOT NULL,
    CONSTRAINT PK_ESTOQUE_SILO PRIMARY KEY (ID_ESTOQUE),
    CONSTRAINT UK_ESTOQUE_SILO UNIQUE (ID_SILO, DATA_ESTOQUE),
    CONSTRAINT FK_ESTOQUE_SILO_SILO FOREIGN KEY (ID_SILO) REFERENCES SILOS (ID_SILO),
    CONSTRAINT FK_ESTOQUE_SILO_PRODUTO FOREIGN KEY (ID_PRODUTO) REFERENCES PRODUTOS (ID_PRODUTO)
);
CREATE INDEX IX_ESTOQUE_SILO_DATA ON ESTOQUE_SILO (DATA_ESTOQUE);

-- A silo fills after its product's harvest (PICO: day of the year of the
-- fullest week) and empties towards the next one. Each week's stock is the
-- previous week's plus what came in minus what went out, so the columns add up.
INSERT INTO ESTOQUE_SILO (ID_ESTOQUE, ID_SILO, ID_PRODUTO, DATA_ESTOQUE, ENTRADAS_T, SAIDAS_T,
                          ESTOQUE_T, OCUPACAO_PCT, UMIDADE_PCT)
WITH PICOS (ID_PRODUTO, PICO) AS (VALUES
    (1, 115), (2, 225), (3, 215), (4, 280), (7, 215)
), OCUPACAO AS (
    SELECT S.ID_SILO, S.ID_PRODUTO, S.CAPACIDADE_T, W,
           DATE '2025-01-06' + 7 * W AS DATA_ESTOQUE,
           round((S.CAPACIDADE_T * greatest(0.04, least(0.97,
               0.50 + 0.40 * cos(2 * pi() * (extract(doy FROM DATE '2025-01-06' + 7 * W)::int - P.PICO) / 365.25)
                    + 0.04 * sin(W * 0.9 + S.ID_SILO::int))))::numeric, 1) AS ESTOQUE_T
      FROM SILOS S
      JOIN PICOS P ON P.ID_PRODUTO = S.ID_PRODUTO
     CROSS JOIN generate_series(-1, 103) AS W
), MOVIMENTO AS (
    SELECT O.*,
           O.ESTOQUE_T - lag(O.ESTOQUE_T) OVER (PARTITION BY O.ID_SILO ORDER BY O.W) AS VARIACAO,
           round(O.CAPACIDADE_T * 0.008 * (1 + (O.ID_SILO::int + O.W) % 3), 1) AS GIRO
      FROM OCUPACAO O
)
SELECT row_number() OVER (ORDER BY DATA_ESTOQUE, ID_SILO),
       ID_SILO, ID_PRODUTO, DATA_ESTOQUE,
       greatest(VARIACAO, 0) + GIRO,
       greatest(-VARIACAO, 0) + GIRO,
       ESTOQUE_T,
       round(100 * ESTOQUE_T / CAPACIDADE_T, 1),
       CASE WHEN ID_PRODUTO = 7 THEN 11.0 + (W % 4) * 0.2
            ELSE 12.0 + ((ID_SILO::int * 3 + W) % 9) * 0.2 END
  FROM MOVIMENTO
 WHERE W >= 0;
