/*
 * Reads client facts from httplib requests. X-Forwarded-For and X-Forwarded-Proto are believed
 * only when remote_addr is listed among the trusted proxies. Navigation is judged by Sec-Fetch
 * headers, with a fallback to Referer. Session cookies are formatted by one helper.
 */
#include "web/request_info.hpp"

#include <algorithm>
#include <httplib.h>
#include <strings.h>

#include "base/text.hpp"

namespace vbi::web {
namespace {

bool fromTrustedProxy(const httplib::Request& req, const TrustedProxies& proxies) {
    // An exact string match, so the listed form must equal remote_addr as httplib writes it.
    return std::find(proxies.begin(), proxies.end(), req.remote_addr) != proxies.end();
}

// The last element of a comma-separated header: the one the nearest proxy added.
std::string lastListed(const std::string& header) {
    const size_t comma = header.rfind(',');
    return std::string(aparado(comma == std::string::npos ? header : header.substr(comma + 1)));
}

// "host[:port]" of an absolute URL; empty when it is not one.
std::string authorityOf(const std::string& url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const size_t start = scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool headerIs(const httplib::Request& req, const char* name, std::initializer_list<const char*> accepted) {
    // A missing header passes, so only a header that is present can reject the request.
    if (!req.has_header(name)) return true;
    const std::string value = req.get_header_value(name);
    return std::any_of(accepted.begin(), accepted.end(), [&](const char* a) { return strcasecmp(value.c_str(), a) == 0; });
}

}  // namespace

std::string cookieValue(const httplib::Request& req, const std::string& name) {
    const std::string header = req.get_header_value("Cookie");
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        const std::string part(aparado(header.substr(pos, end - pos)));
        const size_t eq = part.find('=');
        // The first part whose name matches exactly wins; for "a=1; b=2" and name "b" the result
        // is "2".
        if (eq != std::string::npos && part.substr(0, eq) == name) return part.substr(eq + 1);
        pos = end + 1;
    }
    return {};
}

std::string clientAddress(const httplib::Request& req, const TrustedProxies& proxies) {
    if (fromTrustedProxy(req, proxies)) {
        std::string forwarded = lastListed(req.get_header_value("X-Forwarded-For"));
        if (!forwarded.empty()) return forwarded;
    }
    return req.remote_addr;
}

bool directLoopback(const httplib::Request& req, const TrustedProxies& proxies) {
    const std::string& a = req.remote_addr;
    // Covers the whole 127/8 range, IPv6 ::1, and IPv4-mapped 127 addresses.
    const bool loopback = a.starts_with("127.") || a == "::1" || a.starts_with("::ffff:127.");
    return loopback && !fromTrustedProxy(req, proxies);
}

bool overTls(const httplib::Request& req, const TrustedProxies& proxies) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    if (req.ssl) return true;
#endif
    // Compared without regard to case, so "HTTPS" also counts.
    return fromTrustedProxy(req, proxies) && strcasecmp(lastListed(req.get_header_value("X-Forwarded-Proto")).c_str(), "https") == 0;
}

bool userNavigation(const httplib::Request& req) {
    if (!headerIs(req, "Sec-Fetch-Mode", {"navigate"}) || !headerIs(req, "Sec-Fetch-Dest", {"document"})) return false;
    // When Sec-Fetch-Site is present it alone decides, and Referer is not read.
    if (req.has_header("Sec-Fetch-Site")) return headerIs(req, "Sec-Fetch-Site", {"none", "same-origin"});
    const std::string referer = req.get_header_value("Referer");
    // With no Referer, typed or bookmarked loads pass; otherwise the Referer's host[:port] must
    // equal Host, ignoring case.
    return referer.empty() || strcasecmp(authorityOf(referer).c_str(), req.get_header_value("Host").c_str()) == 0;
}

namespace {

std::string cookieHeader(const SessionCookie& cookie, const std::string& value, const char* lifetime, bool secure) {
    // Name "s", value "abc", path "/", rule "Lax" and not secure give "s=abc; Path=/; HttpOnly;
    // SameSite=Lax".
    return cookie.name + "=" + value + "; Path=" + cookie.path + lifetime + "; HttpOnly; SameSite=" + cookie.sameSite +
           (secure ? "; Secure" : "");
}

}  // namespace

void SessionCookie::set(httplib::Response& res, const std::string& token, bool secure) const {
    res.set_header("Set-Cookie", cookieHeader(*this, token, "", secure));
}

void SessionCookie::expire(httplib::Response& res, bool secure) const {
    // An empty value with Max-Age=0 has the browser drop the cookie; name and path must match the
    // ones used when it was set.
    res.set_header("Set-Cookie", cookieHeader(*this, "", "; Max-Age=0", secure));
}

}  // namespace vbi::web
