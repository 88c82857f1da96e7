#pragma once
// The server's control panel (/painel): its own login, with the user name and
// password of CONFIG.INI ("PainelUsuario", "PainelSenha"), compared without
// regard to letter case. While "PainelSenha" is unset, the built-in password
// opens the panel only to a request made on the server's own machine, with no
// proxy in between; from elsewhere the panel asks for "PainelSenha" to be set.
// The third failed attempt ends the panel session with
// "Login Failed". Once in, the server monitor: which process answered, its
// live web sessions, the open sessions of every process sharing the database
// (from the registry) and the tab "Session Control" with every row of
// SESSION_CONTROL. Panel sessions are
// web sessions of a store of their own, with their own cookie.
#include <string>

#include "database/database.hpp"
#include "server/controle_sessao.hpp"
#include "base/config.hpp"
#include "web/login_throttle.hpp"
#include "web/request_info.hpp"
#include "web/session_store.hpp"
#include "web/templates.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vbi {

class PainelControle {
public:
    static constexpr int kMaxFalhas = 3;
    static constexpr const char* kCookie = "VBIPAINEL";
    static constexpr const char* kLoginFalhou = "Login Failed";
    static constexpr const char* kUsuarioPadrao = "veltrimax";
    static constexpr const char* kSenhaPadrao = "rabo3mul";
    static constexpr const char* kDefinaSenha =
        "O painel de controle só aceita a senha padrão nesta máquina. Para entrar a partir daqui, defina PainelSenha no "
        "CONFIG.INI do servidor.";

    // `sessions`: the web sessions the monitor shows; `registro` and
    // `nomeProcesso` tell this process among the others.
    PainelControle(db::Database& db, const ServerConfig& config, web::SessionStore& sessions, LoginThrottle& freio,
                   web::TrustedProxies proxies, ControleSessao& registro, std::string nomeProcesso);
    void install(httplib::Server& http);

    // True when the user name and password are the panel's, in any letter case.
    bool loginAceito(const std::string& usuario, const std::string& senha) const;

private:
    void pagina(const httplib::Request& req, httplib::Response& res);
    void login(const httplib::Request& req, httplib::Response& res);
    std::string monitor();
    // The open sessions of every process, by process; a failure is put in `erro`.
    web::TemplateData sessoesDoCluster(long long propria, std::string& erro);
    std::string formulario(const web::Session& sessao, const std::string& erro);
    // True when this request may not log in until "PainelSenha" is set.
    bool aguardaSenhaPropria(const httplib::Request& req) const;
    std::string pedidoDeSenha();
    // The live panel session of the request's cookie, or null.
    std::shared_ptr<web::Session> sessaoDe(const httplib::Request& req);
    // A new panel session, its cookie set on the response.
    std::shared_ptr<web::Session> novaSessao(const httplib::Request& req, httplib::Response& res);

    db::Database& db_;
    web::SessionStore& sessions_;
    LoginThrottle& freio_;
    web::TrustedProxies proxies_;
    ControleSessao& registro_;
    std::string nomeProcesso_;
    std::string usuario_;
    std::string senha_;
    bool senhaPadrao_;  // "PainelSenha" unset
    web::SessionStore paineis_;
};

}  // namespace vbi
