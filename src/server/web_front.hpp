#pragma once
// What the server answers over HTTP, alive as long as this object: the phone
// commands (examined first), the control panel, and the web application with
// its session module and the session registry; and the cap on request bodies
// in front of them all.
#include <memory>

#include "database/database.hpp"
#include "server/comandos_celular.hpp"
#include "base/config.hpp"
#include "common/positive_setting.hpp"
#include "server/controle_sessao.hpp"
#include "server/main_module.hpp"
#include "server/painel.hpp"
#include "web/request_limits.hpp"
#include "web/web_application.hpp"

namespace httplib { class Server; }

namespace vbi {

class WebFront {
public:
    WebFront(httplib::Server& http, db::Database& database, const ServerConfig& config);
    ~WebFront();  // ends every live session

    MainModule& sessionModule() { return sessionModule_; }
    web::WebApplication& application() { return *application_; }
    ControleSessao& registry() { return registry_; }

private:
    web::RequestLimits limits_;
    MainModule sessionModule_;
    std::unique_ptr<web::WebApplication> application_;
    ControleSessao registry_;
    ComandosCelular comandos_;
    PainelControle painel_;
};

// The web sessions' time-outs and the number of sessions not logged in:
// "TempoSessao" (ms, default 2000000), "TempoSessaoAnonima" (ms, default
// 300000) and "MaximoSessoesAnonimas" (default 2000).
web::SessionLimits limitesSessao(const ServerConfig& config);
// The addresses of trusted reverse proxies: "ProxyConfiavel" in CONFIG.INI,
// separated by commas; none by default.
std::vector<std::string> proxiesConfiaveis(const ServerConfig& config);
// This process's name among those behind a balancer: "NomeProcesso", letters,
// digits, "-", "_" and "." only (it travels in the routing cookie); empty when
// unset or refused.
std::string nomeProcesso(const ServerConfig& config);
// How operators see this process: its NomeProcesso, or the machine's name and the port.
std::string identificacaoProcesso(const ServerConfig& config);
// The pages' CSP frame-ancestors list: "OrigensIncorporacao", default 'self'.
// A list with a character that would end the directive is refused for the default.
std::string origensIncorporacao(const ServerConfig& config);

}  // namespace vbi
