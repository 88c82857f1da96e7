#pragma once
// The HTTP face of the web layer: pages, screen events, closing and opening
// screens, downloads and the static files, with the session cookie, the CSRF
// check, the login and grant checks and the session time-out.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "web/context.hpp"
#include "web/session_store.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vbi::web {

class WebApplication {
public:
    static constexpr const char* kCookieName = "VBISESSAO";
    static constexpr const char* kCsrfHeader = "X-CSRF-Token";

    struct Settings {
        std::chrono::milliseconds sessionTimeout{2000000};
        std::filesystem::path filesFolder;
    };

    WebApplication(Services services, Settings settings);
    ~WebApplication();

    // Adds the routes and the static files to the server and starts the time-out sweep.
    void install(httplib::Server& http);
    // Ends every live session (server shutdown).
    void shutdown();
    SessionStore& sessions() { return store_; }

private:
    using Handler = std::function<void(Context&)>;

    void page(const httplib::Request& req, httplib::Response& res);
    void screenEvent(const httplib::Request& req, httplib::Response& res);
    void closeScreen(const httplib::Request& req, httplib::Response& res);
    void openScreen(const httplib::Request& req, httplib::Response& res);
    void download(const httplib::Request& req, httplib::Response& res);
    void pageClosing(const httplib::Request& req, httplib::Response& res);

    // Runs a state-changing request of a live session under its lock and
    // answers the browser's command list as JSON.
    void command(const httplib::Request& req, httplib::Response& res, const Handler& work);
    std::shared_ptr<Session> sessionOf(const httplib::Request& req);
    void checkAccess(Context& ctx, const Screen& screen);
    // Frees what a session holds once it left the live list; its lock is held.
    void finish(Session& session, EndReason reason);
    void sweepExpired();

    Services services_;
    Settings settings_;
    SessionStore store_;
    std::string assetVersion_;

    std::mutex sweepMutex_;
    std::condition_variable sweepWake_;
    bool stopping_ = false;
    std::thread sweeper_;
};

}  // namespace vbi::web
