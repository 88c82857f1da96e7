/*
 * Carries one request's session, services and command list, and performs screen placement,
 * background work and downloads for screen code. place adopts a screen into the session and runs
 * its create, releasing it if create throws. openTab and openWindow then render the HTML and queue
 * the library load before the open command, then call shown. close frees a screen with its
 * descendants and tells the opener. Downloads live in the session's map, first under a reservation
 * key and then under a random token once offered.
 */
#include "web/context.hpp"

#include "web/background_work.hpp"
#include "web/browser_libraries.hpp"
#include "web/errors.hpp"
#include "web/session_store.hpp"
#include "web/templates.hpp"

namespace vbi::web {

Screen& Context::place(std::unique_ptr<Screen> screen, const std::string& className, Placement placement,
                       const std::string& caption, const Screen* opener, std::optional<long long> grantOption) {
    // The screen is adopted before create runs; if create throws, it is released and the exception
    // is passed on.
    Screen& placed = session_.adopt(std::move(screen), className, placement, caption, opener, grantOption);
    try {
        placed.create(*this);
    } catch (...) {
        session_.release(placed);  // a screen that could not be created opens nothing
        throw;
    }
    return placed;
}

Screen& Context::openTab(const std::string& form, const std::string& caption, std::optional<long long> grantOption) {
    // A form "CadAgrupador" becomes the class "TCadAgrupador".
    const std::string className = "T" + form;
    std::unique_ptr<Screen> screen = ScreenRegistry::instance().create(className);
    Screen& tab = place(std::move(screen), className, Placement::Tab, caption, nullptr, grantOption);
    const std::string body = html(tab);
    // The load is queued before the open command, so the runtime has the libraries when it inserts
    // the HTML.
    commands_.load(libraryFiles(tab.libraries()));
    commands_.openTab(tab.id(), caption, body, true);
    // shown runs after the open command is queued, so the commands it adds come after the tab
    // exists in the browser.
    tab.shown(*this);
    return tab;
}

Screen& Context::openWindow(std::unique_ptr<Screen> screen, const std::string& className, const Screen& opener,
                            const std::string& title, WindowSize size) {
    Screen& window = place(std::move(screen), className, Placement::Window, title, &opener, std::nullopt);
    const std::string body = html(window);
    commands_.load(libraryFiles(window.libraries()));
    commands_.openWindow(window.id(), title, body, size);
    window.shown(*this);
    return window;
}

Screen& Context::openWindow(const std::string& form, const Screen& opener, const std::string& title, WindowSize size) {
    const std::string className = "T" + form;
    return openWindow(ScreenRegistry::instance().create(className), className, opener, title, size);
}

Screen& Context::setPage(std::unique_ptr<Screen> screen, const std::string& className) {
    // Every screen, the old page included, is closed before the new page is placed.
    closeAll();
    return place(std::move(screen), className, Placement::Page, "", nullptr, std::nullopt);
}

void Context::close(Screen& screen) {
    // A page screen gets no closeScreen command; only tabs and windows are removed from the page.
    const bool removeFromPage = screen.placement() != Placement::Page;
    // Copied before the loop, because release frees the screen these refer to.
    const std::string id = screen.id();
    const std::string openerId = screen.openerId();
    for (Screen* s : session_.withDescendants(screen)) {
        s->closing(*this);
        // Work still waiting for the screen would only be thrown away when it lands.
        if (services_.segundoPlano) services_.segundoPlano->abandona(session_, s->id());
        session_.release(*s);
    }
    if (removeFromPage) commands_.closeScreen(id);
    // The opener is looked up again by id and is skipped when the session no longer holds it; a
    // catalogue opener reacts by reading its list again.
    if (Screen* opener = openerId.empty() ? nullptr : session_.find(openerId)) opener->windowClosed(*this);
}

void Context::closeAll() {
    std::vector<std::string> roots;
    // Root ids are collected first, because each close changes the session's screen list.
    for (const Screen* s : session_.screens())
        if (s->openerId().empty()) roots.push_back(s->id());
    for (const std::string& id : roots)
        if (Screen* s = session_.find(id)) close(*s);
}

void Context::emSegundoPlano(const std::string& telaId, Trabalho trabalho, const std::string& substitui) {
    // The lock fails when the session is not owned by a shared_ptr. In that case, or without a
    // pool, the work and its non-null completion run here.
    std::shared_ptr<Session> sessao = session_.weak_from_this().lock();
    if (!services_.segundoPlano || !sessao) {
        if (Conclusao conclusao = trabalho()) conclusao(*this);
        return;
    }
    services_.segundoPlano->agenda(std::move(sessao), telaId, std::move(trabalho), substitui);
}

void Context::exigeVagaSegundoPlano() {
    // Without a pool there is no limit, so nothing is thrown.
    if (services_.segundoPlano && !services_.segundoPlano->temVaga(session_)) throw UserError(TrabalhosSegundoPlano::kFilaCheia);
}

int Context::trabalhosSimultaneos() const { return services_.segundoPlano ? services_.segundoPlano->porSessao() : 1; }

// Reserved under a key no download address can name (addresses are hex).
static std::string reservation(const std::filesystem::path& file) { return "reserved " + file.string(); }

// A reservation stores the path with an empty name and content type.
void Context::reserveDownload(const std::filesystem::path& file) { session_.downloads[reservation(file)] = {file, "", ""}; }

void Context::dropDownload(const std::filesystem::path& file) {
    session_.downloads.erase(reservation(file));
    // Removal errors are ignored, so a file that was never written causes no failure.
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
}

void Context::offerDownload(const std::filesystem::path& file, const std::string& fileName, const std::string& contentType) {
    // Offering replaces the reservation with an entry under a fresh random token, which the
    // download address names.
    session_.downloads.erase(reservation(file));
    const std::string token = randomToken();
    session_.downloads[token] = {file, fileName, contentType};
    commands_.download("/download/" + token);
}

std::string Context::html(Screen& screen) {
    TemplateData data;
    // The screen template gets the id, the class name and the rendered body; render runs here,
    // each time HTML is needed.
    data.set("id", screen.id());
    data.set("className", screen.className());
    data.set("body", screen.render(*this));
    return renderTemplate("web/screen", data);
}

}  // namespace vbi::web
