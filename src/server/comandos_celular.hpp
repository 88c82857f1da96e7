#pragma once
// The two HTTP commands of the phone app, answered before the web application
// sees the request: "/validalogin" checks the credentials and registers the
// phone for push messages, "/logout" ends the user's newest open web session
// among those opened from the caller's address.
// Parameters come from the query string or the form fields; a missing one is
// empty. Every failure answers status 500 with the body "{false}".
#include <map>
#include <string>

#include "database/database.hpp"
#include "base/config.hpp"
#include "web/login_throttle.hpp"
#include "web/request_info.hpp"
#include "web/session_registry.hpp"

namespace httplib { class Server; }

namespace vbi {

struct RespostaComando {
    int status = 500;
    std::string body = "{false}";
};

class ComandosCelular {
public:
    using Parametros = std::map<std::string, std::string>;

    ComandosCelular(db::Database& db, const ServerConfig& config, SessionRegistry& registry, LoginThrottle& freio,
                    web::TrustedProxies proxies)
        : db_(db), config_(config), registry_(registry), freio_(freio), proxies_(std::move(proxies)) {}

    // Routes "/validalogin" and "/logout" (GET and POST, the exact paths).
    void install(httplib::Server& http);

    // `endereco`: the client's address (after the trusted-proxy rule), for
    // slowing failed logins and choosing which session a logout may end.
    RespostaComando validaLogin(const Parametros& params, const std::string& endereco);
    RespostaComando logout(const Parametros& params, const std::string& endereco);

private:
    db::Database& db_;
    const ServerConfig& config_;
    SessionRegistry& registry_;
    LoginThrottle& freio_;
    web::TrustedProxies proxies_;
};

// Registers the user's phone once per user and IMEI; a phone already
// registered keeps its first token. New devices take ATIVO's default (no pushes
// until an analyst activates them). Database errors propagate.
void registraDevice(db::Database& db, const std::string& usuario, const std::string& token, const std::string& imei,
                    const std::string& plataforma);

}  // namespace vbi
