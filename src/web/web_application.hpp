#pragma once
// The HTTP face of the web layer: pages, screen events, closing and opening
// screens, downloads and the static files, with the session cookie, the CSRF
// check, the login and grant checks and the session time-out.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "web/background_work.hpp"
#include "web/context.hpp"
#include "web/request_info.hpp"
#include "web/session_store.hpp"
#include "web/static_files.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace vbi::web {

class WebApplication {
public:
    static constexpr const char* kCookieName = "VBISESSAO";
    // Names the process that holds the browser's session, for a balancer in
    // front of several processes (see docs/nginx-cluster.conf).
    static constexpr const char* kRouteCookieName = "VBIROTA";
    static constexpr const char* kCsrfHeader = "X-CSRF-Token";
    // Sent by the runtime with "1" on a request of a page the user cannot see
    // (a dashboard's timer in a background tab): it does not count as the user's
    // activity, so such a tab does not keep its session alive.
    static constexpr const char* kHiddenHeader = "X-VBI-Oculta";
    // The longest a long poll for background work waits before it is answered
    // (the browser asks again at once while work is pending).
    static constexpr std::chrono::seconds kLongPoll{25};
    static constexpr int kWaitingPerSession = 4;

    struct Settings {
        SessionLimits sessions;
        std::filesystem::path filesFolder;
        TrustedProxies trustedProxies;
        // The CSP frame-ancestors list: who may show our pages in a frame.
        std::string frameAncestors = "'self'";
        // This process's name in the routing cookie; empty: no routing cookie.
        std::string routeName;
        // How many requests of one session may wait for its lock at once
        // ("RequisicoesEsperandoSessao"); more are answered 429 at once.
        int waitingPerSession = kWaitingPerSession;
    };

    WebApplication(Services services, Settings settings);
    ~WebApplication();

    // Adds the routes and the static files to the server and starts the time-out sweep.
    void install(httplib::Server& http);
    // Ends every live session (server shutdown).
    void shutdown();
    SessionStore& sessions() { return store_; }
    // Ends the live session with that SessaoID, if there is one: it leaves the
    // live list at once (its next request finds a fresh login form) and its
    // screens are freed on the sweep thread, so that a session may end another
    // from inside its own request. True when one was found.
    bool terminate(const std::string& sessaoId);

private:
    using Handler = std::function<void(Context&)>;

    void page(const httplib::Request& req, httplib::Response& res);
    void screenEvent(const httplib::Request& req, httplib::Response& res);
    void upload(const httplib::Request& req, httplib::Response& res);
    // Runs an event of a screen of the session, once the screen's grant is checked.
    void deliver(Context& ctx, const std::string& screenId, const Event& event);
    void closeScreen(const httplib::Request& req, httplib::Response& res);
    void openScreen(const httplib::Request& req, httplib::Response& res);
    void download(const httplib::Request& req, httplib::Response& res);
    void pageClosing(const httplib::Request& req, httplib::Response& res);
    void sessionAlive(const httplib::Request& req, httplib::Response& res);
    void waitBackground(const httplib::Request& req, httplib::Response& res);
    ClientInfo clientOf(const httplib::Request& req) const;
    bool secure(const httplib::Request& req) const { return overTls(req, settings_.trustedProxies); }
    // An event of a page whose session is gone, when a fresh page would take
    // it the same way (a login form left open past its session's short life):
    // a new session runs it and the browser then loads that session's page.
    // False, with nothing answered, when the fresh page would not take it.
    bool reopen(const httplib::Request& req, httplib::Response& res, const Event& event);
    // After a request: ends the session or signs it in as the context asked,
    // with the cookie that goes with it.
    void settle(const httplib::Request& req, httplib::Response& res, Context& ctx, bool created);

    // Runs a state-changing request of a live session under its lock and
    // answers the browser's command list as JSON.
    void command(const httplib::Request& req, httplib::Response& res, const Handler& work);
    std::shared_ptr<Session> sessionOf(const httplib::Request& req);
    // The live session a POST names with its CSRF token; otherwise none, and
    // the answer (401 back to the login form, or 403) is already written.
    std::shared_ptr<Session> postingSession(const httplib::Request& req, httplib::Response& res);
    void checkAccess(Context& ctx, const Screen& screen);
    // Frees what a session holds once it left the live list; its lock is held.
    void finish(Session& session, EndReason reason);
    void sweepExpired();

    Services services_;
    Settings settings_;
    SessionStore store_;
    StaticFiles files_;
    std::string assetVersion_;

    std::mutex sweepMutex_;
    std::condition_variable sweepWake_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<Session>> terminated_;  // ended by terminate, not yet finished
    std::thread sweeper_;
    // Last, so that it stops first: its threads reach the sessions and services.
    TrabalhosSegundoPlano segundoPlano_;
};

}  // namespace vbi::web
