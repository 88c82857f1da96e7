#include "support/company.hpp"

#include <filesystem>

#include "database/updater.hpp"

namespace vbi::test {

void adicionaUsuarios(TestDatabase& database, const std::vector<Usuario>& usuarios) {
    for (const Usuario& u : usuarios) {
        db::Query insert(
            "INSERT INTO USUARIOS (SEQ_PLA_USUARIO, NOME_USUARIO, APELIDO, SENHA_USUARIO, NIVEL_ACESSO, EMAIL) "
            "VALUES (:SEQ, :NOME, :APELIDO, :SENHA, :NIVEL, NULL)");
        insert.text("SEQ", u.seqPlaUsuario).text("NOME", u.nome.empty() ? u.apelido : u.nome).text("APELIDO", u.apelido)
            .text("SENHA", u.senha).text("NIVEL", u.nivelAcesso);
        database.db().execute(insert);
    }
}

void preparaEmpresa(TestDatabase& database, const std::vector<Usuario>& usuarios) {
    const std::filesystem::path logFolder = std::filesystem::temp_directory_path();
    db::Atualizador(database.db(), logFolder).atualizaBanco();
    database.exec(
        "CREATE TABLE USUARIOS (SEQ_PLA_USUARIO VARCHAR(10), NOME_USUARIO VARCHAR(100), APELIDO VARCHAR(50), "
        "SENHA_USUARIO VARCHAR(200), NIVEL_ACESSO VARCHAR(1), EMAIL VARCHAR(200))");
    adicionaUsuarios(database, usuarios);
}

}  // namespace vbi::test
