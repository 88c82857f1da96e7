#include "web/web_application.hpp"

#include <algorithm>
#include <csignal>
#include <httplib.h>
#include <spdlog/spdlog.h>

#include "common/positive_setting.hpp"
#include "common/secret_compare.hpp"
#include "database/error.hpp"
#include "web/browser_libraries.hpp"
#include "web/download_stream.hpp"
#include "web/errors.hpp"
#include "web/event_body.hpp"
#include "web/signed_token.hpp"
#include "web/platform.hpp"
#include "web/templates.hpp"
#include "web/upload.hpp"
#include "web/uploaded_images.hpp"
#include "web/user_message.hpp"

namespace vbi::web {
namespace {

// A page that says it is going away has this long to come back (a reload)
// before its session counts as closed by the browser.
constexpr long long kCloseGraceMs = 10000;
constexpr const char* kJson = "application/json; charset=UTF-8";
constexpr const char* kHtml = "text/html; charset=UTF-8";
// Every page names the static files with the server's start time in their
// addresses, so a browser may keep them for a year.
constexpr const char* kStaticCache = "public, max-age=31536000, immutable";
constexpr const char* kIconCache = "public, max-age=86400";
constexpr const char* kBadToken = "Requisição recusada: a página expirou. Recarregue a página e tente novamente.";
constexpr const char* kBusy = "Muitas requisições desta sessão ao mesmo tempo. Aguarde um instante e tente novamente.";

const SessionCookie kSessionCookie{WebApplication::kCookieName, "/", "Lax"};
const SessionCookie kRouteCookie{WebApplication::kRouteCookieName, "/", "Lax"};

Screen* pageScreenOf(const Session& session) {
    Screen* found = nullptr;
    for (Screen* s : session.screens())
        if (s->placement() == Placement::Page) found = s;
    return found;
}

int positiveInt(const ServerConfig& config, const std::string& key, int fallback) {
    return static_cast<int>(std::min<long long>(configuracaoPositiva(config, key, fallback), std::numeric_limits<int>::max()));
}

void answerJson(httplib::Response& res, int status, const Commands& commands) {
    res.status = status;
    res.set_content(commands.toJson(), kJson);
    res.set_header("Cache-Control", "no-store");
}

// Too many requests of the session already wait for its lock: the runtime
// asks again after a second, quietly, and shows this only after a few tries.
void answerBusy(httplib::Response& res) {
    Commands commands;
    commands.alert(AlertKind::Error, kBusy);
    answerJson(res, 429, commands);
    res.set_header("Retry-After", "1");
}

}  // namespace

WebApplication::WebApplication(Services services, Settings settings)
    : services_(services),
      settings_(std::move(settings)),
      store_(settings_.sessions, std::min(settings_.sessions.timeout / 4, std::chrono::milliseconds(kCloseGraceMs))),
      files_(settings_.filesFolder),
      assetVersion_(std::to_string(std::chrono::system_clock::now().time_since_epoch().count() / 1000000)),
      // Background threads: half the connection pool, and two analysts'
      // connections fewer than their pool holds, so that the requests of the
      // users (a filter list, a test run) always find connections of both
      // pools while dashboards load.
      segundoPlano_(services, positiveInt(services.config, "ConsultasSimultaneasSessao", TrabalhosSegundoPlano::kPorSessaoPadrao),
                    positiveInt(services.config, "TrabalhosFilaSessao", TrabalhosSegundoPlano::kFilaPorSessaoPadrao),
                    positiveInt(services.config, "ThreadsSegundoPlano",
                                std::max(2, std::min(services.config.poolSize / 2, services.config.analysts.size - 2)))) {
    services_.segundoPlano = &segundoPlano_;
}

WebApplication::~WebApplication() {
    {
        std::lock_guard lock(sweepMutex_);
        stopping_ = true;
    }
    sweepWake_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
}

void WebApplication::install(httplib::Server& http) {
    http.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", "same-origin"},
                              {"Content-Security-Policy", "frame-ancestors " + settings_.frameAncestors}});
    // The installation's pictures first, then the uploads of the data folder:
    // an upload never stands in for a picture the installation ships.
    http.Get(R"(/files/images/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string nome = req.matches[1];
        std::error_code erro;
        const bool instalada = std::filesystem::is_regular_file(settings_.filesFolder / "images" / nome, erro);
        if (instalada || !serveImagemEnviada(pastaImagensEnviadas(services_.config), nome, res))
            files_.serve(req, res, "images/" + nome, "no-cache");
    });
    http.Get(R"(/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        files_.serve(req, res, req.matches[1], kStaticCache);
    });
    http.Get("/", [this](const httplib::Request& req, httplib::Response& res) { page(req, res); });
    http.Post(R"(/s/([A-Za-z0-9_]+)/([A-Za-z0-9_]+))",
              [this](const httplib::Request& req, httplib::Response& res) { screenEvent(req, res); });
    http.Post(kUploadPath, [this](const httplib::Request& req, httplib::Response& res) { upload(req, res); });
    http.Post(R"(/close/([A-Za-z0-9_]+))", [this](const httplib::Request& req, httplib::Response& res) { closeScreen(req, res); });
    http.Post("/open", [this](const httplib::Request& req, httplib::Response& res) { openScreen(req, res); });
    http.Get(R"(/download/([0-9a-f]+))", [this](const httplib::Request& req, httplib::Response& res) { download(req, res); });
    http.Post("/bye", [this](const httplib::Request& req, httplib::Response& res) { pageClosing(req, res); });
    http.Post("/wait", [this](const httplib::Request& req, httplib::Response& res) { waitBackground(req, res); });
    http.Get("/alive", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    http.Get("/live", [this](const httplib::Request& req, httplib::Response& res) { sessionAlive(req, res); });
    http.Get("/favicon.ico", [this](const httplib::Request& req, httplib::Response& res) {
        files_.serve(req, res, "Images/favicon.ico", kIconCache);
    });

    const auto shortest = std::min(settings_.sessions.timeout, settings_.sessions.anonymousTimeout);
    const auto period = std::clamp(shortest / 8, std::chrono::milliseconds(200), std::chrono::milliseconds(5000));
    sweeper_ = std::thread([this, period] {
        // Process signals (SIGTERM, SIGINT) belong to the server's own waiting thread.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        std::unique_lock lock(sweepMutex_);
        while (!stopping_) {
            sweepWake_.wait_for(lock, period, [this] { return stopping_ || !terminated_.empty(); });
            std::vector<std::shared_ptr<Session>> terminated;
            std::swap(terminated, terminated_);
            lock.unlock();
            for (const std::shared_ptr<Session>& session : terminated) {
                std::lock_guard sessionLock(session->mutex());
                finish(*session, EndReason::Terminated);
            }
            sweepExpired();
            lock.lock();
        }
    });
}

ClientInfo WebApplication::clientOf(const httplib::Request& req) const {
    return ClientInfo{clientAddress(req, settings_.trustedProxies), req.get_header_value("User-Agent")};
}

std::shared_ptr<Session> WebApplication::sessionOf(const httplib::Request& req) {
    const std::string token = kSessionCookie.read(req);
    return token.empty() ? nullptr : store_.find(token);
}

void WebApplication::settle(const httplib::Request& req, httplib::Response& res, Context& ctx, bool created) {
    Session& session = ctx.session();
    if (ctx.endRequested()) {
        store_.remove(session);
        finish(session, *ctx.endRequested());
        kSessionCookie.expire(res, secure(req));
        return;
    }
    if (ctx.renewTokenRequested()) store_.signIn(session);
    if (created || ctx.renewTokenRequested()) kSessionCookie.set(res, session.cookieToken(), secure(req));
}

void WebApplication::page(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<Session> session = sessionOf(req);
    std::unique_lock<std::mutex> lock;
    if (session) {
        std::optional<std::unique_lock<std::mutex>> turn = session->takeTurn(settings_.waitingPerSession);
        if (!turn) {
            res.status = 429;
            res.set_header("Retry-After", "1");
            res.set_content(kBusy, "text/plain; charset=UTF-8");
            return;
        }
        lock = std::move(*turn);
    }
    const bool created = !session || session->ended();  // ended while this request waited for its lock
    if (created) {
        if (lock) lock.unlock();
        session = store_.create(clientOf(req));
        lock = std::unique_lock(session->mutex());
    }
    session->touch();
    session->client = clientOf(req);
    session->values.PlataformaCliente = plataformaDoAgente(session->client.userAgent);

    Commands commands;
    std::swap(commands, session->pending);
    Context ctx(*session, services_, commands);
    std::map<std::string, std::string> urlParams;
    for (const auto& [key, value] : req.params) urlParams.emplace(key, value);
    const bool credentialsInAddress = urlParams.count("usuario") || urlParams.count("senha");
    // Credentials in the address log in only on a page load the user started:
    // a link or frame of another site must not log this browser in as someone else.
    // They are blanked, not dropped: the application still sees that this page is sent on to the bare address.
    if (credentialsInAddress && !userNavigation(req)) {
        if (urlParams.count("usuario")) urlParams["usuario"].clear();
        if (urlParams.count("senha")) urlParams["senha"].clear();
    }

    std::string screenHtml;
    try {
        if (created) services_.application.sessionCreated(ctx);
        services_.application.startPage(ctx, urlParams);
    } catch (const std::exception& e) {
        commands.alert(AlertKind::Error, userMessage(e));
    }

    const bool ended = ctx.endRequested().has_value();
    settle(req, res, ctx, created);
    // Every page names this process again: a browser whose process went away
    // and that landed here keeps coming here from now on.
    if (!settings_.routeName.empty() && kRouteCookie.read(req) != settings_.routeName)
        kRouteCookie.set(res, settings_.routeName, secure(req));

    // A password in the address is not kept there: the browser is sent on to
    // the bare address and the commands wait for that page.
    if (!ended && credentialsInAddress) {
        if (session->segundoPlano.pendente()) commands.waitBackground();
        session->pending = std::move(commands);
        res.set_redirect("/", 303);
        return;
    }

    Screen* pageScreen = ended ? nullptr : pageScreenOf(*session);
    if (pageScreen) {
        try {
            screenHtml = ctx.html(*pageScreen);
        } catch (const std::exception& e) {
            commands.alert(AlertKind::Error, userMessage(e));
        }
    }
    // Rendering may start work too (the phone's start-URL dashboard runs its queries as its page is made).
    if (!ended && session->segundoPlano.pendente()) commands.waitBackground();

    TemplateData styles{TemplateData::type::list};
    TemplateData scripts{TemplateData::type::list};
    if (pageScreen)
        for (const std::string& file : libraryFiles(pageScreen->libraries()))
            (file.ends_with(".css") ? styles : scripts).push_back(TemplateData(file + "?v=" + assetVersion_));

    TemplateData data;
    data.set("styles", styles);
    data.set("scripts", scripts);
    data.set("page", std::to_string(session->newPage()));
    data.set("version", assetVersion_);
    data.set("alerts", nlohmann::json(libraryFiles({Library::Alerts})).dump());
    data.set("growls", nlohmann::json(libraryFiles({Library::Growls})).dump());
    data.set("csrf", ended ? std::string() : session->csrfToken());
    data.set("commands", commands.arrayJson());
    data.set("celular", session->values.PlataformaCliente.celular);
    data.set("ended", ended);
    data.set("pageClass", pageScreen ? "vbi-page-" + pageScreen->className() : std::string("vbi-page-encerrada"));
    data.set("screen", screenHtml);
    res.set_content(renderTemplate("web/page", data), kHtml);
    res.set_header("Cache-Control", "no-store");
}

std::shared_ptr<Session> WebApplication::postingSession(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<Session> session = sessionOf(req);
    Commands commands;
    if (!session) {
        // Timed out or ended: the browser starts over at a fresh login form.
        commands.navigate("/");
        answerJson(res, 401, commands);
        return nullptr;
    }
    if (!sameSecret(req.get_header_value(kCsrfHeader), session->csrfToken())) {
        commands.alert(AlertKind::Error, kBadToken);
        answerJson(res, 403, commands);
        return nullptr;
    }
    return session;
}

void WebApplication::command(const httplib::Request& req, httplib::Response& res, const Handler& work) {
    std::shared_ptr<Session> session = postingSession(req, res);
    if (!session) return;
    Commands commands;
    const std::optional<std::unique_lock<std::mutex>> turn = session->takeTurn(settings_.waitingPerSession);
    if (!turn) {
        answerBusy(res);
        return;
    }
    if (session->ended()) {
        commands.navigate("/");
        answerJson(res, 401, commands);
        return;
    }
    if (req.get_header_value(kHiddenHeader) != "1") session->touch();
    Context ctx(*session, services_, commands);
    int status = 200;
    try {
        work(ctx);
    } catch (const AccessDenied& e) {
        status = 403;
        commands.endLoading();
        commands.alert(AlertKind::Error, e.what());
    } catch (const MalformedRequest& e) {
        status = 400;
        commands.endLoading();
        commands.alert(AlertKind::Error, e.what());
    } catch (const std::exception& e) {
        commands.endLoading();
        commands.alert(AlertKind::Error, userMessage(e));
    }
    settle(req, res, ctx, false);
    if (!ctx.endRequested() && session->segundoPlano.pendente()) commands.waitBackground();
    answerJson(res, status, commands);
}

bool WebApplication::reopen(const httplib::Request& req, httplib::Response& res, const Event& event) {
    std::shared_ptr<Session> session = store_.create(clientOf(req));
    std::lock_guard lock(session->mutex());
    session->values.PlataformaCliente = plataformaDoAgente(session->client.userAgent);
    Commands commands;
    Context ctx(*session, services_, commands);
    Screen* page = nullptr;
    try {
        services_.application.sessionCreated(ctx);
        services_.application.startPage(ctx, {});
        page = pageScreenOf(*session);
    } catch (const std::exception& e) {
        spdlog::error("ao reabrir a página de uma sessão encerrada: {}", e.what());
    }
    if (!page || page->access() != Access::Public || !page->handles(event.name) || ctx.endRequested()) {
        store_.remove(*session);
        finish(*session, EndReason::Terminated);
        return false;
    }
    session->touch();
    try {
        page->handle(ctx, event);
    } catch (const std::exception& e) {
        commands.endLoading();
        commands.alert(AlertKind::Error, userMessage(e));
    }
    settle(req, res, ctx, true);
    // The old page's screens and token belonged to the session that is gone.
    if (!commands.navigates()) commands.navigate("/");
    answerJson(res, 200, commands);
    return true;
}

void WebApplication::checkAccess(Context& ctx, const Screen& screen) {
    switch (screen.access()) {
        case Access::Public:
            return;
        case Access::LoggedIn:
            if (!ctx.valores().logado()) throw AccessDenied("faça login para usar esta tela");
            return;
        case Access::Granted:
            if (!ctx.valores().logado()) throw AccessDenied("faça login para usar esta tela");
            if (!screen.grantOption() || !services_.application.holdsGrant(ctx, *screen.grantOption()))
                throw AccessDenied("a tela " + screen.className() + " não está liberada para este usuário");
            return;
    }
}

// The body is read only once the request proved where it comes from: its
// session and token, or the token of a page of this process whose session is gone.
void WebApplication::screenEvent(const httplib::Request& req, httplib::Response& res) {
    const std::string screenId = req.matches[1];
    Event event;
    event.name = req.matches[2];
    const std::string token = req.get_header_value(kCsrfHeader);
    if (!sessionOf(req) && isSignedToken(token) && !store_.revoked(token)) {
        if (!readEventBody(req.body, event)) {
            Commands commands;
            commands.alert(AlertKind::Error, MalformedRequest().what());
            answerJson(res, 400, commands);
            return;
        }
        if (reopen(req, res, event)) return;
    }
    command(req, res, [&](Context& ctx) {
        if (!readEventBody(req.body, event)) throw MalformedRequest();
        deliver(ctx, screenId, event);
    });
}

void WebApplication::deliver(Context& ctx, const std::string& screenId, const Event& event) {
    Screen* screen = ctx.session().find(screenId);
    if (!screen) throw UserError("Esta tela já foi fechada.");
    checkAccess(ctx, *screen);
    screen->handle(ctx, event);
}

// A file picked in the browser, for an event that takes one (Screen::onUpload).
void WebApplication::upload(const httplib::Request& req, httplib::Response& res) {
    const std::string screenId = req.matches[1];
    Event event;
    event.name = req.matches[2];
    size_t files = 0;
    for (const auto& [part, value] : req.files) {
        if (part == kUploadFilePart && !value.filename.empty()) {
            event.file = UploadedFile{value.filename, value.content};
            ++files;
        } else if (value.filename.empty()) {
            event.params[part] = value.content;
        }
    }
    command(req, res, [&](Context& ctx) {
        if (!req.is_multipart_form_data() || files != 1) throw UserError("Envie um arquivo por vez.");
        deliver(ctx, screenId, event);
    });
}

void WebApplication::closeScreen(const httplib::Request& req, httplib::Response& res) {
    const std::string screenId = req.matches[1];
    command(req, res, [&](Context& ctx) {
        Screen* screen = ctx.session().find(screenId);
        if (screen && screen->placement() != Placement::Page) ctx.close(*screen);
    });
}

void WebApplication::openScreen(const httplib::Request& req, httplib::Response& res) {
    command(req, res, [&](Context& ctx) {
        const std::optional<nlohmann::json> body = parseBounded(req.body, 1);
        if (!body || !body->is_object() || !body->contains("form") || !body->at("form").is_string()) throw MalformedRequest();
        if (!ctx.valores().logado()) throw AccessDenied("faça login para usar esta tela");
        services_.application.openByName(ctx, textMember(*body, "form"));
    });
}

void WebApplication::download(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<Session> session = sessionOf(req);
    if (!session) {
        res.status = 404;
        return;
    }
    Session::Download offered;
    {
        const std::optional<std::unique_lock<std::mutex>> turn = session->takeTurn(settings_.waitingPerSession);
        if (!turn) {
            answerBusy(res);
            return;
        }
        const auto it = session->downloads.find(req.matches[1]);
        if (it == session->downloads.end()) {
            res.status = 404;
            return;
        }
        offered = it->second;
        session->downloads.erase(it);
    }
    if (!streamDownload(offered.file, offered.fileName, offered.contentType, res)) res.status = 404;
}

// Sent by the page as it goes away (navigator.sendBeacon, which cannot set
// headers: the CSRF token travels in the body). Only the page that holds the
// session's screens can close it; a reload comes back within the grace time.
void WebApplication::pageClosing(const httplib::Request& req, httplib::Response& res) {
    res.status = 204;
    std::shared_ptr<Session> session = sessionOf(req);
    if (!session) return;
    const std::optional<nlohmann::json> body = parseBounded(req.body, 1);
    if (!body || !body->is_object()) {
        res.status = 400;
        return;
    }
    if (!sameSecret(textMember(*body, "csrf"), session->csrfToken())) {
        res.status = 403;
        return;
    }
    const std::optional<std::unique_lock<std::mutex>> turn = session->takeTurn(settings_.waitingPerSession);
    if (!turn) {
        answerBusy(res);
        return;
    }
    if (textMember(*body, "page") == std::to_string(session->page())) session->closing();
}

// Polled by a logged-in page, without counting as a request of the session
// (so that an idle session still times out): 401 once the session is gone.
void WebApplication::sessionAlive(const httplib::Request& req, httplib::Response& res) {
    res.status = sessionOf(req) ? 204 : 401;
    res.set_header("Cache-Control", "no-store");
}

// The long poll of a page whose session has background work: answered as soon
// as completions have commands, or when nothing is pending. It waits without
// the session's lock and does not count as the user's activity.
void WebApplication::waitBackground(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<Session> session = postingSession(req, res);
    if (!session) return;
    Commands commands;
    SaidaSegundoPlano::Entrega entrega = session->segundoPlano.aguarda(std::chrono::steady_clock::now() + kLongPoll);
    if (session->ended()) {
        commands.navigate("/");
        answerJson(res, 401, commands);
        return;
    }
    res.status = 200;
    res.set_content("{\"commands\":" + entrega.comandos.arrayJson() + ",\"pendente\":" + (entrega.pendente ? "true" : "false") + "}", kJson);
    res.set_header("Cache-Control", "no-store");
}

bool WebApplication::terminate(const std::string& sessaoId) {
    std::shared_ptr<Session> session = store_.takeBySessaoId(sessaoId);
    if (!session) return false;
    {
        std::lock_guard lock(sweepMutex_);
        terminated_.push_back(std::move(session));
    }
    sweepWake_.notify_all();
    return true;
}

void WebApplication::finish(Session& session, EndReason reason) {
    segundoPlano_.abandona(session);
    session.segundoPlano.encerra();
    Commands discarded;
    Context ctx(session, services_, discarded);
    try {
        ctx.closeAll();
    } catch (const std::exception& e) {
        spdlog::error("ao fechar as telas da sessão {}: {}", session.values.SessaoID, e.what());
    }
    try {
        services_.application.sessionEnded(session, reason);
    } catch (const std::exception& e) {
        spdlog::error("ao encerrar a sessão {}: {}", session.values.SessaoID, e.what());
    }
}

void WebApplication::sweepExpired() {
    for (const auto& [session, reason] : store_.takeExpired()) {
        std::lock_guard lock(session->mutex());
        finish(*session, reason);
    }
}

void WebApplication::shutdown() {
    std::vector<std::shared_ptr<Session>> terminated;
    {
        std::lock_guard lock(sweepMutex_);
        std::swap(terminated, terminated_);
    }
    for (const std::shared_ptr<Session>& session : terminated) {
        std::lock_guard lock(session->mutex());
        finish(*session, EndReason::Terminated);
    }
    for (const std::shared_ptr<Session>& session : store_.takeAll()) {
        std::lock_guard lock(session->mutex());
        finish(*session, EndReason::Shutdown);
    }
    // Work still running ends with its statement; its completion finds its session ended.
    segundoPlano_.encerra();
}

}  // namespace vbi::web
