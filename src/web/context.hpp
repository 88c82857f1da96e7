#pragma once
// What a screen's code reaches during one request: its session and values,
// the database, the settings, the browser's command list, and the operations
// that place, refresh and close screens.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "database/database.hpp"
#include "base/config.hpp"
#include "web/commands.hpp"
#include "web/login_throttle.hpp"
#include "web/session.hpp"
#include "web/session_registry.hpp"

namespace vbi::web {

class Application;
class Context;
class TrabalhosSegundoPlano;

// Background work (see background_work.hpp): a work runs off the session's
// lock and answers the completion that runs under it.
using Conclusao = std::function<void(Context&)>;
using Trabalho = std::function<Conclusao()>;

struct Services {
    db::Database& database;
    const ServerConfig& config;
    Application& application;
    TrabalhosSegundoPlano* segundoPlano = nullptr;  // none: background work runs in the request
};

class Context {
public:
    Context(Session& session, Services services, Commands& commands)
        : session_(session), services_(services), commands_(commands) {}

    Session& session() { return session_; }
    SessionValues& valores() { return session_.values; }
    db::Database& db() { return services_.database; }
    const ServerConfig& config() const { return services_.config; }
    Application& application() { return services_.application; }
    Commands& browser() { return commands_; }

    // Creates "T" + form (ClassNotFound when none) in a new closable tab.
    Screen& openTab(const std::string& form, const std::string& caption, std::optional<long long> grantOption);
    // Creates a window opened by `opener` (it inherits the opener's grant).
    Screen& openWindow(std::unique_ptr<Screen> screen, const std::string& className, const Screen& opener,
                       const std::string& title, WindowSize size);
    Screen& openWindow(const std::string& form, const Screen& opener, const std::string& title, WindowSize size);
    // A screen that lives inside `owner`'s HTML (the home page in the main
    // window's first tab, a phone's dashboard in its home) and is freed with it.
    // It carries the owner's grant unless it is given the option of its own.
    Screen& embed(std::unique_ptr<Screen> screen, const std::string& className, const Screen& owner,
                  std::optional<long long> grantOption = std::nullopt) {
        return place(std::move(screen), className, Placement::Tab, "", &owner, grantOption);
    }
    // The screen that fills the page (login form, main window).
    Screen& setPage(std::unique_ptr<Screen> screen, const std::string& className);
    void activate(const Screen& tab) { commands_.activateTab(tab.id()); }
    // Sends the screen's HTML again.
    void refresh(Screen& screen) {
        commands_.replace(screen.id(), html(screen));
        screen.shown(*this);
    }
    // Frees the screen and what it opened, and removes them from the page.
    void close(Screen& screen);
    // Frees every screen of the session.
    void closeAll();
    // The screen's HTML inside its root element.
    std::string html(Screen& screen);

    // Hands the work to the pool of background work; its completion runs later,
    // under the session's lock, while the screen `telaId` is still open, and its
    // commands reach the browser through the long poll. Without a pool (a screen
    // driven directly, as in tests of one layer) both run here, one after the other.
    // A work with a replacement key replaces the one of the same screen and key
    // still waiting its turn (a preview: only the latest counts). UserError,
    // asking the user to wait, when the session has too many works waiting.
    void emSegundoPlano(const std::string& telaId, Trabalho trabalho, const std::string& substitui = {});
    // The same UserError before a gesture prepares anything for its work (a
    // file, a mask), so that a refused gesture leaves nothing behind.
    void exigeVagaSegundoPlano();
    // How many works of one session run at once (1 without a pool).
    int trabalhosSimultaneos() const;

    // Makes the browser download the file under the given name. The file is a
    // temp file the session now owns: it is removed after the download, or
    // with the session.
    void offerDownload(const std::filesystem::path& file, const std::string& fileName, const std::string& contentType);
    // A temp file being written off the request: the session owns it from now
    // on, so it goes with the session even if it is never offered.
    void reserveDownload(const std::filesystem::path& file);
    // A reserved file that will not be offered (its writing failed, or it had
    // nothing to hold): removed now, with its reservation.
    void dropDownload(const std::filesystem::path& file);

    // Ends the web session once this request is answered; the browser then
    // comes back to a fresh login form.
    void endSession(EndReason reason) { endRequested_ = reason; }
    std::optional<EndReason> endRequested() const { return endRequested_; }
    // A new cookie token, sent with this response (at login).
    void renewSessionToken() { renewToken_ = true; }
    bool renewTokenRequested() const { return renewToken_; }

private:
    Screen& place(std::unique_ptr<Screen> screen, const std::string& className, Placement placement,
                  const std::string& caption, const Screen* opener, std::optional<long long> grantOption);

    Session& session_;
    Services services_;
    Commands& commands_;
    bool renewToken_ = false;
    std::optional<EndReason> endRequested_;
};

// What the web layer asks of the system; the session module answers.
class Application {
public:
    virtual ~Application() = default;
    // A new web session (before its first page).
    virtual void sessionCreated(Context& ctx) = 0;
    // Places (ctx.setPage) the screen that fills a freshly loaded page: the
    // main window when the session is logged in, otherwise the automatic login
    // from the start URL's parameters and then the login form; or ends the session.
    virtual void startPage(Context& ctx, const std::map<std::string, std::string>& urlParams) = 0;
    // True when the logged-in user holds the grant of that menu option.
    virtual bool holdsGrant(Context& ctx, long long option) = 0;
    // Opens the screen `form` asked for by URL, as a click on the user's
    // granted option for it would; AccessDenied when the user holds none.
    virtual void openByName(Context& ctx, const std::string& form) = 0;
    // After the session left the live list (logout, time-out, ...).
    virtual void sessionEnded(Session& session, EndReason reason) = 0;
    // After a login was found valid and UsuarioLogado is set (concluiLogin):
    // the built-in menu, the administrator's grants and the session registry.
    // An error ends the attempt (UsuarioLogado is cleared) and is thrown.
    virtual void concluiLogin(Context& ctx) = 0;
    // The installed session registry; UserError when there is none.
    virtual SessionRegistry& registry() = 0;
    // Slows failed logins of every way in: the login form, the start URL and
    // the routes outside the web layer ("/validalogin", "/painel").
    virtual LoginThrottle& freio() = 0;
};

}  // namespace vbi::web
