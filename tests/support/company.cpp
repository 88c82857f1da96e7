/*
 * Builds the databases the server tests run against: each preparing function first brings the
 * schema up to date with the server's own updater, then adds users or demo data. Users go in row
 * by row through bound parameters. demo/usuarios.sql is split into statements and run through the
 * test database's connection. The other demo files and the analysts' role script go through the
 * psql binary, one transaction per file. The demo loaders build on one another, so the business
 * tables, catalogue, indicators, dashboards and notifications load in that order.
 */
#include "support/company.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "database/updater.hpp"

namespace vbi::test {

void adicionaUsuarios(TestDatabase& database, const std::vector<Usuario>& usuarios) {
    for (const Usuario& u : usuarios) {
        db::Query insert(
            "INSERT INTO USUARIOS (SEQ_PLA_USUARIO, NOME_USUARIO, APELIDO, SENHA_USUARIO, NIVEL_ACESSO, EMAIL) "
            "VALUES (:SEQ, :NOME, :APELIDO, :SENHA, :NIVEL, NULL)");
        // A user without a name gets its nickname as NOME_USUARIO; EMAIL is always NULL.
        insert.text("SEQ", u.seqPlaUsuario).text("NOME", u.nome.empty() ? u.apelido : u.nome).text("APELIDO", u.apelido)
            .text("SENHA", u.senha).text("NIVEL", u.nivelAcesso);
        database.db().execute(insert);
    }
}

namespace {

void atualizaEsquema(TestDatabase& database) {
    // The updater is given the system temporary directory as its path argument.
    db::Atualizador(database.db(), std::filesystem::temp_directory_path()).atualizaBanco();
}

}  // namespace

void preparaUsuariosDemo(TestDatabase& database) {
    atualizaEsquema(database);
    // A file that does not open leaves the stream empty: nothing runs and no error is raised.
    std::ifstream file(std::filesystem::path(VBI_SOURCE_DIR) / "demo" / "usuarios.sql");
    std::stringstream text;
    text << file.rdbuf();
    // One statement at a time: each ends with a semicolon at the end of a line.
    std::string statement;
    for (std::string line; std::getline(text, line);) {
        // Only lines that begin with -- in their first column are skipped; a comment after code on
        // the same line stays in the statement.
        if (line.rfind("--", 0) == 0) continue;
        statement += line + "\n";
        // A statement runs once a line ends in ';', e.g. three lines where only the third ends in
        // ';' run together as one; text after the last ';' is never run.
        if (!line.empty() && line.back() == ';') {
            database.exec(statement);
            statement.clear();
        }
    }
}

namespace {

// Through psql, as the run and cluster commands do; `variaveis` are psql's -v NAME=VALUE.
void rodaArquivoSql(TestDatabase& database, const std::filesystem::path& file,
                    const std::vector<std::pair<std::string, std::string>>& variaveis = {}) {
    const char* host = std::getenv("VBI_TEST_PGHOST");
    const char* port = std::getenv("VBI_TEST_PGPORT");
    const char* password = std::getenv("VBI_TEST_PGPASSWORD");
    // The connection settings come from the environment rather than from the TestDatabase, and all
    // three must be present.
    if (!host || !port || !password) throw std::runtime_error("VBI_TEST_PGHOST/PORT/PASSWORD are not set: run the tests through scripts/test");
    // -X skips the user's psqlrc, ON_ERROR_STOP makes psql stop and exit non-zero at the first
    // failing statement, and -1 runs the whole file in one transaction, so a failure leaves
    // nothing of it behind.
    std::string command = "PGPASSWORD='" + std::string(password) + "' psql -X -q -v ON_ERROR_STOP=1 -h '" + host + "' -p " +
                          port + " -U postgres -d " + database.name() + " -1 -f '" + file.string() + "'";
    // Each pair becomes one psql variable, e.g. {"role", login} gives -v 'role=<login>'.
    for (const auto& [nome, valor] : variaveis) command += " -v '" + nome + "=" + valor + "'";
    // Only standard output is discarded, so psql's error messages still reach the test's output;
    // any non-zero exit becomes an exception.
    if (std::system((command + " >/dev/null").c_str()) != 0) throw std::runtime_error("psql could not run " + file.string());
}

void carregaArquivoDemo(TestDatabase& database, const std::string& file) {
    rodaArquivoSql(database, std::filesystem::path(VBI_SOURCE_DIR) / "demo" / file);
}

}  // namespace

void preparaNegocioDemo(TestDatabase& database) {
    atualizaEsquema(database);
    carregaArquivoDemo(database, "empresa_demo.sql");
}

void preparaEmpresaDemo(TestDatabase& database) {
    preparaNegocioDemo(database);
    carregaArquivoDemo(database, "catalogo.sql");
}

void carregaIndicadoresDemo(TestDatabase& database) { carregaArquivoDemo(database, "indicadores.sql"); }

void carregaDashboardsDemo(TestDatabase& database) { carregaArquivoDemo(database, "dashboards.sql"); }

void carregaNotificacoesDemo(TestDatabase& database) { carregaArquivoDemo(database, "notificacoes.sql"); }

void criaLoginConsultas(TestDatabase& database, const std::string& login, const std::string& senha) {
    rodaArquivoSql(database, std::filesystem::path(VBI_SOURCE_DIR) / "scripts" / "analyst-role.sql",
                   {{"role", login}, {"password", senha}, {"owner", "postgres"}});
}

void preparaEmpresa(TestDatabase& database, const std::vector<Usuario>& usuarios) {
    atualizaEsquema(database);
    // USUARIOS is created after the updater has run, in exactly the shape written here;
    // NIVEL_ACESSO holds a single character.
    database.exec(
        "CREATE TABLE USUARIOS (SEQ_PLA_USUARIO VARCHAR(10), NOME_USUARIO VARCHAR(100), APELIDO VARCHAR(50), "
        "SENHA_USUARIO VARCHAR(200), NIVEL_ACESSO VARCHAR(1), EMAIL VARCHAR(200))");
    adicionaUsuarios(database, usuarios);
}

}  // namespace vbi::test
