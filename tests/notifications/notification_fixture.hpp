#pragma once
// A fresh database with the system's schema, a small USUARIOS table of the
// company and helpers that write catalogue queries, notifications, links,
// recipients and devices the way the designers do.
#include <string>

#include "database/database.hpp"
#include "support/test_database.hpp"

namespace vbi::test {

class NotificationDb {
public:
    // `demoCompany`: the demo company's tables (its USUARIOS among them) are
    // loaded from demo/ instead of a bare USUARIOS table.
    explicit NotificationDb(const std::string& name, bool demoCompany = false);

    db::Database& db() { return test_.db(); }
    TestDatabase& test() { return test_; }
    void exec(const std::string& sql) { test_.exec(sql); }

    // A CADCONSULTA row with this SQL text; its ID.
    long long consulta(const std::string& sql);
    void tipoCampo(long long idConsulta, const std::string& campo, const std::string& tipo);
    // An active notification sent every day of the week; its ID.
    long long notificacao(const std::string& tipo, const std::string& descricao = "Vendas do dia");
    // Sets one column of a NOTIFICACAO row.
    void ajusta(long long idNotificacao, const std::string& coluna, const db::SqlValue& valor);
    // A NOTIFICACAO_QUERY row; its ID.
    long long vincula(long long idNotificacao, long long idConsulta);
    void filtro(long long idVinculo, const std::string& parametro, const std::string& valor);
    void usuario(const std::string& chave, const std::string& nome, const std::string& email);
    void destinatario(long long idNotificacao, const std::string& usuario);
    void dispositivo(const std::string& usuario, const std::string& token, int ativo);
    void parametro(const std::string& chave, const std::string& valor);
    // NOTIFICACAO_LOG rows as "STATUS|TIPO|USER|MENSAGEM", oldest first.
    std::vector<std::string> log(long long idNotificacao);

private:
    long long nextId();
    TestDatabase test_;
};

}  // namespace vbi::test
