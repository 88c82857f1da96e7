#pragma once
// What the server answers over HTTP, alive as long as this object: the phone
// commands (examined first), the control panel, and the web application with
// its session module and the session registry.
#include <memory>

#include "database/database.hpp"
#include "server/comandos_celular.hpp"
#include "base/config.hpp"
#include "server/controle_sessao.hpp"
#include "server/main_module.hpp"
#include "server/painel.hpp"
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
    MainModule sessionModule_;
    std::unique_ptr<web::WebApplication> application_;
    ControleSessao registry_;
    ComandosCelular comandos_;
    PainelControle painel_;
};

// The session time-out in milliseconds: "TempoSessao" in CONFIG.INI, 2000000 by default.
std::chrono::milliseconds tempoSessao(const ServerConfig& config);
// The addresses of trusted reverse proxies: "ProxyConfiavel" in CONFIG.INI,
// separated by commas; none by default.
std::vector<std::string> proxiesConfiaveis(const ServerConfig& config);

}  // namespace vbi
