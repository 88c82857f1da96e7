#pragma once
// Where the database is and who connects. The address keeps the Oracle connect
// form host/database (or host:port/database); a host beginning with "/" is a
// unix-socket folder.
#include <string>

namespace vbi::db {

struct ConnectionSettings {
    std::string address;   // "EnderecoServidor"
    std::string user;      // "Usuario"
    std::string password;  // "Senha"
};

// libpq connection string for the settings; throws DbError (08001) when the
// address is empty or not of the form above.
std::string toConninfo(const ConnectionSettings& settings);

}  // namespace vbi::db
