/*
 * Builds a fresh test database brought up to the current schema, plus helpers that insert the rows
 * a notification needs and read back its log. The constructor either loads the demo company's SQL
 * through psql or creates a bare USUARIOS table. Every helper binds its values as query parameters
 * and takes each new row ID from proximoID. Calls depend on each other through IDs: consulta comes
 * before tipoCampo and vincula, notificacao comes before ajusta, vincula and destinatario, and
 * vincula's ID feeds filtro.
 */
#include "notification_fixture.hpp"

#include <cstdlib>
#include <stdexcept>

#include "common/parameters.hpp"
#include "database/updater.hpp"

namespace vbi::test {

NotificationDb::NotificationDb(const std::string& name, bool demoCompany) : test_(name) {
    // Runs the schema updater on the new database before anything else, so the tables that the
    // helpers and the demo script write already exist.
    db::Atualizador(test_.db(), "/nonexistent").atualizaBanco();
    if (demoCompany) {
        // The shell expands the VBI_TEST_PG* environment variables, and VBI_SOURCE_DIR is a string
        // macro joined at compile time. -X skips the user's psqlrc. -1 loads the file in one
        // transaction, and ON_ERROR_STOP makes psql exit nonzero on the first error.
        const std::string command = "PGPASSWORD=\"$VBI_TEST_PGPASSWORD\" psql -q -X -v ON_ERROR_STOP=1 -h \"$VBI_TEST_PGHOST\" "
                                    "-p \"$VBI_TEST_PGPORT\" -U postgres -d " + test_.name() + " -1 -f " VBI_SOURCE_DIR
                                    "/demo/empresa_demo.sql >/dev/null";
        // A nonzero exit, whether from psql or from the shell not finding it, becomes an
        // exception, so a test never runs against a half-loaded company.
        if (std::system(command.c_str()) != 0) throw std::runtime_error("the demo company could not be loaded");
        // The demo script brings its own USUARIOS table, so creating the bare one below would
        // clash.
        return;
    }
    // The company's own user table: the server reads it and never creates it.
    test_.exec("CREATE TABLE USUARIOS (SEQ_PLA_USUARIO VARCHAR(10) PRIMARY KEY, NOME_USUARIO VARCHAR(100), "
               "APELIDO VARCHAR(50), SENHA_USUARIO VARCHAR(50), NIVEL_ACESSO VARCHAR(1), EMAIL VARCHAR(200))");
}

// Each inserted row draws its own ID here, one call per row, including the rows whose ID the
// caller never sees.
long long NotificationDb::nextId() { return proximoID(db()); }

long long NotificationDb::consulta(const std::string& sql) {
    const long long id = nextId();
    // Category 1 is created on the first call only, so repeated calls don't insert it twice, and
    // every query can point at ID_CATEGORIA 1.
    if (db().open("SELECT 1 FROM CADCATEGORIA WHERE ID = 1").empty())
        exec("INSERT INTO CADCATEGORIA (ID, DESCRICAO) VALUES (1, 'Vendas')");
    db::Query q("INSERT INTO CADCONSULTA (ID, DESCRICAO, QUERY, ID_CATEGORIA) VALUES (:ID, :D, :Q, 1)");
    // The description is derived from the ID, so ID 7 gives "Consulta 7".
    q.param("ID", db::SqlValue::integer(id)).text("D", "Consulta " + std::to_string(id)).text("Q", sql);
    db().execute(q);
    return id;
}

void NotificationDb::tipoCampo(long long idConsulta, const std::string& campo, const std::string& tipo) {
    db::Query q("INSERT INTO CONSULTACAMPO (ID, ID_CONSULTA, CAMPO, TIPO_CAMPO) VALUES (:ID, :C, :CAMPO, :TIPO)");
    q.param("ID", db::SqlValue::integer(nextId())).param("C", db::SqlValue::integer(idConsulta));
    q.text("CAMPO", campo).text("TIPO", tipo);
    db().execute(q);
}

long long NotificationDb::notificacao(const std::string& tipo, const std::string& descricao) {
    const long long id = nextId();
    // USER_DEST, ATIVO and all seven weekday flags are fixed at 1. Tests turn a flag off
    // afterwards through ajusta.
    db::Query q("INSERT INTO NOTIFICACAO (ID, DESCRICAO, ASSUNTO, TIPO, USER_DEST, ATIVO, NOME_EMAIL, SEGUNDA, TERCA, "
                "QUARTA, QUINTA, SEXTA, SABADO, DOMINGO) VALUES (:ID, :D, :ASSUNTO, :TIPO, 1, 1, :NOME, 1, 1, 1, 1, 1, 1, 1)");
    q.param("ID", db::SqlValue::integer(id)).text("D", descricao).text("ASSUNTO", "Resumo de vendas");
    q.text("TIPO", tipo).text("NOME", "Painel de Vendas");
    db().execute(q);
    return id;
}

void NotificationDb::ajusta(long long idNotificacao, const std::string& coluna, const db::SqlValue& valor) {
    // Only the value is bound. The column name is pasted into the SQL text, so it must be a
    // literal NOTIFICACAO column such as "ATIVO".
    db::Query q("UPDATE NOTIFICACAO SET " + coluna + " = :V WHERE ID = :ID");
    q.param("V", valor).param("ID", db::SqlValue::integer(idNotificacao));
    db().execute(q);
}

long long NotificationDb::vincula(long long idNotificacao, long long idConsulta) {
    const long long id = nextId();
    db::Query q("INSERT INTO NOTIFICACAO_QUERY (ID, ID_NOTIFICACAO, ID_CONSULTA) VALUES (:ID, :N, :C)");
    q.param("ID", db::SqlValue::integer(id)).param("N", db::SqlValue::integer(idNotificacao));
    q.param("C", db::SqlValue::integer(idConsulta));
    db().execute(q);
    return id;
}

void NotificationDb::filtro(long long idVinculo, const std::string& parametro, const std::string& valor) {
    db::Query q("INSERT INTO NOTI_QUERY_FILTRO (ID, ID_NOTI_QUERY, MACRO_PARAM, VALOR) VALUES (:ID, :V, :P, :VALOR)");
    q.param("ID", db::SqlValue::integer(nextId())).param("V", db::SqlValue::integer(idVinculo));
    q.text("P", parametro).text("VALOR", valor);
    db().execute(q);
}

void NotificationDb::usuario(const std::string& chave, const std::string& nome, const std::string& email) {
    // :N is bound once and fills both NOME_USUARIO and APELIDO. SENHA_USUARIO and NIVEL_ACESSO
    // stay null.
    db::Query q("INSERT INTO USUARIOS (SEQ_PLA_USUARIO, NOME_USUARIO, APELIDO, EMAIL) VALUES (:K, :N, :N, :E)");
    q.text("K", chave).text("N", nome).text("E", email);
    db().execute(q);
}

void NotificationDb::destinatario(long long idNotificacao, const std::string& usuario) {
    db::Query q("INSERT INTO NOTIFICACAO_USER (ID, ID_NOTIFICACAO, SEQ_PLA_USUARIO) VALUES (:ID, :N, :U)");
    q.param("ID", db::SqlValue::integer(nextId())).param("N", db::SqlValue::integer(idNotificacao)).text("U", usuario);
    db().execute(q);
}

void NotificationDb::dispositivo(const std::string& usuario, const std::string& token, int ativo) {
    db::Query q("INSERT INTO USER_DEVICE (ID, SEQ_PLA_USUARIO, TOKEN, IMEI, PLATAFORMA, ATIVO) "
                "VALUES (:ID, :U, :T, :IMEI, 'Android', :A)");
    q.param("ID", db::SqlValue::integer(nextId())).text("U", usuario).text("T", token);
    // IMEI is derived from the token, so token "b1" gives "imei-b1". PLATAFORMA is always
    // 'Android'.
    q.text("IMEI", "imei-" + token).param("A", db::SqlValue::integer(ativo));
    db().execute(q);
}

void NotificationDb::parametro(const std::string& chave, const std::string& valor) {
    // This only updates an existing PARAMETROS_BI row found by DESCRICAO. An unknown key matches
    // nothing, and nothing is inserted.
    db::Query q("UPDATE PARAMETROS_BI SET VALOR = :V WHERE DESCRICAO = :K");
    q.text("V", valor).text("K", chave);
    db().execute(q);
}

std::vector<std::string> NotificationDb::log(long long idNotificacao) {
    db::Query q("SELECT * FROM NOTIFICACAO_LOG WHERE ID_NOTIFICACAO = :N ORDER BY ID");
    q.param("N", db::SqlValue::integer(idNotificacao));
    std::vector<std::string> rows;
    // Each row becomes one string in ID order, for example "SUCESSO|Mobile|U1|Soja: 1.234,50".
    for (const db::Row r : db().open(q))
        rows.push_back(r["STATUS"].str() + "|" + r["TIPO_NOTIFICACAO"].str() + "|" + r["SEQ_PLA_USUARIO"].str() + "|" +
                       r["MENSAGEM"].str());
    return rows;
}

}  // namespace vbi::test
