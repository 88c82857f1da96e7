#pragma once
// The server's control panel (/painel): its own login, with the user name and
// password of CONFIG.INI ("PainelUsuario", "PainelSenha"), compared without
// regard to letter case; the third failed attempt ends the panel session with
// "Login Failed". Once in, the server monitor: the live web sessions and the
// tab "Session Control" with every row of SESSION_CONTROL.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "database/database.hpp"
#include "base/config.hpp"
#include "web/session_store.hpp"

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

    PainelControle(db::Database& db, const ServerConfig& config, web::SessionStore& sessions);
    void install(httplib::Server& http);

    // True when the user name and password are the panel's, in any letter case.
    bool loginAceito(const std::string& usuario, const std::string& senha) const;

private:
    struct SessaoPainel {
        std::string csrf;
        int falhas = 0;
        bool logado = false;
        std::chrono::steady_clock::time_point ultimoUso;
    };

    void pagina(const httplib::Request& req, httplib::Response& res);
    void login(const httplib::Request& req, httplib::Response& res);
    std::string monitor();
    std::string formulario(const SessaoPainel& sessao, const std::string& erro);
    // The panel session of the request's cookie, or a new one (its cookie set
    // on the response); the lock of the panel sessions is held by the caller.
    std::pair<std::string, SessaoPainel*> sessaoDe(const httplib::Request& req, httplib::Response& res);
    void descartaAntigas();

    db::Database& db_;
    web::SessionStore& sessions_;
    std::string usuario_;
    std::string senha_;
    std::mutex mutex_;
    std::map<std::string, SessaoPainel> sessoes_;  // by cookie token
};

}  // namespace vbi
