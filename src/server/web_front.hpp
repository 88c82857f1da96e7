#pragma once
// The web application of the server: the session module and the web layer
// installed on the HTTP server, alive as long as this object.
#include <memory>

#include "database/database.hpp"
#include "server/config.hpp"
#include "server/main_module.hpp"
#include "web/web_application.hpp"

namespace httplib { class Server; }

namespace vbi {

class WebFront {
public:
    WebFront(httplib::Server& http, db::Database& database, const ServerConfig& config);
    ~WebFront();  // ends every live session

    MainModule& sessionModule() { return sessionModule_; }
    web::WebApplication& application() { return *application_; }

private:
    MainModule sessionModule_;
    std::unique_ptr<web::WebApplication> application_;
};

// The session time-out in milliseconds: "TempoSessao" in CONFIG.INI, 2000000 by default.
std::chrono::milliseconds tempoSessao(const ServerConfig& config);

}  // namespace vbi
