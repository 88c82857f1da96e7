// The schema updater on a real database: the schema it builds, what a second
// start does, how older schemas and failing steps are treated, and its log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "database/error.hpp"
#include "database/schema_steps.hpp"
#include "database/updater.hpp"
#include "support/test_database.hpp"

namespace vbi::db {
namespace {

namespace fs = std::filesystem;

// A folder of its own for the update logs of one test, removed at the end.
class LogFolder {
public:
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, hence the writable
    // std::string buffer; a failure throws, so no test runs without its folder.
    LogFolder() {
        std::string pattern = (fs::temp_directory_path() / "vbi_update_log_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    // Removes the folder together with any log files still in it.
    ~LogFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

    // Every line of every file, and the files then removed, so that the next
    // run in the same second is not mistaken for this one.
    std::vector<std::string> takeLines() {
        // An empty result means the start wrote no log file.
        std::vector<std::string> lines;
        for (const fs::directory_entry& file : fs::directory_iterator(path_)) {
            // rfind from position 0 matches only at the start, so this is 0 exactly when the name
            // begins with Log_atualizacao_.
            EXPECT_EQ(file.path().filename().string().rfind("Log_atualizacao_", 0), 0u) << file.path();
            std::ifstream in(file.path());
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            fs::remove(file.path());
        }
        return lines;
    }

private:
    fs::path path_;
};

// A new Atualizador for each call, so every call acts as a separate server start on the same
// database and log folder.
void update(test::TestDatabase& database, const fs::path& logFolder) {
    Atualizador(database.db(), logFolder).atualizaBanco();
}

// The IDs in ATUALIZADOR_BI are the steps the updater takes as applied; the set holds each once,
// in number order.
std::set<int> recordedSteps(test::TestDatabase& database) {
    std::set<int> steps;
    for (const Row row : database.db().open("SELECT ID FROM ATUALIZADOR_BI"))
        steps.insert(static_cast<int>(row["ID"].asInt()));
    return steps;
}

bool isRecorded(test::TestDatabase& database, int step) { return recordedSteps(database).count(step) == 1; }

// With its row gone, the next start takes the step as not applied and runs it again.
void unrecord(test::TestDatabase& database, int step) {
    database.exec("DELETE FROM ATUALIZADOR_BI WHERE ID = " + std::to_string(step));
}

// First column of the first row in PostgreSQL's text form, so booleans read "t" or "f"; an empty
// result reads "<no row>", which no expectation matches.
std::string scalar(test::TestDatabase& database, const std::string& sql) {
    const ResultSet rs = database.db().open(sql);
    return rs.empty() ? std::string("<no row>") : rs.front()[0].str();
}

bool tableExists(test::TestDatabase& database, const std::string& table) {
    // to_regclass gives NULL, not an error, for an unknown relation; callers pass lower-case
    // names, as PostgreSQL stores unquoted identifiers.
    return scalar(database, "SELECT to_regclass('" + table + "') IS NOT NULL") == "t";
}

// Every table the server owns, column by column in creation order, written as
// the schema declares it.
const std::map<std::string, std::vector<std::string>> kExpectedTables = {
    {"ATUALIZADOR_BI",
     {"ID NUMBER(6) PRIMARY KEY", "VERSAO NUMBER(6)", "DESCRICAO VARCHAR2(200)", "INSTRUCAO LONG RAW"}},
    {"CADCATEGORIA", {"ID NUMBER(18) PRIMARY KEY", "DESCRICAO VARCHAR2(100) NOT NULL", "IDEXPORTA NUMBER(18)"}},
    {"CADCONSULTA",
     {"ID NUMBER(18) PRIMARY KEY", "DESCRICAO VARCHAR2(200) NOT NULL", "QUERY CLOB", "ID_CATEGORIA NUMBER(18) NOT NULL",
      "FILTRO NUMBER(1) DEFAULT 0", "IDEXPORTA NUMBER(18)"}},
    {"CONSULTACAMPO",
     {"ID NUMBER(18) PRIMARY KEY", "ID_CONSULTA NUMBER(18) NOT NULL", "CAMPO VARCHAR2(200) NOT NULL",
      "DESC_CAMPO VARCHAR2(200)", "TIPO_CAMPO VARCHAR2(200)", "IDEXPORTA NUMBER(18)",
      "ID_ORDENACAO NUMBER(5) DEFAULT 0"}},
    {"CADINDICADOR",
     {"ID NUMBER(18) PRIMARY KEY", "DESCRICAO VARCHAR2(100) NOT NULL", "TP_INDICADOR VARCHAR2(50)",
      "ID_CONSULTA NUMBER(18) NOT NULL", "ID_CATEGORIA NUMBER(18) NOT NULL", "CORTOPO_CARD VARCHAR2(10)",
      "IMG_CARD VARCHAR2(1000)", "GRAF_LEGEND NUMBER(5)", "IDEXPORTA NUMBER(18)", "DRILLDOWN NUMBER(5) DEFAULT 0",
      "ID_IND_DRILLDOWN NUMBER(18)", "LABEL_PERCENT NUMBER(1) DEFAULT 0", "ANIMA_PROGRESS NUMBER(1) DEFAULT 0",
      "COR_PROGRESS VARCHAR2(10)", "AGRUP_TABELA NUMBER(1) DEFAULT 0", "AGRUP_CAMPO_TABELA VARCHAR2(100)",
      "PAGINA_GRID NUMBER(1) DEFAULT 1", "TABELA_TOTAL_GRUPO NUMBER(1) DEFAULT 0",
      "TABELA_TOTAL_GERAL NUMBER(1) DEFAULT 1"}},
    {"CADINDICADOR_ITENS",
     {"ID NUMBER(18) PRIMARY KEY", "ID_INDICADOR NUMBER(18) NOT NULL", "CAMPO VARCHAR2(100)", "SERIE NUMBER(5)",
      "AGRUPADOR NUMBER(5)", "IDEXPORTA NUMBER(18)", "TXT_CARD VARCHAR2(200)", "TP_GRAFICO VARCHAR2(50)",
      "COR_SERIE VARCHAR2(100)", "ATIVA_TOTALIZADOR NUMBER(1) DEFAULT 0", "TIPO_TOTALIZADOR VARCHAR2(20)",
      "ATIVA_FILTRO_TABELA NUMBER(1) DEFAULT 0", "CHART_SERIE_OPOSTA NUMBER(1) DEFAULT 0", "TXT_PROGRESS VARCHAR2(200)",
      "ATIVA_MEMO NUMBER(1) DEFAULT 0", "ID_ORDENACAO NUMBER(5) DEFAULT 0"}},
    {"IND_ITENS_PARAM",
     {"ID NUMBER(18) PRIMARY KEY", "ID_IND_ITENS NUMBER(18) NOT NULL", "TIPO VARCHAR2(20) NOT NULL",
      "NEGRITO NUMBER(1) DEFAULT 0", "COR_FAIXA VARCHAR2(100)", "IMG_FAIXA VARCHAR2(2000)", "VALOR_INI NUMBER(12,2)",
      "VALOR_FIM NUMBER(12,2)", "TXT_IGUAL VARCHAR2(100)", "IDEXPORTA NUMBER(18)"}},
    {"CADDASHBOARD",
     {"ID NUMBER(18) PRIMARY KEY", "DESCRICAO VARCHAR2(100) NOT NULL", "ID_CATEGORIA NUMBER(18) NOT NULL",
      "IDEXPORTA NUMBER(18)", "TIMER NUMBER(5)"}},
    {"DASHINDICADOR",
     {"ID NUMBER(18) PRIMARY KEY", "ID_DASHBOARD NUMBER(18) NOT NULL", "ID_INDICADOR NUMBER(18) NOT NULL",
      "TOP NUMBER(10)", "LEFT NUMBER(10)", "LARGURA NUMBER(10)", "ALTURA NUMBER(10)", "IDEXPORTA NUMBER(18)",
      "IND_FILTRO NUMBER(1)"}},
    {"DASHFILTROS",
     {"ID NUMBER(18) PRIMARY KEY", "MACRO VARCHAR2(20) NOT NULL", "ID_CONSULTA NUMBER(18)",
      "ID_DASHBOARD NUMBER(18) NOT NULL", "CODIGO VARCHAR2(2000)", "MULTISELECAO NUMBER(5)", "TIPO_FILTRO VARCHAR2(50)",
      "VALOR_PADRAO VARCHAR2(50)", "DESC_MACRO VARCHAR2(50)", "IDEXPORTA NUMBER(18)", "TP_MACRO_PARAM NUMBER(5)",
      "VLR_PADRAO_DATA VARCHAR2(200)", "VISIVEL NUMBER(1) DEFAULT 0", "ID_ORDENACAO NUMBER(5) DEFAULT 0",
      "REALTIME NUMBER(5)", "TIPO_REALTIME VARCHAR2(50)"}},
    {"MENUS", {"ID NUMBER(18) PRIMARY KEY", "NOME_MENU VARCHAR2(50)"}},
    {"MENU_OPCOES",
     {"ID NUMBER(18) PRIMARY KEY", "ID_MENU NUMBER(18) NOT NULL", "NOME_OPCAO VARCHAR2(100)", "FORM VARCHAR2(50)",
      "FORM_MOBILE VARCHAR2(50)", "ID_DASHBOARD NUMBER(18)", "ATIVO VARCHAR2(1)"}},
    {"MENU_ITENS",
     {"ID NUMBER(18) PRIMARY KEY", "ID_MENUOPCAO NUMBER(18) NOT NULL", "SEQ_PLA_USUARIO VARCHAR2(100) NOT NULL"}},
    {"IMPORTADASH",
     {"ID NUMBER(18) PRIMARY KEY", "SEQ_PLA_USUARIO VARCHAR2(100) NOT NULL", "NOME_TABELA VARCHAR2(100) NOT NULL",
      "ID_ORIGEM NUMBER(18)", "ID_DESTINO NUMBER(18)", "ID_DASHBOARD_ORI NUMBER(18)", "ID_CATEGORIA_ORI NUMBER(18)",
      "ID_INDICADOR_ORI NUMBER(18)", "ID_CONSULTA_ORI NUMBER(18)", "ID_IND_ITENS_ORI NUMBER(18)"}},
    {"SESSION_CONTROL",
     {"ID NUMBER(18) PRIMARY KEY", "SEQ_PLA_USUARIO VARCHAR2(100)", "NOME_USUARIO VARCHAR2(200) NOT NULL",
      "SESSION_ID VARCHAR2(100) NOT NULL", "IP VARCHAR2(100) NOT NULL", "LAST_TIME TIMESTAMP(5) NOT NULL",
      "USER_AGENT VARCHAR2(200) NOT NULL", "USER_DATA NUMBER(12,2)", "ACTIVE NUMBER(1) DEFAULT 0",
      "LOGOUT_TIME TIMESTAMP(6)", "INSTANCIA NUMBER(18)"}},
    {"FILTRO_USUARIO",
     {"ID NUMBER(18) PRIMARY KEY", "SEQ_PLA_USUARIO VARCHAR2(100)", "ID_DASHBOARD NUMBER(18)",
      "DESCRICAO VARCHAR2(200) NOT NULL", "PADRAO NUMBER(1) DEFAULT 0"}},
    {"FILTRO_USUARIO_ITENS",
     {"ID NUMBER(18) PRIMARY KEY", "ID_FILTRO_USER NUMBER(18)", "ID_DASHFILTROS NUMBER(18)", "VALOR_FILTRO VARCHAR2(4000)"}},
    {"NOTIFICACAO",
     {"ID NUMBER(18) PRIMARY KEY", "DESCRICAO VARCHAR2(200) NOT NULL", "ASSUNTO VARCHAR2(200)", "CORPO_MENSAGEM CLOB",
      "TIPO VARCHAR2(50) NOT NULL", "USER_DEST NUMBER(2) DEFAULT 0", "ATIVO NUMBER(2) DEFAULT 0",
      "NOME_EMAIL VARCHAR2(100)", "SEGUNDA NUMBER(2) DEFAULT 0", "TERCA NUMBER(2) DEFAULT 0",
      "QUARTA NUMBER(2) DEFAULT 0", "QUINTA NUMBER(2) DEFAULT 0", "SEXTA NUMBER(2) DEFAULT 0",
      "SABADO NUMBER(2) DEFAULT 0", "DOMINGO NUMBER(2) DEFAULT 0", "TIMER_DIARIO NUMBER(1) DEFAULT 0",
      "TIMER_HORAS NUMBER(1) DEFAULT 0", "HORA_ESPECIFICA VARCHAR2(8)", "CORPO_MENSAGEM_MOBILE VARCHAR2(300)",
      "PARAM_MOBILE_ID_DASH VARCHAR2(18)", "HORA_INICIO VARCHAR2(8)", "HORA_FIM VARCHAR2(8)"}},
    {"NOTIFICACAO_USER",
     {"ID NUMBER(18) PRIMARY KEY", "ID_NOTIFICACAO NUMBER(18) NOT NULL", "SEQ_PLA_USUARIO VARCHAR2(200) NOT NULL"}},
    {"NOTIFICACAO_LOG",
     {"ID NUMBER(18) PRIMARY KEY", "MENSAGEM VARCHAR2(200) NOT NULL", "TIPO_NOTIFICACAO VARCHAR2(100) NOT NULL",
      "DATA_EXECUCAO DATE", "PROXIMA_EXECUCAO DATE", "STATUS VARCHAR2(200)", "ID_NOTIFICACAO NUMBER(18)",
      "DATA_RECEBIDA DATE", "STATUS_RECEBIDA NUMBER(1) DEFAULT 0", "SEQ_PLA_USUARIO VARCHAR2(100)"}},
    {"NOTIFICACAO_QUERY",
     {"ID NUMBER(18) PRIMARY KEY", "ID_NOTIFICACAO NUMBER(18) NOT NULL", "ID_CONSULTA NUMBER(18) NOT NULL"}},
    {"NOTI_QUERY_FILTRO",
     {"ID NUMBER(18) PRIMARY KEY", "ID_NOTI_QUERY NUMBER(18) NOT NULL", "MACRO_PARAM VARCHAR2(20) NOT NULL",
      "VALOR VARCHAR2(50)"}},
    {"PARAMETROS_BI", {"ID NUMBER(18) PRIMARY KEY", "DESCRICAO VARCHAR2(200) NOT NULL", "VALOR VARCHAR2(200)"}},
    {"FAVORITOS", {"ID NUMBER(18) PRIMARY KEY", "ID_DASHBOARD NUMBER(18)", "SEQ_PLA_USUARIO VARCHAR2(200)"}},
    {"DASHCOMPARTILHA",
     {"ID NUMBER(18) PRIMARY KEY", "OBJETO CLOB NOT NULL", "DESCRICAO CLOB", "SEQ_PLA_USUARIO VARCHAR2(100) NOT NULL",
      "ID_DASHBOARD NUMBER(18) NOT NULL", "TEXTO_FILTRO VARCHAR2(500)"}},
    {"COMPARTILHA_ENVIO", {"ID NUMBER(18) PRIMARY KEY", "SEQ_PLA_USUARIO VARCHAR2(100) NOT NULL", "DATA_ENVIO DATE NOT NULL"}},
    {"USER_DEVICE",
     {"ID NUMBER(18) PRIMARY KEY", "SEQ_PLA_USUARIO VARCHAR2(100) NOT NULL", "TOKEN VARCHAR2(800) NOT NULL",
      "IMEI VARCHAR2(100) NOT NULL", "PLATAFORMA VARCHAR2(50)", "ATIVO NUMBER(1) DEFAULT 0"}},
};

// Foreign key name -> "TABLE.COLUMN -> TABLE.COLUMN". FK_DASHINDICADOR_IDINDICADOR is
// created with its table and dropped later, so it must be absent.
const std::map<std::string, std::string> kExpectedForeignKeys = {
    {"FK_CADCONSULTA_IDCATEGORIA", "CADCONSULTA.ID_CATEGORIA -> CADCATEGORIA.ID"},
    {"FK_CONSULTACAMPO_IDCONSULTA", "CONSULTACAMPO.ID_CONSULTA -> CADCONSULTA.ID"},
    {"FK_CADINDICADOR_IDCONSULTA", "CADINDICADOR.ID_CONSULTA -> CADCONSULTA.ID"},
    {"FK_CADINDICADOR_IDCATEGORIA", "CADINDICADOR.ID_CATEGORIA -> CADCATEGORIA.ID"},
    {"FKCADINDICADOR_ITEMS_IDIND", "CADINDICADOR_ITENS.ID_INDICADOR -> CADINDICADOR.ID"},
    {"FK_IND_ITENSPARAM", "IND_ITENS_PARAM.ID_IND_ITENS -> CADINDICADOR_ITENS.ID"},
    {"FK_CADDASHBOARD_IDCATEGORIA", "CADDASHBOARD.ID_CATEGORIA -> CADCATEGORIA.ID"},
    {"FK_DASHINDICADOR_IDDASHBOARD", "DASHINDICADOR.ID_DASHBOARD -> CADDASHBOARD.ID"},
    {"FK_DASHFILTROS_IDCONSULTA", "DASHFILTROS.ID_CONSULTA -> CADCONSULTA.ID"},
    {"FK_DASHFILTROS_IDDASHBOARD", "DASHFILTROS.ID_DASHBOARD -> CADDASHBOARD.ID"},
    {"FK_MENU_OPCOES_IDMENU", "MENU_OPCOES.ID_MENU -> MENUS.ID"},
    {"FK_MENU_ITENS_IDMENUOPCAO", "MENU_ITENS.ID_MENUOPCAO -> MENU_OPCOES.ID"},
    {"FK_FUSUARIO_ITENS", "FILTRO_USUARIO_ITENS.ID_FILTRO_USER -> FILTRO_USUARIO.ID"},
    {"FK_NOTIFICACAOUSER_IDEMAIL", "NOTIFICACAO_USER.ID_NOTIFICACAO -> NOTIFICACAO.ID"},
    {"FK_NQ_ID_NOTIFICACAO", "NOTIFICACAO_QUERY.ID_NOTIFICACAO -> NOTIFICACAO.ID"},
    {"FK_NQ_IDCONSULTA", "NOTIFICACAO_QUERY.ID_CONSULTA -> CADCONSULTA.ID"},
};

// The number every step of the list carries.
std::set<int> everyStep() {
    std::set<int> steps;
    for (const SchemaStep& step : schemaSteps()) steps.insert(step.numero);
    return steps;
}

// Steps written after the original 65: an installation older than they are
// has recorded only the first 65.
constexpr int kOriginalSteps = 65;

// A column as the schema would declare it, read back from the catalogue.
std::string declaredColumn(const Row& c) {
    // Maps a catalogue row back to the declaration kExpectedTables uses: numeric with scale 0
    // reads NUMBER(p), otherwise NUMBER(p,s), so precision 12 and scale 2 give NUMBER(12,2);
    // character varying reads VARCHAR2(n), text CLOB, bytea LONG RAW, and a timestamp of precision
    // 0 DATE, otherwise TIMESTAMP(p). Any other type yields "unexpected <type>", which matches no
    // expected column and so shows in the failure.
    const std::string type = c["DATA_TYPE"].str();
    std::string declared = c["COLUMN_NAME"].str() + " ";
    if (type == "numeric")
        declared += c["NUMERIC_SCALE"].asInt() == 0
                        ? "NUMBER(" + c["NUMERIC_PRECISION"].str() + ")"
                        : "NUMBER(" + c["NUMERIC_PRECISION"].str() + "," + c["NUMERIC_SCALE"].str() + ")";
    else if (type == "character varying")
        declared += "VARCHAR2(" + c["CHARACTER_MAXIMUM_LENGTH"].str() + ")";
    else if (type == "text")
        declared += "CLOB";
    else if (type == "bytea")
        declared += "LONG RAW";
    else if (type == "timestamp without time zone")
        declared += c["DATETIME_PRECISION"].asInt() == 0 ? "DATE" : "TIMESTAMP(" + c["DATETIME_PRECISION"].str() + ")";
    else
        declared += "unexpected " + type;
    // Key columns return before DEFAULT and NOT NULL, because the expectations write them only as
    // "... PRIMARY KEY" though the key makes them not nullable.
    if (c["PRIMARY_KEY"].str() == "t") return declared + " PRIMARY KEY";
    // The default is taken as the catalogue prints it, so "DEFAULT 0" matches only while the
    // stored expression reads exactly 0.
    if (!c["COLUMN_DEFAULT"].isNull()) declared += " DEFAULT " + c["COLUMN_DEFAULT"].str();
    if (c["IS_NULLABLE"].str() == "NO") declared += " NOT NULL";
    return declared;
}

std::map<std::string, std::vector<std::string>> actualTables(test::TestDatabase& database) {
    std::map<std::string, std::vector<std::string>> tables;
    // Names are upper-cased because PostgreSQL stores unquoted identifiers in lower case, and
    // ordinal_position keeps creation order; the EXISTS marks a column in its table's primary key,
    // and only schema public is read.
    const ResultSet columns = database.db().open(R"(
        SELECT UPPER(c.table_name) AS TABLE_NAME, UPPER(c.column_name) AS COLUMN_NAME, c.data_type,
               c.numeric_precision, c.numeric_scale, c.character_maximum_length, c.datetime_precision,
               c.is_nullable, c.column_default,
               EXISTS (SELECT 1 FROM information_schema.table_constraints t
                         JOIN information_schema.key_column_usage k
                           ON k.constraint_name = t.constraint_name AND k.table_name = t.table_name
                        WHERE t.constraint_type = 'PRIMARY KEY' AND t.table_name = c.table_name
                          AND k.column_name = c.column_name) AS PRIMARY_KEY
          FROM information_schema.columns c
         WHERE c.table_schema = 'public'
         ORDER BY c.table_name, c.ordinal_position)");
    // Each column lands under its table, so a table absent from the database has no entry at all.
    for (const Row c : columns) tables[c["TABLE_NAME"].str()].push_back(declaredColumn(c));
    return tables;
}

std::map<std::string, std::string> actualForeignKeys(test::TestDatabase& database) {
    std::map<std::string, std::string> foreignKeys;
    // Only the first column of each key is read (conkey[1] and confkey[1]; PostgreSQL arrays start
    // at 1), enough because every expected key links one column to one column.
    for (const Row fk : database.db().open(R"(
            SELECT UPPER(k.conname) AS NAME,
                   UPPER(t.relname || '.' || a.attname || ' -> ' || r.relname || '.' || ra.attname) AS LINK
              FROM pg_constraint k
              JOIN pg_class t ON t.oid = k.conrelid
              JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = k.conkey[1]
              JOIN pg_class r ON r.oid = k.confrelid
              JOIN pg_attribute ra ON ra.attrelid = k.confrelid AND ra.attnum = k.confkey[1]
             WHERE k.contype = 'f' AND t.relnamespace = 'public'::regnamespace)"))
        foreignKeys[fk["NAME"].str()] = fk["LINK"].str();
    return foreignKeys;
}

// Tables, columns and foreign keys exactly as the schema declares them.
void expectDataModel(test::TestDatabase& database) {
    const auto tables = actualTables(database);
    // Comparing sizes catches tables that exist but are not expected, which the loop below cannot
    // see.
    EXPECT_EQ(tables.size(), kExpectedTables.size());
    for (const auto& [table, columns] : kExpectedTables) {
        // A missing table ends only expectDataModel, before at() is reached for it; the calling
        // test goes on.
        ASSERT_TRUE(tables.count(table)) << table;
        EXPECT_EQ(tables.at(table), columns) << table;
    }
    // Map equality fails on a missing key, an extra one or a different link, so
    // FK_DASHINDICADOR_IDINDICADOR showing up fails here.
    EXPECT_EQ(actualForeignKeys(database), kExpectedForeignKeys);
}

TEST(SchemaUpdater, NewSchemaGetsEveryStepAndTheWholeDataModel) {
    test::TestDatabase database("upd_new");
    LogFolder log;
    update(database, log.path());

    EXPECT_TRUE(log.takeLines().empty()) << "nothing failed, so no log is written";
    // The orafce extension must be installed exactly once.
    EXPECT_EQ(scalar(database, "SELECT COUNT(*) FROM pg_extension WHERE extname = 'orafce'"), "1");
    // The sequence starts at 1, moves by 1, caches one value and runs to the bigint maximum.
    EXPECT_EQ(scalar(database, "SELECT min_value || ' ' || increment_by || ' ' || cache_size || ' ' || max_value"
                               " FROM pg_sequences WHERE sequencename = 'sequencia_id'"),
              "1 1 1 9223372036854775807");

    // Every step recorded, the repeated ones (19, 48) as already applied.
    EXPECT_EQ(recordedSteps(database), everyStep());
    // Each number from 1 to 65 must still be in the step list.
    for (int step = 1; step <= kOriginalSteps; ++step) EXPECT_TRUE(everyStep().count(step)) << step;
    // No record carries a VERSAO, and every record carries a DESCRICAO.
    EXPECT_EQ(scalar(database, "SELECT COUNT(*) FROM ATUALIZADOR_BI WHERE VERSAO IS NOT NULL OR DESCRICAO IS NULL"),
              "0");
    EXPECT_EQ(scalar(database, "SELECT DESCRICAO FROM ATUALIZADOR_BI WHERE ID = 48"),
              "Adicao do campo HORA_ESPECIFICA na Tabela de NOTIFICACAO");
    // INSTRUCAO is bytea, so convert_from decodes it as UTF-8 and btrim drops the surrounding
    // whitespace before the statement is compared.
    EXPECT_EQ(scalar(database, "SELECT btrim(convert_from(INSTRUCAO, 'UTF8')) FROM ATUALIZADOR_BI WHERE ID = 55"),
              "UPDATE CADINDICADOR SET TABELA_TOTAL_GERAL = 1 WHERE UPPER(TP_INDICADOR) = 'TABELA'");

    expectDataModel(database);
    // Primary keys and those foreign keys are the only constraints; the only
    // other index is the notification centre's.
    EXPECT_EQ(scalar(database, "SELECT COUNT(*) FROM pg_constraint WHERE contype NOT IN ('p', 'f')"
                               " AND connamespace = 'public'::regnamespace"),
              "0");
    // One index per table, from its primary key, plus ix_notificacao_log_usuario.
    EXPECT_EQ(scalar(database, "SELECT COUNT(*) FROM pg_indexes WHERE schemaname = 'public'"),
              std::to_string(kExpectedTables.size() + 1));
    EXPECT_EQ(scalar(database, "SELECT indexdef FROM pg_indexes WHERE indexname = 'ix_notificacao_log_usuario'"),
              "CREATE INDEX ix_notificacao_log_usuario ON public.notificacao_log USING btree (seq_pla_usuario, status, "
              "data_execucao)");

    // The parameter rows in ID order must be these five keys, none with a value yet.
    const ResultSet parameters = database.db().open("SELECT DESCRICAO, VALOR FROM PARAMETROS_BI ORDER BY ID");
    std::vector<std::string> keys;
    for (const Row p : parameters) {
        keys.push_back(p["DESCRICAO"].str());
        EXPECT_TRUE(p["VALOR"].isNull()) << keys.back();
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"EMAIL_NOTIFICACAO_EMAIL", "SMTP_NOTIFICACAO_EMAIL",
                                              "USER_NOTIFICACAO_EMAIL", "PORT_NOTIFICACAO_EMAIL",
                                              "SENHA_NOTIFICACAO_EMAIL"}));
}

TEST(SchemaUpdater, UpToDateSchemaRunsNoStepAndDrawsOneId) {
    test::TestDatabase database("upd_again");
    LogFolder log;
    update(database, log.path());

    // Marks that any re-executed step would undo.
    database.exec("DROP TABLE FAVORITOS");                                        // step 23
    database.exec("DELETE FROM PARAMETROS_BI");                                   // step 42
    database.exec("ALTER TABLE CADINDICADOR_ITENS ADD DESC_CAMPO VARCHAR(100)");  // step 32
    database.exec("INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (90001, 'Vendas')");
    database.exec("INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (90002, 'Safra', 90001)");
    database.exec("INSERT INTO DASHFILTROS (ID, MACRO, ID_DASHBOARD) VALUES (90003, 'REGIAO', 90002)");  // 40
    database.exec("INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA) VALUES (90004, 'Estoque', 90001)");
    database.exec("INSERT INTO CADINDICADOR (ID, DESCRICAO, TP_INDICADOR, ID_CONSULTA, ID_CATEGORIA, TABELA_TOTAL_GERAL)"
                  " VALUES (90005, 'Silos', 'Tabela', 90004, 90001, 0)");                // step 55
    // With increment 1, every nextval the next start makes raises last_value by exactly 1.
    const long long before = std::stoll(scalar(database, "SELECT last_value FROM SEQUENCIA_ID"));

    update(database, log.path());

    EXPECT_TRUE(log.takeLines().empty());
    EXPECT_FALSE(tableExists(database, "favoritos"));
    EXPECT_EQ(scalar(database, "SELECT COUNT(*) FROM PARAMETROS_BI"), "0");
    EXPECT_EQ(scalar(database, "SELECT COUNT(*) FROM information_schema.columns WHERE column_name = 'desc_campo'"
                               " AND table_name = 'cadindicador_itens'"),
              "1");
    // Row 90003 keeps its default 0; a second run of step 40 would number it, as the ordering test
    // turns 0 into 10.
    EXPECT_EQ(scalar(database, "SELECT ID_ORDENACAO FROM DASHFILTROS WHERE ID = 90003"), "0");
    // 'Tabela' upper-cases to TABELA, so a second run of step 55 would turn this 0 into 1.
    EXPECT_EQ(scalar(database, "SELECT TABELA_TOTAL_GERAL FROM CADINDICADOR WHERE ID = 90005"), "0");
    // The second start draws exactly one ID, though no step ran.
    EXPECT_EQ(std::stoll(scalar(database, "SELECT last_value FROM SEQUENCIA_ID")), before + 1);
}

TEST(SchemaUpdater, OlderSchemaTableIsRecordedUnchanged) {
    test::TestDatabase database("upd_older");
    // An older CADCATEGORIA, with five-digit numbers and an extra column COR, exists before the
    // first start.
    database.exec("CREATE TABLE CADCATEGORIA (ID NUMERIC(5) PRIMARY KEY, DESCRICAO VARCHAR(100) NOT NULL,"
                  " IDEXPORTA NUMERIC(5), COR VARCHAR(10))");
    database.exec("INSERT INTO CADCATEGORIA (ID, DESCRICAO, COR) VALUES (7, 'Graos', 'verde')");
    LogFolder log;
    update(database, log.path());

    EXPECT_TRUE(log.takeLines().empty());
    // Step 1 is recorded without a log line though the table already existed, and the row and COR
    // are left as they were.
    EXPECT_TRUE(isRecorded(database, 1));
    EXPECT_EQ(scalar(database, "SELECT DESCRICAO || '/' || COR FROM CADCATEGORIA"), "Graos/verde");
    EXPECT_EQ(recordedSteps(database), everyStep());
}

TEST(SchemaUpdater, AnInstallationOfTheOriginalStepsWidensItsIdsKeepingRowsAndForeignKeys) {
    test::TestDatabase database("upd_widen");
    // Creating the record table and recording only the steps above 65 makes the first start run
    // just the first 65, building the schema an installation of those steps has.
    database.exec(atualizadorTableStatement());
    for (const int step : everyStep())
        if (step > kOriginalSteps) database.exec("INSERT INTO ATUALIZADOR_BI (ID) VALUES (" + std::to_string(step) + ")");
    LogFolder log;
    update(database, log.path());
    // Linked rows across several tables, which the widening steps run later must keep with their
    // foreign keys.
    for (const char* sql : {
             "INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (99999, 'Vendas')",
             "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA) VALUES (99998, 'Faturamento', 99999)",
             "INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, ID_ORDENACAO) VALUES (99997, 99998, 'VALOR', 10)",
             "INSERT INTO NOTIFICACAO (ID, DESCRICAO, TIPO, PARAM_MOBILE_ID_DASH) VALUES (99996, 'Diaria', 'Mobile', '99995')",
             "INSERT INTO MENUS (ID, NOME_MENU) VALUES (2, 'Cadastros')",
             "INSERT INTO MENU_OPCOES (ID, ID_MENU, NOME_OPCAO) VALUES (50, 2, 'Categoria')",
             "INSERT INTO MENU_ITENS (ID, ID_MENUOPCAO, SEQ_PLA_USUARIO) VALUES (99994, 50, '1234567890')",
         })
        database.exec(sql);
    // 100000 is the smallest six-digit ID.
    EXPECT_THROW(database.exec("INSERT INTO SESSION_CONTROL (ID, NOME_USUARIO, SESSION_ID, IP, LAST_TIME, USER_AGENT)"
                               " VALUES (100000, 'ANA', 's', 'ip', LOCALTIMESTAMP, 'ua')"),
                 DbError)
        << "the schema of the original steps stops at five digits";

    // Deleting the later steps' records makes the next start run them on this populated schema.
    database.exec("DELETE FROM ATUALIZADOR_BI WHERE ID > " + std::to_string(kOriginalSteps));
    update(database, log.path());

    EXPECT_TRUE(log.takeLines().empty());
    EXPECT_EQ(recordedSteps(database), everyStep());
    expectDataModel(database);
    EXPECT_EQ(scalar(database, "SELECT CA.DESCRICAO || '/' || CC.DESCRICAO || '/' || CP.CAMPO FROM CADCATEGORIA CA"
                               " JOIN CADCONSULTA CC ON CC.ID_CATEGORIA = CA.ID JOIN CONSULTACAMPO CP ON CP.ID_CONSULTA = CC.ID"),
              "Vendas/Faturamento/VALOR");
    EXPECT_EQ(scalar(database, "SELECT PARAM_MOBILE_ID_DASH FROM NOTIFICACAO"), "99995");
    EXPECT_EQ(scalar(database, "SELECT SEQ_PLA_USUARIO FROM MENU_ITENS WHERE ID = 99994"), "1234567890");

    // Eighteen digits everywhere, and the foreign keys still hold.
    const std::string grande = "999999999999999999";
    // Eighteen nines is the largest value NUMBER(18) holds; this category then gives the next
    // consultation a valid parent.
    database.exec("INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (" + grande + ", 'Safra')");
    database.exec("INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA) VALUES (999999999999999998, 'Colheita', " + grande + ")");
    // PARAM_MOBILE_ID_DASH is VARCHAR2(18), so an 18-character text fits.
    database.exec("UPDATE NOTIFICACAO SET PARAM_MOBILE_ID_DASH = '" + grande + "'");
    try {
        // Category 999999999999999996 does not exist, so the foreign key must reject the row with
        // SQLSTATE 23503, PostgreSQL's foreign_key_violation.
        database.exec("INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA) VALUES (999999999999999997, 'Orfa', 999999999999999996)");
        ADD_FAILURE() << "a query without its category was accepted";
    } catch (const DbError& e) {
        EXPECT_EQ(e.sqlstate(), "23503") << e.what();
    }
}

// What an unrecorded step's failure means, decided on a schema where every
// step is otherwise recorded.
struct FailureCase {
    // Shown through SCOPED_TRACE when the case fails.
    const char* title;
    // The step unrecorded before the start, so that the start runs it again.
    int step;
    // Statements run before that start to bring about the failure.
    std::vector<std::string> fixture;
    // Whether the step must be recorded after the start.
    bool recorded;
    const char* logged;  // text of the one log line; nullptr when nothing is logged
};

TEST(SchemaUpdater, StepFailuresAreRecordedOnlyWhenTheObjectExists) {
    test::TestDatabase database("upd_fail");
    LogFolder log;
    // The first start records every step, so each case begins with only its own step unrecorded.
    update(database, log.path());
    // The start itself draws one ID, so the sequence is set two below the ID step 42 will draw.
    const std::vector<FailureCase> cases = {
        {"table exists", 5, {}, true, nullptr},
        {"column exists", 65, {}, true, nullptr},
        {"column exists, repeated step", 48, {}, true, nullptr},
        // The detail quotes the key: "Key (id)=(1430) already exists."
        {"detail holds 1430",
         42,
         {"SELECT setval('SEQUENCIA_ID', 1428)", "INSERT INTO PARAMETROS_BI (ID, DESCRICAO) VALUES (1430, 'X')"},
         false,
         "(1430)"},
        {"message holds 1431",
         42,
         {"SELECT setval('SEQUENCIA_ID', 1429)", "INSERT INTO PARAMETROS_BI (ID, DESCRICAO) VALUES (1431, 'Y')"},
         false,
         "(1431)"},
        {"constraint already dropped", 56, {}, false, "fk_dashindicador_idindicador"},
        {"primary message holds 955",
         42,
         {"CREATE UNIQUE INDEX PARAMETROS_955 ON PARAMETROS_BI (DESCRICAO)"},
         true,
         nullptr},
    };
    // Cases share the database and keep their fixtures: rows 1430 and 1431 and index
    // PARAMETROS_955 stay. In the first step-42 case setval 1428 makes the start draw 1429 and
    // step 42 draw 1430, already taken; the next sets 1429, so step 42 draws 1431.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.title);
        unrecord(database, c.step);
        for (const std::string& sql : c.fixture) database.exec(sql);
        update(database, log.path());

        EXPECT_EQ(isRecorded(database, c.step), c.recorded);
        const std::vector<std::string> lines = log.takeLines();
        if (!c.logged) {
            // The streamed lines.front() is evaluated only when the expectation fails, that is
            // when lines is not empty.
            EXPECT_TRUE(lines.empty()) << lines.front();
        } else {
            // A wrong count ends the whole test, skipping the cases after this one.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.logged), std::string::npos) << lines[0];
        }
        // Records the step again where the start did not, and ON CONFLICT DO NOTHING covers cases
        // where it did, so the next case starts with every step recorded.
        database.exec("INSERT INTO ATUALIZADOR_BI (ID) VALUES (" + std::to_string(c.step) + ") ON CONFLICT DO NOTHING");
    }
}

TEST(SchemaUpdater, FailingStepIsLoggedAtEveryStartUntilItSucceeds) {
    test::TestDatabase database("upd_retry");
    LogFolder log;
    update(database, log.path());
    unrecord(database, 32);  // drops DESC_CAMPO, which is already gone

    // Both starts must log the same failure and leave step 32 unrecorded, so it is tried again at
    // the next start.
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        update(database, log.path());
        const std::vector<std::string> lines = log.takeLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("desc_campo"), std::string::npos) << lines[0];
        EXPECT_FALSE(isRecorded(database, 32));
    }

    // With the column back, step 32 has something to drop: the third start writes no log, records
    // the step and leaves the column gone.
    database.exec("ALTER TABLE CADINDICADOR_ITENS ADD DESC_CAMPO VARCHAR(100)");
    update(database, log.path());
    EXPECT_TRUE(log.takeLines().empty());
    EXPECT_TRUE(isRecorded(database, 32));
    EXPECT_EQ(scalar(database, "SELECT COUNT(*) FROM information_schema.columns WHERE column_name = 'desc_campo'"
                               " AND table_name = 'cadindicador_itens'"),
              "0");
}

// The data steps, as they run on an older schema that already holds rows.
struct OrderingCase {
    int step;
    std::string table;
    std::string parent;
    // Two parent IDs: three rows go under the first, one under the second.
    std::vector<int> parents;
    std::string requiredColumns;  // ", NAME" of the other NOT NULL columns
    // The matching values, in the same leading-comma form.
    std::string requiredValues;
};

TEST(SchemaUpdater, DataStepsNumberOrderWithinEachParentAndSetTableTotals) {
    test::TestDatabase database("upd_data");
    LogFolder log;
    update(database, log.path());
    // One category with two consultations, two dashboards and two indicators gives each case its
    // two parents; indicator 30 is a 'tabela' and 31 a 'Card', both with total 0.
    for (const char* sql : {
             "INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (1, 'Vendas')",
             "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA) VALUES (10, 'Vendas por regiao', 1)",
             "INSERT INTO CADCONSULTA (ID, DESCRICAO, ID_CATEGORIA) VALUES (11, 'Colheita', 1)",
             "INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (20, 'Comercial', 1)",
             "INSERT INTO CADDASHBOARD (ID, DESCRICAO, ID_CATEGORIA) VALUES (21, 'Safra', 1)",
             "INSERT INTO CADINDICADOR (ID, DESCRICAO, TP_INDICADOR, ID_CONSULTA, ID_CATEGORIA, TABELA_TOTAL_GERAL)"
             " VALUES (30, 'Ranking', 'tabela', 10, 1, 0)",
             "INSERT INTO CADINDICADOR (ID, DESCRICAO, TP_INDICADOR, ID_CONSULTA, ID_CATEGORIA, TABELA_TOTAL_GERAL)"
             " VALUES (31, 'Total', 'Card', 11, 1, 0)",
         })
        database.exec(sql);

    const std::vector<OrderingCase> cases = {
        {40, "DASHFILTROS", "ID_DASHBOARD", {20, 21}, ", MACRO", ", 'REGIAO'"},
        {41, "CADINDICADOR_ITENS", "ID_INDICADOR", {30, 31}, "", ""},
        {44, "CONSULTACAMPO", "ID_CONSULTA", {10, 11}, ", CAMPO", ", 'SAFRA'"},
    };
    for (const OrderingCase& c : cases) {
        SCOPED_TRACE(c.table);
        // Three rows of the first parent (one already ordered), one of the second.
        const std::vector<std::tuple<int, int, std::string>> rows = {
            {101, c.parents[0], "0"}, {102, c.parents[0], "NULL"}, {103, c.parents[0], "5"}, {104, c.parents[1], "0"}};
        // The order is SQL text, so "NULL" inserts a null; for DASHFILTROS this builds INSERT INTO
        // DASHFILTROS (ID, ID_DASHBOARD, ID_ORDENACAO, MACRO) VALUES (101, 20, 0, 'REGIAO').
        for (const auto& [id, parent, order] : rows)
            database.exec("INSERT INTO " + c.table + " (ID, " + c.parent + ", ID_ORDENACAO" + c.requiredColumns +
                          ") VALUES (" + std::to_string(id) + ", " + std::to_string(parent) + ", " + order +
                          c.requiredValues + ")");
        unrecord(database, c.step);
    }
    // Step 55 runs again too, on the two indicators above.
    unrecord(database, 55);

    update(database, log.path());

    EXPECT_TRUE(log.takeLines().empty());
    // Rows at 0 or NULL are numbered 10, 20 by ID within their parent, 103 keeps its 5, and 104,
    // alone under its parent, gets 10; COALESCE would show a NULL left behind as "-".
    for (const OrderingCase& c : cases)
        EXPECT_EQ(scalar(database, "SELECT string_agg(ID || ':' || COALESCE(ID_ORDENACAO::text, '-'), ' ' ORDER BY ID)"
                                   " FROM " + c.table),
                  "101:10 102:20 103:5 104:10")
            << c.table;
    // 'tabela' upper-cases to TABELA, so indicator 30 gets 1 while the Card indicator keeps 0.
    EXPECT_EQ(scalar(database, "SELECT string_agg(ID || ':' || TABELA_TOTAL_GERAL, ' ' ORDER BY ID) FROM CADINDICADOR"),
              "30:1 31:0");
}

TEST(SchemaUpdater, MissingLogFolderFailsTheStartOnlyWhenThereIsSomethingToLog) {
    test::TestDatabase database("upd_nolog");
    // Neither this folder nor its parent exists.
    const fs::path missing = fs::temp_directory_path() / "vbi_no_such_folder" / "Log";

    // Every step of a new schema succeeds, so the start needs no folder and does not throw.
    EXPECT_NO_THROW(update(database, missing));
    // Step 32 then fails, its column already gone, so the start has a line to write and throws
    // std::runtime_error on the missing folder.
    unrecord(database, 32);
    EXPECT_THROW(update(database, missing), std::runtime_error);
    // The failed start did not create the folder.
    EXPECT_FALSE(fs::exists(missing));
}

TEST(SchemaUpdater, UnreadableRecordStopsTheRunBeforeAnyStep) {
    test::TestDatabase database("upd_unreadable");
    // A view in place of the record table whose ID is 1 / 0, so reading the record fails with
    // division by zero.
    database.exec("CREATE VIEW ATUALIZADOR_BI AS SELECT 1 / 0 AS ID");
    LogFolder log;

    try {
        update(database, log.path());
        FAIL() << "the run went on without its record";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("division by zero"), std::string::npos) << e.what();
    }
    // No step ran, so CADCATEGORIA was never created.
    EXPECT_FALSE(tableExists(database, "cadcategoria"));
    EXPECT_TRUE(log.takeLines().empty()) << "errors collected before the stop are not written";
}

}  // namespace
}  // namespace vbi::db
