#pragma once
// A browser for HTTP tests: keeps its session cookie, reads the CSRF token and
// the screens of the pages it loads, and sends screen events as the runtime
// script does.
#include <httplib.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace vbi::test {

inline constexpr const char* kDesktopAgent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
inline constexpr const char* kPhoneAgent =
    "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36";

struct Answer {
    int status = 0;
    nlohmann::json commands = nlohmann::json::array();
    // The first command of that kind, or null.
    nlohmann::json first(const std::string& cmd) const;
    // Texts of the alert boxes, in order.
    std::vector<std::string> alerts() const;
};

class Browser {
public:
    explicit Browser(int port, std::string userAgent = kDesktopAgent);
    // A browser that loaded the login form, logged in and loaded its main window.
    static Browser loggedIn(int port, const std::string& usuario, const std::string& senha,
                            std::string userAgent = kDesktopAgent);

    // Loads a page (following redirects); answers the HTTP status.
    int open(const std::string& path = "/");
    const std::string& html() const { return html_; }
    std::string csrf() const { return csrf_; }
    // The number of the loaded page (data-page), which the page sends as it goes away.
    std::string page() const;
    // The id of the page's screen of that class ("TfmLogin", "TMainForm"); empty when none.
    std::string screenOf(const std::string& className) const;
    // The commands the page runs when it loads.
    nlohmann::json pageCommands() const;

    Answer event(const std::string& screenId, const std::string& event, const nlohmann::json& fields = nlohmann::json::object(),
                 const nlohmann::json& params = nlohmann::json::object());
    Answer post(const std::string& path, const nlohmann::json& body, bool withCsrf = true);
    // Sends a file to a screen's event as the runtime's vbi.upload does.
    Answer upload(const std::string& screenId, const std::string& event, const std::string& fileName, const std::string& bytes,
                  const std::map<std::string, std::string>& params = {}, bool withCsrf = true);
    // Types into the login form and presses "Login".
    Answer login(const std::string& usuario, const std::string& senha);

    const std::string& cookie() const { return cookie_; }
    void setCookie(const std::string& cookie) { cookie_ = cookie; }
    // The process a balancer keeps this browser on (the routing cookie); empty when none was set.
    const std::string& route() const { return route_; }
    void setCsrf(const std::string& csrf) { csrf_ = csrf; }
    // A header sent with every request from now on (X-Forwarded-For, ...).
    void addHeader(const std::string& name, const std::string& value) { extra_.emplace(name, value); }

private:
    void keepCookie(const httplib::Result& result);
    Answer answerOf(const httplib::Result& result, const std::string& path);
    httplib::Headers headers(bool withCsrf) const;

    httplib::Client client_;
    std::string userAgent_;
    std::string cookie_;
    std::string route_;
    std::string csrf_;
    std::string html_;
    httplib::Headers extra_;
};

}  // namespace vbi::test
