#pragma once
// A screen: one class, one template. The layer creates it by class name
// ("T" + the menu option's FORM), places it in the page, a tab or a window,
// renders it, routes the browser's events to its handlers and frees it when
// its tab or window closes or the session ends.
//
//   class TfmCadAgrupador : public web::Screen {
//   public:
//       TfmCadAgrupador() { on("btnNovoClick", &TfmCadAgrupador::btnNovoClick); }
//       std::string render(web::Context& ctx) override {
//           return web::renderTemplate("designers/cad_agrupador", data);
//       }
//   private:
//       void btnNovoClick(web::Context& ctx, const web::Event& e);
//   };
//   VBI_REGISTER_SCREEN(TfmCadAgrupador);
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "web/browser_libraries.hpp"

namespace vbi::web {

class Context;

// A file the user picked, as the upload route received it.
struct UploadedFile {
    std::string name;  // as the browser gave it: any text, never a path to trust
    std::string bytes;
};

// An event sent by the browser: the values of the screen's named fields and
// the event's own parameters (w, h, x, y, category, base64Data, ...), and for
// an event that takes a file (`onUpload`) that file.
struct Event {
    std::string name;
    nlohmann::json fields = nlohmann::json::object();
    nlohmann::json params = nlohmann::json::object();
    std::optional<UploadedFile> file;

    // Text of a field or parameter; empty when absent. Numbers come as text.
    std::string field(const std::string& key) const { return text(fields, key); }
    std::string param(const std::string& key) const { return text(params, key); }

private:
    static std::string text(const nlohmann::json& object, const std::string& key);
};

// Who may see a screen.
enum class Access {
    Public,    // before login (the login form)
    LoggedIn,  // any logged-in user (main window, home page)
    Granted,   // a MENU_ITENS grant for the option that opened it, or for its opener's
};

enum class Placement { Page, Tab, Window };

class Screen {
public:
    virtual ~Screen() = default;

    virtual Access access() const { return Access::Granted; }
    // The browser libraries the screen's HTML and script use, beyond the runtime.
    virtual std::vector<Library> libraries() const { return {}; }
    // Once, after the screen has its place and before it is first rendered.
    virtual void create(Context&) {}
    // The screen's HTML; the layer wraps it in the screen's root element.
    virtual std::string render(Context& ctx) = 0;
    // After its HTML went to the browser (opened in a tab or window, or sent
    // again): the parts its script drives (widgets) are started here.
    virtual void shown(Context&) {}
    // Before the screen is freed (tab or window closed, session ended).
    virtual void closing(Context&) {}
    // After a window this screen opened was closed, while this screen stays.
    virtual void windowClosed(Context&) {}

    // Runs the handler registered for the event; unknown events are refused,
    // and so is an event whose file is missing or was not asked for: a file
    // comes only to handlers registered with `onUpload`.
    void handle(Context& ctx, const Event& event);
    bool handles(const std::string& event) const { return handlers_.count(event) > 0; }

    const std::string& id() const { return id_; }
    const std::string& className() const { return className_; }
    const std::string& caption() const { return caption_; }
    Placement placement() const { return placement_; }
    const std::string& openerId() const { return openerId_; }
    // The menu option whose grant lets the user use this screen.
    std::optional<long long> grantOption() const { return grantOption_; }

protected:
    template <class S>
    void on(const std::string& event, void (S::*handler)(Context&, const Event&)) {
        handlers_[event] = {[this, handler](Context& ctx, const Event& e) { (static_cast<S*>(this)->*handler)(ctx, e); }, false};
    }
    // A handler of a file sent through the upload route: its event always has `file`.
    template <class S>
    void onUpload(const std::string& event, void (S::*handler)(Context&, const Event&)) {
        on(event, handler);
        handlers_[event].takesFile = true;
    }

private:
    friend class Session;
    struct Handler {
        std::function<void(Context&, const Event&)> run;
        bool takesFile = false;
    };
    std::map<std::string, Handler> handlers_;
    std::string id_;
    std::string className_;
    std::string caption_;
    Placement placement_ = Placement::Page;
    std::string openerId_;
    std::optional<long long> grantOption_;
};

// Screen classes by name, filled by VBI_REGISTER_SCREEN at start-up.
class ScreenRegistry {
public:
    using Factory = std::function<std::unique_ptr<Screen>()>;
    static ScreenRegistry& instance();

    bool add(const std::string& className, Factory factory);
    // Throws ClassNotFound for a name nobody registered.
    std::unique_ptr<Screen> create(const std::string& className) const;

private:
    std::map<std::string, Factory> factories_;
};

}  // namespace vbi::web

#define VBI_REGISTER_SCREEN(Class)                                                                  \
    [[maybe_unused]] static const bool Class##Registered = ::vbi::web::ScreenRegistry::instance().add( \
        #Class, [] { return std::unique_ptr<::vbi::web::Screen>(std::make_unique<Class>()); })
