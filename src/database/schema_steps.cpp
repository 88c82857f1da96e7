/*
 * Describes the schema as an ordered list of numbered steps, each a number, a description and one
 * SQL statement, built once on the first call to schemaSteps(). Most statements come from the
 * dialect helpers, fed with columns and types written here in Oracle terms (NUMBER, VARCHAR2,
 * CLOB), while the few data steps are SQL text. Later steps depend on earlier ones: a table named
 * by a foreign key is created first, and a column is added before the step that fills it. The
 * ATUALIZADOR_BI table, whose columns mirror a step's number, description and statement, is built
 * apart from the list.
 */
#include "database/schema_steps.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "database/dialect_ddl.hpp"
#include "database/query.hpp"

namespace vbi::db {
namespace {

using dialect::ColumnDef;
using dialect::ColumnType;
using dialect::ColumnTypeChange;
using dialect::ForeignKeyDef;
using Base = ColumnType::Base;

// Types, written as the schema has always declared them.
ColumnType number(int precision, int scale = 0) { return {.base = Base::Number, .length = precision, .scale = scale}; }
// The width becomes the type's length. VARCHAR2 columns in this list run from 1 character
// (MENU_OPCOES.ATIVO) to 4000 (FILTRO_USUARIO_ITENS.VALOR_FILTRO after step 94).
ColumnType varchar2(int width) { return {.base = Base::Varchar, .length = width}; }
// The digits become the type's length, which for a TIMESTAMP is its fractional-second precision.
// SESSION_CONTROL keeps LAST_TIME at 5 digits and LOGOUT_TIME at 6.
ColumnType timestamp(int digits) { return {.base = Base::Timestamp, .length = digits}; }
// Used for values given no declared length: the stored query text of CADCONSULTA, the message body
// of NOTIFICACAO, and the object and description of a shared dashboard in DASHCOMPARTILHA.
const ColumnType kClob{.base = Base::Clob};
// Used for NOTIFICACAO_LOG's execution and receipt times and for COMPARTILHA_ENVIO's send time,
// the column read when sends of the last hour are counted.
const ColumnType kDate{.base = Base::Date};
// Only ATUALIZADOR_BI uses this base type, for its INSTRUCAO column.
const ColumnType kLongRaw{.base = Base::LongRaw};

// Every table in this list, and ATUALIZADOR_BI, keeps its key in a column named ID. Tables created
// in steps 1 to 61 start at 5 or 6 digits; NUMBER(5), for example, holds at most 99999. Steps 68
// to 92 widen those keys, while COMPARTILHA_ENVIO is created at kIdDigits from the start.
ColumnDef primaryKey(ColumnType type) { return {.name = "ID", .type = type, .primaryKey = true}; }
// A nullable column with no default. Every column this list adds to an existing table is made with
// this helper or with defaulted(), never with required().
ColumnDef column(std::string name, ColumnType type) { return {.name = std::move(name), .type = type}; }
// NOT NULL with no default, used only inside new tables. Adding such a column to a table that
// already has rows fails, which is why added columns are plain or defaulted.
ColumnDef required(std::string name, ColumnType type) {
    return {.name = std::move(name), .type = type, .notNull = true};
}
// The default is passed as text. The flags here are NUMBER(1) or NUMBER(2) with "0", except
// PAGINA_GRID and TABELA_TOTAL_GERAL, which take "1". Existing rows take the default when the
// column is added, and the ordering steps 40, 41 and 44 rely on that when they look for rows at 0.
ColumnDef defaulted(std::string name, ColumnType type, std::string value) {
    return {.name = std::move(name), .type = type, .defaultValue = std::move(value)};
}
// The arguments are, in order, the constraint name, the column of the new table, and the table it
// refers to. Names count after creation: step 56 drops FK_DASHINDICADOR_IDINDICADOR by name, which
// lets DASHINDICADOR.ID_INDICADOR hold a filter's ID when IND_FILTRO is 1.
ForeignKeyDef foreignKey(std::string name, std::string column, std::string table) {
    return {std::move(name), std::move(column), std::move(table)};
}

// Numbers the rows of a newly added ID_ORDENACAO 10, 20, 30... within each
// parent in ID order, leaving alone rows that already have an order.
std::string numeraOrdenacao(std::string_view table, std::string_view parent) {
    // RANK() within each parent, ordered by the unique ID, gives 1, 2, 3 with no ties, and the
    // factor 10 spaces the orders apart. For DASHFILTROS, rows 3, 9 and 12 of dashboard 7 get 10,
    // 20 and 30, and row 5 of dashboard 8 gets 10. A row that already holds a non-zero order keeps
    // it but still takes its place in the ranking: if row 9 held 15, rows 3 and 12 get 10 and 30.
    // A second run changes nothing, since every ranking is at least 10.
    return fmt::format(
        " MERGE INTO {0} DD  USING (       SELECT        DD.ID,      DD.ID_ORDENACAO,"
        "      RANK() OVER (PARTITION BY DD.{1} ORDER BY DD.ID, DD.{1}) * 10 AS RANKING"
        "       FROM {0} DD  ) SRC  ON (     SRC.ID = DD.ID    )"
        "  WHEN MATCHED AND (DD.ID_ORDENACAO IS NULL OR DD.ID_ORDENACAO = 0) THEN"
        "     UPDATE SET ID_ORDENACAO = SRC.RANKING ",
        table, parent);
}

// The e-mail settings, present with no value until an administrator fills them in.
std::string insereParametrosEmail() {
    // The five parameter names, made on the first call. Each becomes one PARAMETROS_BI row whose
    // DESCRICAO is the name and whose VALOR is NULL.
    static const std::vector<std::string> keys = {"EMAIL_NOTIFICACAO_EMAIL", "SMTP_NOTIFICACAO_EMAIL",
                                                  "USER_NOTIFICACAO_EMAIL", "PORT_NOTIFICACAO_EMAIL",
                                                  "SENHA_NOTIFICACAO_EMAIL"};
    // One select per key, each "<literal> AS TIPO FROM dual", with the key turned into a literal
    // by sqlLiteral. The template writes the first SELECT word, and the join writes the one before
    // each later select.
    std::vector<std::string> selects;
    for (const std::string& key : keys) selects.push_back(sqlLiteral(key) + " AS TIPO  FROM dual ");
    // The inner query reads SELECT k1 AS TIPO FROM dual UNION ALL SELECT k2 AS TIPO FROM dual and
    // so on, giving five rows. The outer SELECT gives each row the ID expression that
    // dialect::nextValue builds for SEQUENCIA_ID, its TIPO as DESCRICAO, and a NULL VALOR. With
    // five keys, the statement inserts five rows.
    return fmt::format(" INSERT INTO PARAMETROS_BI (ID, DESCRICAO, VALOR)  SELECT {}, TIPO, NULL FROM (    SELECT {}) "
                       "PARAMETROS",
                       dialect::nextValue("SEQUENCIA_ID"), fmt::join(selects, " UNION ALL  SELECT "));
}

// One sequence gives every table its IDs, so a five- or six-digit column stops
// taking new rows (a login, a log line) once the sequence passes its limit.
// Every ID, and every column that holds one under another name, takes 18 digits.
constexpr int kIdDigits = 18;

// Builds one step that widens a table's ID columns to NUMBER(kIdDigits) in a single
// changeColumnTypes statement, with any other type changes for that table placed after them. For
// example, step 78 on MENU_ITENS changes ID and ID_MENUOPCAO to NUMBER(18) and SEQ_PLA_USUARIO to
// VARCHAR2(100) in one statement.
SchemaStep ampliaIds(int numero, const std::string& tabela, const std::vector<std::string>& ids,
                     const std::vector<ColumnTypeChange>& outras = {}) {
    // The ID columns come first, in the order given, then those of outras. An empty outras, the
    // default, adds nothing.
    std::vector<ColumnTypeChange> colunas;
    // Eighteen digits stay below the 19 digits of long long, so Field::asInt can read any such ID.
    // With scale 0, the widened columns also keep holding whole numbers.
    for (const std::string& id : ids) colunas.push_back({id, number(kIdDigits)});
    // Each entry of outras is a column name with its new type. Step 84 uses one to turn
    // PARAM_MOBILE_ID_DASH from VARCHAR2(5) into VARCHAR2(18).
    colunas.insert(colunas.end(), outras.begin(), outras.end());
    // The description writes NUMBER(18) as fixed text, so it matches the type only while kIdDigits
    // is 18.
    return {numero, "Ampliacao dos campos de ID para NUMBER(18) na Tabela de " + tabela,
            dialect::changeColumnTypes(tabela, colunas)};
}

// The users' key is copied into several tables at 100 or 200 characters; the
// two copies of 10 characters could not take a longer key.
const ColumnTypeChange kChaveUsuario{"SEQ_PLA_USUARIO", varchar2(100)};

// Builds every step in number order. schemaSteps() calls it once and keeps the result.
std::vector<SchemaStep> buildSteps() {
    // Built once because steps 18 and 19 carry this same statement. NOTIFICACAO_USER refers to
    // NOTIFICACAO, so it has to follow step 17, which creates that table. Its SEQ_PLA_USUARIO is
    // VARCHAR2(200), one of the copies kChaveUsuario leaves unchanged.
    const std::string notificacaoUser =
        dialect::createTable("NOTIFICACAO_USER",
                             {
                                 primaryKey(number(5)),
                                 required("ID_NOTIFICACAO", number(5)),
                                 required("SEQ_PLA_USUARIO", varchar2(200)),
                             },
                             {foreignKey("FK_NOTIFICACAOUSER_IDEMAIL", "ID_NOTIFICACAO", "NOTIFICACAO")});
    // Shared by steps 47 and 48 in the same way: a single nullable VARCHAR2(8) column added to
    // NOTIFICACAO.
    const std::string horaEspecifica = dialect::addColumn("NOTIFICACAO", column("HORA_ESPECIFICA", varchar2(8)));

    // The numbers run from 1 to 95 with no gaps, and the order carries dependencies. CADCATEGORIA
    // (1) and CADCONSULTA (2) come before the tables whose foreign keys name them. The
    // ID_ORDENACAO columns (33, 34, 43) come before the MERGE steps that number them (40, 41, 44).
    // TABELA_TOTAL_GERAL (54) comes before the UPDATE that sets it (55).
    // NOTIFICACAO_LOG.SEQ_PLA_USUARIO (65) comes before the index that leads with it (67) and its
    // widening (86).
    return {
        {1, "Criacao da Tabela cadastro de categorias",
         dialect::createTable("CADCATEGORIA", {
                                                  primaryKey(number(5)),
                                                  required("DESCRICAO", varchar2(100)),
                                                  column("IDEXPORTA", number(5)),
                                              })},
        {2, "Criacao da Tabela cadastro de consulta",
         dialect::createTable("CADCONSULTA",
                              {
                                  primaryKey(number(5)),
                                  required("DESCRICAO", varchar2(200)),
                                  column("QUERY", kClob),
                                  required("ID_CATEGORIA", number(5)),
                                  defaulted("FILTRO", number(1), "0"),
                                  column("IDEXPORTA", number(5)),
                              },
                              {foreignKey("FK_CADCONSULTA_IDCATEGORIA", "ID_CATEGORIA", "CADCATEGORIA")})},
        {3, "Criacao da Tabela cadastro de campos da consulta",
         dialect::createTable("CONSULTACAMPO",
                              {
                                  primaryKey(number(5)),
                                  required("ID_CONSULTA", number(5)),
                                  required("CAMPO", varchar2(200)),
                                  column("DESC_CAMPO", varchar2(200)),
                                  column("TIPO_CAMPO", varchar2(200)),
                                  column("IDEXPORTA", number(5)),
                              },
                              {foreignKey("FK_CONSULTACAMPO_IDCONSULTA", "ID_CONSULTA", "CADCONSULTA")})},
        {4, "Criacao da Tabela cadastro de indicadores",
         dialect::createTable("CADINDICADOR",
                              {
                                  primaryKey(number(5)),
                                  required("DESCRICAO", varchar2(100)),
                                  column("TP_INDICADOR", varchar2(50)),
                                  required("ID_CONSULTA", number(5)),
                                  required("ID_CATEGORIA", number(5)),
                                  column("CORTOPO_CARD", varchar2(10)),
                                  column("IMG_CARD", varchar2(1000)),
                                  column("GRAF_LEGEND", number(5)),
                                  column("IDEXPORTA", number(5)),
                                  defaulted("DRILLDOWN", number(5), "0"),
                                  column("ID_IND_DRILLDOWN", number(5)),
                                  defaulted("LABEL_PERCENT", number(1), "0"),
                              },
                              {foreignKey("FK_CADINDICADOR_IDCONSULTA", "ID_CONSULTA", "CADCONSULTA"),
                               foreignKey("FK_CADINDICADOR_IDCATEGORIA", "ID_CATEGORIA", "CADCATEGORIA")})},
        {5, "Criacao da Tabela cadastro de itens do indicador",
         dialect::createTable("CADINDICADOR_ITENS",
                              {
                                  primaryKey(number(5)),
                                  required("ID_INDICADOR", number(5)),
                                  column("CAMPO", varchar2(100)),
                                  column("DESC_CAMPO", varchar2(100)),
                                  column("SERIE", number(5)),
                                  column("AGRUPADOR", number(5)),
                                  column("IDEXPORTA", number(5)),
                                  column("TXT_CARD", varchar2(200)),
                                  column("TP_GRAFICO", varchar2(50)),
                                  column("COR_SERIE", varchar2(100)),
                                  defaulted("ATIVA_TOTALIZADOR", number(1), "0"),
                                  column("TIPO_TOTALIZADOR", varchar2(20)),
                                  defaulted("ATIVA_FILTRO_TABELA", number(1), "0"),
                                  defaulted("CHART_SERIE_OPOSTA", number(1), "0"),
                              },
                              {foreignKey("FKCADINDICADOR_ITEMS_IDIND", "ID_INDICADOR", "CADINDICADOR")})},
        {6, "Criacao da Tabela cadastro de dashboards",
         dialect::createTable("CADDASHBOARD",
                              {
                                  primaryKey(number(5)),
                                  required("DESCRICAO", varchar2(100)),
                                  required("ID_CATEGORIA", number(5)),
                                  column("IDEXPORTA", number(5)),
                                  column("TIMER", number(5)),
                              },
                              {foreignKey("FK_CADDASHBOARD_IDCATEGORIA", "ID_CATEGORIA", "CADCATEGORIA")})},
        {7, "Criacao da Tabela cadastro de indicadores da dashboard",
         dialect::createTable("DASHINDICADOR",
                              {
                                  primaryKey(number(5)),
                                  required("ID_DASHBOARD", number(5)),
                                  required("ID_INDICADOR", number(5)),
                                  column("TOP", number(10)),
                                  column("LEFT", number(10)),
                                  column("LARGURA", number(10)),
                                  column("ALTURA", number(10)),
                                  column("IDEXPORTA", number(5)),
                              },
                              {foreignKey("FK_DASHINDICADOR_IDDASHBOARD", "ID_DASHBOARD", "CADDASHBOARD"),
                               foreignKey("FK_DASHINDICADOR_IDINDICADOR", "ID_INDICADOR", "CADINDICADOR")})},
        {8, "Criacao da Tabela cadastro de filtros",
         dialect::createTable("DASHFILTROS",
                              {
                                  primaryKey(number(5)),
                                  required("MACRO", varchar2(20)),
                                  column("ID_CONSULTA", number(5)),
                                  required("ID_DASHBOARD", number(5)),
                                  column("CODIGO", varchar2(2000)),
                                  column("MULTISELECAO", number(5)),
                                  column("TIPO_FILTRO", varchar2(50)),
                                  column("VALOR_PADRAO", varchar2(50)),
                                  column("DESC_MACRO", varchar2(50)),
                                  column("IDEXPORTA", number(5)),
                                  column("TP_MACRO_PARAM", number(5)),
                                  column("VLR_PADRAO_DATA", varchar2(200)),
                                  defaulted("VISIVEL", number(1), "0"),
                              },
                              {foreignKey("FK_DASHFILTROS_IDCONSULTA", "ID_CONSULTA", "CADCONSULTA"),
                               foreignKey("FK_DASHFILTROS_IDDASHBOARD", "ID_DASHBOARD", "CADDASHBOARD")})},
        {9, "Criacao da Tabela de menu",
         dialect::createTable("MENUS", {
                                           primaryKey(number(5)),
                                           column("NOME_MENU", varchar2(50)),
                                       })},
        {10, "Criacao da Tabela de itens do menu",
         dialect::createTable("MENU_OPCOES",
                              {
                                  primaryKey(number(5)),
                                  required("ID_MENU", number(5)),
                                  column("NOME_OPCAO", varchar2(70)),
                                  column("FORM", varchar2(50)),
                                  column("FORM_MOBILE", varchar2(50)),
                                  column("ID_DASHBOARD", number(5)),
                                  column("ATIVO", varchar2(1)),
                              },
                              {foreignKey("FK_MENU_OPCOES_IDMENU", "ID_MENU", "MENUS")})},
        {11, "Criacao da Tabela de menu do usuario",
         dialect::createTable("MENU_ITENS",
                              {
                                  primaryKey(number(5)),
                                  required("ID_MENUOPCAO", number(5)),
                                  required("SEQ_PLA_USUARIO", varchar2(10)),
                              },
                              {foreignKey("FK_MENU_ITENS_IDMENUOPCAO", "ID_MENUOPCAO", "MENU_OPCOES")})},
        {12, "Criacao da Tabela de importacao",
         dialect::createTable("IMPORTADASH", {
                                                 primaryKey(number(5)),
                                                 required("SEQ_PLA_USUARIO", varchar2(100)),
                                                 required("NOME_TABELA", varchar2(100)),
                                                 column("ID_ORIGEM", number(5)),
                                                 column("ID_DESTINO", number(5)),
                                                 column("ID_DASHBOARD_ORI", number(5)),
                                                 column("ID_CATEGORIA_ORI", number(5)),
                                                 column("ID_INDICADOR_ORI", number(5)),
                                                 column("ID_CONSULTA_ORI", number(5)),
                                                 column("ID_IND_ITENS_ORI", number(5)),
                                             })},
        {13, "Criacao da Tabela de parametros do indicador",
         dialect::createTable("IND_ITENS_PARAM",
                              {
                                  primaryKey(number(5)),
                                  required("ID_IND_ITENS", number(5)),
                                  required("TIPO", varchar2(20)),
                                  defaulted("NEGRITO", number(1), "0"),
                                  column("COR_FAIXA", varchar2(100)),
                                  column("IMG_FAIXA", varchar2(2000)),
                                  column("VALOR_INI", number(12, 2)),
                                  column("VALOR_FIM", number(12, 2)),
                                  column("TXT_IGUAL", varchar2(100)),
                                  column("IDEXPORTA", number(5)),
                              },
                              {foreignKey("FK_IND_ITENSPARAM", "ID_IND_ITENS", "CADINDICADOR_ITENS")})},
        {14, "Criacao da Tabela de controle de sessao",
         dialect::createTable("SESSION_CONTROL", {
                                                     primaryKey(number(5)),
                                                     column("SEQ_PLA_USUARIO", varchar2(100)),
                                                     required("NOME_USUARIO", varchar2(200)),
                                                     required("SESSION_ID", varchar2(100)),
                                                     required("IP", varchar2(100)),
                                                     required("LAST_TIME", timestamp(5)),
                                                     required("USER_AGENT", varchar2(200)),
                                                     column("USER_DATA", number(12, 2)),
                                                 })},
        {15, "Criacao da Tabela de cadastro de filtros por usuario",
         dialect::createTable("FILTRO_USUARIO", {
                                                    primaryKey(number(5)),
                                                    column("SEQ_PLA_USUARIO", varchar2(100)),
                                                    column("ID_DASHBOARD", number(5)),
                                                    required("DESCRICAO", varchar2(200)),
                                                    defaulted("PADRAO", number(1), "0"),
                                                })},
        {16, "Criacao da Tabela de itens de filtros por usuario",
         dialect::createTable("FILTRO_USUARIO_ITENS",
                              {
                                  primaryKey(number(5)),
                                  column("ID_FILTRO_USER", number(5)),
                                  column("ID_DASHFILTROS", number(5)),
                                  column("VALOR_FILTRO", varchar2(50)),
                              },
                              {foreignKey("FK_FUSUARIO_ITENS", "ID_FILTRO_USER", "FILTRO_USUARIO")})},
        {17, "Criacao da Tabela de cadastro de notificao",
         dialect::createTable("NOTIFICACAO", {
                                                 primaryKey(number(5)),
                                                 required("ID_CONSULTA", number(5)),
                                                 required("DESCRICAO", varchar2(200)),
                                                 column("ASSUNTO", varchar2(200)),
                                                 column("CORPO_MENSAGEM", kClob),
                                                 required("TIMER", number(2)),
                                                 required("TIPO", varchar2(50)),
                                                 defaulted("USER_DEST", number(2), "0"),
                                                 defaulted("ATIVO", number(2), "0"),
                                                 column("NOME_EMAIL", varchar2(100)),
                                                 column("HORAS", varchar2(8)),
                                                 defaulted("SEGUNDA", number(2), "0"),
                                                 defaulted("TERCA", number(2), "0"),
                                                 defaulted("QUARTA", number(2), "0"),
                                                 defaulted("QUINTA", number(2), "0"),
                                                 defaulted("SEXTA", number(2), "0"),
                                                 defaulted("SABADO", number(2), "0"),
                                                 defaulted("DOMINGO", number(2), "0"),
                                             })},
        {18, "Criacao da Tabela de cadastro de notificao por usuario", notificacaoUser},
        // Repeats step 18; recorded as already applied wherever step 18 ran.
        {19, "Criacao da Tabela de cadastro de notificao por usuario", notificacaoUser},
        {20, "Criacao da Tabela de log de notificao",
         dialect::createTable("NOTIFICACAO_LOG", {
                                                     primaryKey(number(5)),
                                                     required("MENSAGEM", varchar2(200)),
                                                     required("TIPO_NOTIFICACAO", varchar2(100)),
                                                     column("DATA_EXECUCAO", kDate),
                                                     column("PROXIMA_EXECUCAO", kDate),
                                                     column("STATUS", varchar2(200)),
                                                     column("ID_NOTIFICACAO", number(5)),
                                                 })},
        {21, "Criacao da Tabela de consultas da notificao",
         dialect::createTable("NOTIFICACAO_QUERY",
                              {
                                  primaryKey(number(5)),
                                  required("ID_NOTIFICACAO", number(5)),
                                  required("ID_CONSULTA", number(5)),
                              },
                              {foreignKey("FK_NQ_ID_NOTIFICACAO", "ID_NOTIFICACAO", "NOTIFICACAO"),
                               foreignKey("FK_NQ_IDCONSULTA", "ID_CONSULTA", "CADCONSULTA")})},
        {22, "Criacao da Tabela de parametros do BI",
         dialect::createTable("PARAMETROS_BI", {
                                                   primaryKey(number(5)),
                                                   required("DESCRICAO", varchar2(200)),
                                                   column("VALOR", varchar2(200)),
                                               })},
        {23, "Criacao da Tabela de favoritos do BI",
         dialect::createTable("FAVORITOS", {
                                               primaryKey(number(5)),
                                               column("ID_DASHBOARD", number(5)),
                                               column("SEQ_PLA_USUARIO", varchar2(200)),
                                           })},
        {24, "Adicao do campo ANIMA_PROGRESS na Tabela de CADINDICADOR",
         dialect::addColumn("CADINDICADOR", defaulted("ANIMA_PROGRESS", number(1), "0"))},
        {25, "Adicao do campo COR_PROGRESS na Tabela de CADINDICADOR",
         dialect::addColumn("CADINDICADOR", column("COR_PROGRESS", varchar2(10)))},
        {26, "Adicao do campo TXT_PROGRESS na Tabela de CADINDICADOR_ITENS",
         dialect::addColumn("CADINDICADOR_ITENS", column("TXT_PROGRESS", varchar2(200)))},
        {27, "Criacao da Tabela de compartilhamento de dash DASHCOMPARTILHA",
         dialect::createTable("DASHCOMPARTILHA", {
                                                     primaryKey(number(6)),
                                                     required("OBJETO", kClob),
                                                     column("DESCRICAO", kClob),
                                                     required("SEQ_PLA_USUARIO", varchar2(100)),
                                                     required("ID_DASHBOARD", number(6)),
                                                     column("TEXTO_FILTRO", varchar2(500)),
                                                 })},
        {28, "Adicao do campo ATIVA_MEMO na Tabela de CADINDICADOR_ITENS",
         dialect::addColumn("CADINDICADOR_ITENS", defaulted("ATIVA_MEMO", number(1), "0"))},
        {29, "Adicao do campo AGRUP_TABELA na Tabela de CADINDICADOR",
         dialect::addColumn("CADINDICADOR", defaulted("AGRUP_TABELA", number(1), "0"))},
        {30, "Adicao do campo AGRUP_CAMPO_TABELA na Tabela de CADINDICADOR",
         dialect::addColumn("CADINDICADOR", column("AGRUP_CAMPO_TABELA", varchar2(100)))},
        {31, "Adicao do campo PAGINA_GRID na Tabela de CADINDICADOR",
         dialect::addColumn("CADINDICADOR", defaulted("PAGINA_GRID", number(1), "1"))},
        {32, "Dropa campo DESC_CAMPO na Tabela de CADINDICADOR_ITENS",
         dialect::dropColumn("CADINDICADOR_ITENS", "DESC_CAMPO")},
        {33, "Adicao do campo ID_ORDENACAO na Tabela de CADINDICADOR_ITENS",
         dialect::addColumn("CADINDICADOR_ITENS", defaulted("ID_ORDENACAO", number(5), "0"))},
        {34, "Adicao do campo ID_ORDENACAO na Tabela de DASHFILTROS",
         dialect::addColumn("DASHFILTROS", defaulted("ID_ORDENACAO", number(5), "0"))},
        {35, "Adicao do campo ACTIVE na Tabela de SESSION_CONTROL",
         dialect::addColumn("SESSION_CONTROL", defaulted("ACTIVE", number(1), "0"))},
        {36, "Adicao do campo LOGOUT_TIME na Tabela de SESSION_CONTROL",
         dialect::addColumn("SESSION_CONTROL", column("LOGOUT_TIME", timestamp(6)))},
        {37, "Adicao do campo REALTIME na Tabela de DASHFILTROS",
         dialect::addColumn("DASHFILTROS", column("REALTIME", number(5)))},
        {38, "Adicao do campo TIPO_REALTIME na Tabela de DASHFILTROS",
         dialect::addColumn("DASHFILTROS", column("TIPO_REALTIME", varchar2(50)))},
        {39, "Adicao do campo IND_FILTRO na Tabela de DASHINDICADOR",
         dialect::addColumn("DASHINDICADOR", column("IND_FILTRO", number(1)))},
        {40, "Update para atualizar os indices no campo novo de ordenação na DASHFILTROS",
         numeraOrdenacao("DASHFILTROS", "ID_DASHBOARD")},
        {41, "Update para atualizar os indices no campo novo de ordenação na CADINDICADOR_ITENS",
         numeraOrdenacao("CADINDICADOR_ITENS", "ID_INDICADOR")},
        {42, "Insert inicial config de email na tabela PARAMETROS", insereParametrosEmail()},
        {43, "Adicao do campo ID_ORDENACAO na Tabela de CONSULTACAMPO",
         dialect::addColumn("CONSULTACAMPO", defaulted("ID_ORDENACAO", number(5), "0"))},
        {44, "Update para atualizar os indices no campo novo de ordenação na CONSULTACAMPO",
         numeraOrdenacao("CONSULTACAMPO", "ID_CONSULTA")},
        {45, "Adicao do campo TIMER_DIARIO na Tabela de NOTIFICACAO",
         dialect::addColumn("NOTIFICACAO", defaulted("TIMER_DIARIO", number(1), "0"))},
        {46, "Adicao do campo TIMER_HORAS na Tabela de NOTIFICACAO",
         dialect::addColumn("NOTIFICACAO", defaulted("TIMER_HORAS", number(1), "0"))},
        {47, "Adicao do campo HORA_ESPECIFICA na Tabela de NOTIFICACAO", horaEspecifica},
        // Repeats step 47; recorded as already applied wherever step 47 ran.
        {48, "Adicao do campo HORA_ESPECIFICA na Tabela de NOTIFICACAO", horaEspecifica},
        {49, "Exclusao do campo TIMER na Tabela de NOTIFICACAO", dialect::dropColumn("NOTIFICACAO", "TIMER")},
        {50, "Exclusao do campo HORAS na Tabela de NOTIFICACAO", dialect::dropColumn("NOTIFICACAO", "HORAS")},
        {51, "Adicao do campo DATA_RECEBIDA na Tabela de NOTIFICACAO_LOG",
         dialect::addColumn("NOTIFICACAO_LOG", column("DATA_RECEBIDA", kDate))},
        {52, "Adicicao do campo STATUS_RECEBIDA na Tabela de NOTIFICACAO_LOG",
         dialect::addColumn("NOTIFICACAO_LOG", defaulted("STATUS_RECEBIDA", number(1), "0"))},
        {53, "Adicao do campo TABELA_TOTAL_GRUPO na Tabela de CADINDICADOR",
         dialect::addColumn("CADINDICADOR", defaulted("TABELA_TOTAL_GRUPO", number(1), "0"))},
        {54, "Adicicao do campo TABELA_TOTAL_GERAL na Tabela de CADINDICADOR",
         dialect::addColumn("CADINDICADOR", defaulted("TABELA_TOTAL_GERAL", number(1), "1"))},
        {55,
         "Seta como 1 todos os campos novos para não perder os totalizadores ja existentes na Tabela de "
         "CADINDICADOR",
         " UPDATE CADINDICADOR SET TABELA_TOTAL_GERAL = 1 WHERE UPPER(TP_INDICADOR) = " + sqlLiteral("TABELA")},
        {56, "Drop da chave estrangeria do indicador da tabela DASHINDICADOR",
         dialect::dropConstraint("DASHINDICADOR", "FK_DASHINDICADOR_IDINDICADOR")},
        {57, "Exclusao do campo ID_CONSULTA na Tabela de NOTIFICACAO",
         dialect::dropColumn("NOTIFICACAO", "ID_CONSULTA")},
        {58, "Adição do campo CORPO_MENSAGEM_MOBILE na Tabela de NOTIFICACAO",
         dialect::addColumn("NOTIFICACAO", column("CORPO_MENSAGEM_MOBILE", varchar2(300)))},
        {59, "Criacao da Tabela para salvar os tokens do app de celular USER_DEVICE",
         dialect::createTable("USER_DEVICE", {
                                                 primaryKey(number(6)),
                                                 required("SEQ_PLA_USUARIO", varchar2(100)),
                                                 required("TOKEN", varchar2(800)),
                                                 required("IMEI", varchar2(100)),
                                                 column("PLATAFORMA", varchar2(50)),
                                             })},
        {60, "Adição do campo PARAM_MOBILE_ID_DASH na Tabela de NOTIFICACAO",
         dialect::addColumn("NOTIFICACAO", column("PARAM_MOBILE_ID_DASH", varchar2(5)))},
        {61, "Criacao da Tabela para salvar os filtros da query da notificacao",
         dialect::createTable("NOTI_QUERY_FILTRO", {
                                                       primaryKey(number(6)),
                                                       required("ID_NOTI_QUERY", number(6)),
                                                       required("MACRO_PARAM", varchar2(20)),
                                                       column("VALOR", varchar2(50)),
                                                   })},
        {62, "Adição do campo HORA_INICIO na Tabela de NOTIFICACAO",
         dialect::addColumn("NOTIFICACAO", column("HORA_INICIO", varchar2(8)))},
        {63, "Adição do campo HORA_FIM na Tabela de NOTIFICACAO",
         dialect::addColumn("NOTIFICACAO", column("HORA_FIM", varchar2(8)))},
        {64, "Adição do campo ATIVO na Tabela de USER_DEVICE",
         dialect::addColumn("USER_DEVICE", defaulted("ATIVO", number(1), "0"))},
        {65, "Adicao do campo SEQ_PLA_USUARIO na Tabela de NOTIFICACAO_LOG",
         dialect::addColumn("NOTIFICACAO_LOG", column("SEQ_PLA_USUARIO", varchar2(10)))},
        // The server process that opened the session, so that each process closes
        // only its own rows and the rows of a process that died can be told apart.
        {66, "Adicao do campo INSTANCIA na Tabela de SESSION_CONTROL",
         dialect::addColumn("SESSION_CONTROL", column("INSTANCIA", number(18)))},
        // The notification centre reads a user's entries by status, newest first.
        {67, "Criacao do indice de destinatario na Tabela de NOTIFICACAO_LOG",
         dialect::createIndex("IX_NOTIFICACAO_LOG_USUARIO", "NOTIFICACAO_LOG",
                              {"SEQ_PLA_USUARIO", "STATUS", "DATA_EXECUCAO"})},
        ampliaIds(68, "CADCATEGORIA", {"ID", "IDEXPORTA"}),
        ampliaIds(69, "CADCONSULTA", {"ID", "ID_CATEGORIA", "IDEXPORTA"}),
        ampliaIds(70, "CONSULTACAMPO", {"ID", "ID_CONSULTA", "IDEXPORTA"}),
        ampliaIds(71, "CADINDICADOR", {"ID", "ID_CONSULTA", "ID_CATEGORIA", "IDEXPORTA", "ID_IND_DRILLDOWN"}),
        ampliaIds(72, "CADINDICADOR_ITENS", {"ID", "ID_INDICADOR", "IDEXPORTA"}),
        ampliaIds(73, "CADDASHBOARD", {"ID", "ID_CATEGORIA", "IDEXPORTA"}),
        // ID_INDICADOR holds an indicator's ID, or a filter's when IND_FILTRO is 1.
        ampliaIds(74, "DASHINDICADOR", {"ID", "ID_DASHBOARD", "ID_INDICADOR", "IDEXPORTA"}),
        ampliaIds(75, "DASHFILTROS", {"ID", "ID_CONSULTA", "ID_DASHBOARD", "IDEXPORTA"}),
        ampliaIds(76, "MENUS", {"ID"}),
        ampliaIds(77, "MENU_OPCOES", {"ID", "ID_MENU", "ID_DASHBOARD"}),
        ampliaIds(78, "MENU_ITENS", {"ID", "ID_MENUOPCAO"}, {kChaveUsuario}),
        ampliaIds(79, "IMPORTADASH",
                  {"ID", "ID_ORIGEM", "ID_DESTINO", "ID_DASHBOARD_ORI", "ID_CATEGORIA_ORI", "ID_INDICADOR_ORI",
                   "ID_CONSULTA_ORI", "ID_IND_ITENS_ORI"}),
        ampliaIds(80, "IND_ITENS_PARAM", {"ID", "ID_IND_ITENS", "IDEXPORTA"}),
        ampliaIds(81, "SESSION_CONTROL", {"ID"}),
        ampliaIds(82, "FILTRO_USUARIO", {"ID", "ID_DASHBOARD"}),
        ampliaIds(83, "FILTRO_USUARIO_ITENS", {"ID", "ID_FILTRO_USER", "ID_DASHFILTROS"}),
        // The phone opens the dashboard whose ID this text holds.
        ampliaIds(84, "NOTIFICACAO", {"ID"}, {{"PARAM_MOBILE_ID_DASH", varchar2(kIdDigits)}}),
        ampliaIds(85, "NOTIFICACAO_USER", {"ID", "ID_NOTIFICACAO"}),
        ampliaIds(86, "NOTIFICACAO_LOG", {"ID", "ID_NOTIFICACAO"}, {kChaveUsuario}),
        ampliaIds(87, "NOTIFICACAO_QUERY", {"ID", "ID_NOTIFICACAO", "ID_CONSULTA"}),
        ampliaIds(88, "PARAMETROS_BI", {"ID"}),
        ampliaIds(89, "FAVORITOS", {"ID", "ID_DASHBOARD"}),
        ampliaIds(90, "DASHCOMPARTILHA", {"ID", "ID_DASHBOARD"}),
        ampliaIds(91, "USER_DEVICE", {"ID"}),
        ampliaIds(92, "NOTI_QUERY_FILTRO", {"ID", "ID_NOTI_QUERY"}),
        // A dashboard's name (up to 100 characters) is also the text of its menu option.
        {93, "Ampliacao do campo NOME_OPCAO para VARCHAR2(100) na Tabela de MENU_OPCOES",
         dialect::changeColumnTypes("MENU_OPCOES", {{"NOME_OPCAO", varchar2(100)}})},
        // A multi-select's value is its ticked keys, each quoted and comma-joined: up to 21
        // characters a key at kIdDigits. 4000, the longest VARCHAR2 the schema's types allow,
        // holds about 190 such keys (several hundred of the usual short ones).
        {94, "Ampliacao do campo VALOR_FILTRO para VARCHAR2(4000) na Tabela de FILTRO_USUARIO_ITENS",
         dialect::changeColumnTypes("FILTRO_USUARIO_ITENS", {{"VALOR_FILTRO", varchar2(4000)}})},
        // The dashboards each user mailed in the last hour, counted by every process for the hourly limit.
        {95, "Criacao da Tabela de envios de dashboard COMPARTILHA_ENVIO",
         dialect::createTable("COMPARTILHA_ENVIO", {
                                                       primaryKey(number(kIdDigits)),
                                                       required("SEQ_PLA_USUARIO", varchar2(100)),
                                                       required("DATA_ENVIO", kDate),
                                                   })},
    };
}

}  // namespace

// The list is built on the first call. C++ runs the initialisation of a function-local static
// once, even when threads call at the same time, and the returned reference stays valid for the
// rest of the program.
const std::vector<SchemaStep>& schemaSteps() {
    static const std::vector<SchemaStep> steps = buildSteps();
    return steps;
}

// The statement that creates ATUALIZADOR_BI is kept out of schemaSteps(): it is not a numbered
// step. Its VERSAO, DESCRICAO and INSTRUCAO columns match a step's number, description and
// statement.
std::string atualizadorTableStatement() {
    // The table's ID is NUMBER(6), its VERSAO is NUMBER(6) as well, and DESCRICAO takes up to 200
    // characters.
    return dialect::createTable("ATUALIZADOR_BI", {
                                                      primaryKey(number(6)),
                                                      column("VERSAO", number(6)),
                                                      column("DESCRICAO", varchar2(200)),
                                                      column("INSTRUCAO", kLongRaw),
                                                  });
}

}  // namespace vbi::db
