#pragma once
// The one server module of the process: settings, the database pool and
// the standbys that take analysts' reads, the
// schema update at start-up, the HTTP server, its health and metrics, the
// sweep of registry rows left open by processes that died, and the closing of
// this process's registry rows at shutdown.
#include <filesystem>
#include <memory>

#include "common/periodic_task.hpp"
#include "database/database.hpp"
#include "base/config.hpp"

namespace httplib { class Server; }
namespace vbi::db { class Standbys; }
namespace vbi::notifications { class TimerNotificacao; }

namespace vbi {

class WebFront;
class Saude;

struct StartOptions {
    std::filesystem::path configFile;   // CONFIG.INI in use
    std::filesystem::path filesFolder;  // static browser files
};

class ServerModule {
public:
    explicit ServerModule(StartOptions options);
    ~ServerModule();

    // Configures, updates the schema, serves until SIGINT/SIGTERM, then closes
    // the session registry. Returns the process exit status.
    int run();

    const ServerConfig& config() const { return config_; }
    db::Database& database() { return *database_; }
    httplib::Server& http() { return *http_; }

private:
    void configure();
    void updateSchema();
    void configureHttp();
    void closeOpenSessions();
    void closeOrphanSessions();
    // /ready, the metrics endpoint and listening for sessions other processes end.
    void joinCluster();

    StartOptions options_;
    ServerConfig config_;
    std::unique_ptr<db::Database> database_;
    std::unique_ptr<db::Standbys> standbys_;          // none when CONFIG.INI names no standby
    std::unique_ptr<TarefaPeriodica> standbyChecks_;  // their health, off the users' requests
    std::unique_ptr<httplib::Server> http_;
    std::unique_ptr<notifications::TimerNotificacao> notificationTimer_;
    std::unique_ptr<WebFront> web_;
    std::unique_ptr<Saude> saude_;  // after web_: it reads its sessions
    bool schemaFailed_ = false;
    std::unique_ptr<TarefaPeriodica> orphanSweep_;
    int listenSocket_ = -1;  // the HTTP server's own socket, seen as it is created
};

}  // namespace vbi
