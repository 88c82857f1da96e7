/*
 * Checks a login name and password against USUARIOS. The throttled overload wraps that check, so
 * failures slow down the client, while database errors are rethrown without being counted.
 */
#include "server/login.hpp"

#include <exception>

#include "base/text.hpp"
#include "base/text_case.hpp"
#include "common/cipher.hpp"
#include "database/error.hpp"

namespace vbi {

std::optional<UsuarioValido> validaLogin(const std::string& login, const std::string& senha, db::Database& db,
                                         const ServerConfig& config) {
    db::Query query(
        "SELECT US.NOME_USUARIO, US.SEQ_PLA_USUARIO, US.SENHA_USUARIO, US.APELIDO AS LOGIN_USUARIO\n"
        "  FROM USUARIOS US      \n"
        " WHERE US.NIVEL_ACESSO <> 'X' \n"
        "   AND UPPER(US.APELIDO) = UPPER(:LOGIN)");
    // Blanks are stripped before binding and both sides are upper-cased, so a typed "jo ao" finds
    // APELIDO "Joao".
    query.text("LOGIN", semBrancos(login));
    const db::ResultSet rows = db.open(query);
    if (rows.empty()) return std::nullopt;

    // When several nicknames match regardless of case, only the first row returned is used.
    const db::Row row = rows.front();
    std::string guardada = row["SENHA_USUARIO"].str();
    // Deciphered with mode "D" and the configured ChaveCriptografia, or with the built-in key when
    // none is set.
    if (config.senhaCriptografada == "S")
        guardada = criptografa("D", guardada, config.setting("ChaveCriptografia", std::string(kChaveCriptografiaPadrao)));
    // Blanks are stripped from the typed password only; the stored one is compared as it is,
    // without regard to case.
    if (maiusculas(semBrancos(senha)) != maiusculas(guardada)) return std::nullopt;
    return UsuarioValido{row["SEQ_PLA_USUARIO"].str(), row["LOGIN_USUARIO"].str()};
}

std::optional<UsuarioValido> validaLogin(LoginThrottle& freio, const std::string& endereco, const std::string& login,
                                         const std::string& senha, db::Database& db, const ServerConfig& config) {
    std::optional<UsuarioValido> valido;
    std::exception_ptr falha;
    // The callback answers true or false when a password was compared, and nullopt when the
    // database failed.
    freio.attempt(login, endereco, [&]() -> std::optional<bool> {
        try {
            valido = validaLogin(login, senha, db, config);
        } catch (const db::DbError&) {
            falha = std::current_exception();
            return std::nullopt;  // the password was never compared: no guess to count
        }
        return valido.has_value();
    });
    // Not a wrong password: the caller tells the user what happened.
    if (falha) std::rethrow_exception(falha);
    return valido;
}

}  // namespace vbi
