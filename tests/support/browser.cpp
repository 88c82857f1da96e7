#include "support/browser.hpp"

#include <regex>
#include <stdexcept>

namespace vbi::test {
namespace {

// &amp; is handled last, so "&amp;lt;" becomes "&lt;" and not "<". pos moves past the inserted
// text, so a replacement is never scanned again.
std::string htmlUnescape(std::string text) {
    const std::pair<const char*, const char*> entities[] = {{"&quot;", "\""}, {"&#39;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += std::string(to).size())
            text.replace(pos, std::string(from).size(), to);
    return text;
}

}  // namespace

nlohmann::json Answer::first(const std::string& cmd) const {
    for (const auto& c : commands)
        if (c.value("cmd", "") == cmd) return c;
    return nullptr;
}

// Returns the text of every alert command in order, with "" for an alert that has no text.
std::vector<std::string> Answer::alerts() const {
    std::vector<std::string> out;
    for (const auto& c : commands)
        if (c.value("cmd", "") == "alert") out.push_back(c.value("text", ""));
    return out;
}

// Allows up to 60 s for a reply before a request fails.
Browser::Browser(int port, std::string userAgent) : client_("127.0.0.1", port), userAgent_(std::move(userAgent)) {
    client_.set_read_timeout(60, 0);
}

// The second open reloads the page after the login, so html_ and csrf_ belong to the logged-in
// session and not to the login form.
Browser Browser::loggedIn(int port, const std::string& usuario, const std::string& senha, std::string userAgent) {
    Browser b(port, std::move(userAgent));
    b.open();
    b.login(usuario, senha);
    b.open();
    return b;
}

// Starts from extra_. Known cookies are joined as "VBISESSAO=x; VBIROTA=y", and the Cookie header
// is left out when neither is known. When withCsrf is set, the token is sent even if it is empty.
httplib::Headers Browser::headers(bool withCsrf) const {
    httplib::Headers h = extra_;
    h.emplace("User-Agent", userAgent_);
    std::string cookies = cookie_.empty() ? "" : "VBISESSAO=" + cookie_;
    if (!route_.empty()) cookies += (cookies.empty() ? "" : "; ") + std::string("VBIROTA=") + route_;
    if (!cookies.empty()) h.emplace("Cookie", cookies);
    if (withCsrf) h.emplace("X-CSRF-Token", csrf_);
    return h;
}

// A failed result is ignored. Every Set-Cookie header is checked, and each pattern is anchored at
// the start so only that cookie's own value is captured; a later header overwrites an earlier one.
void Browser::keepCookie(const httplib::Result& result) {
    if (!result) return;
    static const std::regex session("^VBISESSAO=([^;]*)");
    static const std::regex route("^VBIROTA=([^;]*)");
    const auto [first, last] = result->headers.equal_range("Set-Cookie");
    for (auto it = first; it != last; ++it) {
        std::smatch m;
        if (std::regex_search(it->second, m, session)) cookie_ = m[1];
        if (std::regex_search(it->second, m, route)) route_ = m[1];
    }
}

int Browser::open(const std::string& path) {
    std::string target = path;
    // A 302 or 303 is followed with a GET to its Location, up to five requests in all; one more
    // redirect throws.
    for (int hops = 0; hops < 5; ++hops) {
        httplib::Result result = client_.Get(target.c_str(), headers(false));
        if (!result)
            throw std::runtime_error("no answer from the server for " + target + " (" + httplib::to_string(result.error()) + ")");
        keepCookie(result);
        if (result->status == 303 || result->status == 302) {
            target = result->get_header_value("Location");
            continue;
        }
        html_ = result->body;
        static const std::regex token("data-csrf=\"([^\"]*)\"");
        std::smatch m;
        // The token is reset to empty when the page has no data-csrf, so a token from an earlier
        // page is never sent again.
        csrf_ = std::regex_search(html_, m, token) ? std::string(m[1]) : std::string();
        return result->status;
    }
    throw std::runtime_error("too many redirects");
}

std::string Browser::screenOf(const std::string& className) const {
    // Returns the id of the first element whose id, data-screen and data-class attributes appear
    // in that order with data-class equal to className, or "" when there is none.
    const std::regex screen("id=\"([A-Za-z0-9_]+)\" data-screen=\"[^\"]*\" data-class=\"" + className + "\"");
    std::smatch m;
    return std::regex_search(html_, m, screen) ? std::string(m[1]) : std::string();
}

std::string Browser::page() const {
    static const std::regex page("data-page=\"([0-9]*)\"");
    std::smatch m;
    return std::regex_search(html_, m, page) ? std::string(m[1]) : std::string();
}

nlohmann::json Browser::pageCommands() const {
    static const std::regex commands("data-commands=\"([^\"]*)\"");
    std::smatch m;
    if (!std::regex_search(html_, m, commands)) return nlohmann::json::array();
    // The attribute holds HTML-escaped JSON, so it is unescaped before parsing; a page without the
    // attribute yields an empty array.
    return nlohmann::json::parse(htmlUnescape(m[1]));
}

Answer Browser::post(const std::string& path, const nlohmann::json& body, bool withCsrf) {
    return answerOf(client_.Post(path.c_str(), headers(withCsrf), body.dump(), "application/json"), path);
}

Answer Browser::upload(const std::string& screenId, const std::string& event, const std::string& fileName,
                       const std::string& bytes, const std::map<std::string, std::string>& params, bool withCsrf) {
    httplib::MultipartFormDataItems parts;
    for (const auto& [name, value] : params) parts.push_back({name, value, "", ""});
    // The file part, named "arquivo", is added after all the plain parameters.
    parts.push_back({"arquivo", bytes, fileName, "application/octet-stream"});
    const std::string path = "/upload/" + screenId + "/" + event;
    return answerOf(client_.Post(path.c_str(), headers(withCsrf), parts), path);
}

// The body is parsed without throwing. A reply that is not JSON, or has no "commands", keeps its
// status and cookies but leaves commands empty.
Answer Browser::answerOf(const httplib::Result& result, const std::string& path) {
    if (!result)
        throw std::runtime_error("no answer from the server for " + path + " (" + httplib::to_string(result.error()) + ")");
    keepCookie(result);
    Answer answer;
    answer.status = result->status;
    const nlohmann::json parsed = nlohmann::json::parse(result->body, nullptr, false);
    if (parsed.is_object() && parsed.contains("commands")) answer.commands = parsed["commands"];
    return answer;
}

Answer Browser::event(const std::string& screenId, const std::string& event, const nlohmann::json& fields,
                      const nlohmann::json& params) {
    // Posts {"fields": ..., "params": ...} to /s/<screenId>/<event>, using the CSRF token by
    // default.
    return post("/s/" + screenId + "/" + event, {{"fields", fields}, {"params", params}});
}

Answer Browser::login(const std::string& usuario, const std::string& senha) {
    const std::string screen = screenOf("TfmLogin");
    if (screen.empty()) throw std::runtime_error("no login form on the page");
    return event(screen, "btnLoginClick", {{"usuario", usuario}, {"senha", senha}});
}

}  // namespace vbi::test
