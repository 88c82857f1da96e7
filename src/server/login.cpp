#include "server/login.hpp"

#include "common/cipher.hpp"
#include "database/error.hpp"

namespace vbi {

std::string semBrancos(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
    std::string out;
    for (size_t i = first; i < last; ++i)
        if (text[i] != ' ') out += text[i];
    return out;
}

std::string maiusculas(const std::string& text) {
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00E0..U+00FE (except U+00F7) are the lower-case Latin-1 letters: C3 A0..C3 BE.
            const auto next = static_cast<unsigned char>(out[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) out[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    return out;
}

namespace {

// The login check itself: nullopt for a wrong login; a database error propagates.
std::optional<UsuarioValido> confereLogin(const std::string& login, const std::string& senha, db::Database& db,
                                          const ServerConfig& config) {
    db::Query query(
        "SELECT US.NOME_USUARIO, US.SEQ_PLA_USUARIO, US.SENHA_USUARIO, US.APELIDO AS LOGIN_USUARIO\n"
        "  FROM USUARIOS US      \n"
        " WHERE US.NIVEL_ACESSO <> 'X' \n"
        "   AND UPPER(US.APELIDO) = UPPER(:LOGIN)");
    query.text("LOGIN", semBrancos(login));
    const db::ResultSet rows = db.open(query);
    if (rows.empty()) return std::nullopt;

    const db::Row row = rows.front();
    std::string guardada = row["SENHA_USUARIO"].str();
    if (config.senhaCriptografada == "S")
        guardada = criptografa("D", guardada, config.setting("ChaveCriptografia", std::string(kChaveCriptografiaPadrao)));
    if (maiusculas(semBrancos(senha)) != maiusculas(guardada)) return std::nullopt;
    return UsuarioValido{row["SEQ_PLA_USUARIO"].str(), row["LOGIN_USUARIO"].str()};
}

}  // namespace

std::optional<UsuarioValido> validaLogin(const std::string& login, const std::string& senha, db::Database& db,
                                         const ServerConfig& config) {
    try {
        return confereLogin(login, senha, db, config);
    } catch (const db::DbError&) {
        return std::nullopt;  // a failing check is a failed login
    }
}

std::optional<UsuarioValido> validaLogin(LoginThrottle& freio, const std::string& endereco, const std::string& login,
                                         const std::string& senha, db::Database& db, const ServerConfig& config) {
    std::optional<UsuarioValido> valido;
    freio.attempt(login, endereco, [&]() -> std::optional<bool> {
        try {
            valido = confereLogin(login, senha, db, config);
        } catch (const db::DbError&) {
            return std::nullopt;  // the password was never compared: no guess to count
        }
        return valido.has_value();
    });
    return valido;
}

}  // namespace vbi
