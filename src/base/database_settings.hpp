#pragma once
// Where the database is and who connects, as CONFIG.INI gives it. It lives
// below the database layer so that the settings file can carry it; the
// database layer turns it into a connection. The address keeps the Oracle
// connect form host/database (or host:port/database); a host beginning with
// "/" is a unix-socket folder.
#include <optional>
#include <string>

namespace vbi::db {

struct ConnectionSettings {
    std::string address;   // "EnderecoServidor"
    std::string user;      // "Usuario"
    std::string password;  // "Senha"
};

// Who runs analysts' statements, and on how many connections at most.
struct AnalystPoolSettings {
    static constexpr int kDefaultSize = 10;
    std::optional<ConnectionSettings> login;  // "UsuarioConsultas", "SenhaConsultas"; none: the server's own login
    int size = kDefaultSize;                  // "ConexoesConsultas"
};

}  // namespace vbi::db
