-- The company's own user table. The server reads it and never creates or
-- changes it. Passwords are plain because the embedded CONFIG.INI says
-- Senha_Criptografada=N. The keys stay short: some system tables keep a user
-- key of at most 10 characters.
CREATE TABLE USUARIOS (
    SEQ_PLA_USUARIO VARCHAR(10)  NOT NULL,
    NOME_USUARIO    VARCHAR(100) NOT NULL,
    APELIDO         VARCHAR(30)  NOT NULL,
    SENHA_USUARIO   VARCHAR(60),
    NIVEL_ACESSO    VARCHAR(1),
    EMAIL           VARCHAR(120),
    CONSTRAINT PK_USUARIOS PRIMARY KEY (SEQ_PLA_USUARIO)
);

-- "9": administrator; "X": blocked; NULL: never given a level, so the login
-- query (NIVEL_ACESSO <> 'X') does not find the user either.
INSERT INTO USUARIOS (SEQ_PLA_USUARIO, NOME_USUARIO, APELIDO, SENHA_USUARIO, NIVEL_ACESSO, EMAIL) VALUES
    ('1', 'Carlos Eduardo Martins', 'ADMIN',    'admin',       '9',  'carlos.martins@cerradoverde.example.com'),
    ('2', 'Ana Paula Ferreira',     'ANA',      'ana123',      '3',  'ana.ferreira@cerradoverde.example.com'),
    ('3', 'Rodrigo Alves de Souza', 'RODRIGO',  'rodrigo123',  '3',  'rodrigo.souza@cerradoverde.example.com'),
    ('4', 'Mariana Costa Ribeiro',  'MARIANA',  'mariana123',  '5',  'mariana.ribeiro@cerradoverde.example.com'),
    ('5', 'João Batista Lima',      'JOAO',     'joao123',     'X',  'joao.lima@cerradoverde.example.com'),
    ('6', 'Patrícia Nogueira Dias', 'PATRICIA', 'patricia123', NULL, 'patricia.dias@cerradoverde.example.com');
