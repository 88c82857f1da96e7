#pragma once
// The login check shared by the login form, the start URL and the phone app.
#include <optional>
#include <string>

#include "database/database.hpp"
#include "base/config.hpp"
#include "web/login_throttle.hpp"

namespace vbi {

struct UsuarioValido {
    std::string seqPlaUsuario;  // USUARIOS.SEQ_PLA_USUARIO
    std::string loginUsuario;   // USUARIOS.APELIDO as stored
};

// Login names and passwords match without regard to letter case and to blanks
// typed inside them; users whose NIVEL_ACESSO is "X" (or NULL) are not found.
// Stored passwords are deciphered when "Senha_Criptografada" is exactly "S".
// nullopt for a wrong login; a database error is thrown, never taken for one.
std::optional<UsuarioValido> validaLogin(const std::string& login, const std::string& senha, db::Database& db,
                                         const ServerConfig& config);
// validaLogin for a client at `endereco`, slowed by `freio` after failures;
// a database error counts for nothing.
std::optional<UsuarioValido> validaLogin(LoginThrottle& freio, const std::string& endereco, const std::string& login,
                                         const std::string& senha, db::Database& db, const ServerConfig& config);


}  // namespace vbi
