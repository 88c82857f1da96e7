#pragma once
// What an HTTP request tells about its client, read the same way by every
// route: cookies, the client's address and scheme behind a trusted reverse
// proxy, and whether a navigation is one the user started.
#include <string>
#include <vector>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vbi::web {

// Addresses of the reverse proxies whose X-Forwarded-* headers are believed.
using TrustedProxies = std::vector<std::string>;

// The named cookie of the request's Cookie header; empty when absent.
std::string cookieValue(const httplib::Request& req, const std::string& name);

// The client's address; from a trusted proxy, the last address of its
// X-Forwarded-For (the one the proxy itself added).
std::string clientAddress(const httplib::Request& req, const TrustedProxies& proxies);

// True for a request made on this machine straight to the server: from a
// loopback address that is no trusted proxy (a proxy on this machine relays
// clients from anywhere).
bool directLoopback(const httplib::Request& req, const TrustedProxies& proxies);

// True when the request reached us over TLS: directly, or through a trusted
// proxy that says so with X-Forwarded-Proto.
bool overTls(const httplib::Request& req, const TrustedProxies& proxies);

// True for a top-level page load the user started: typed, a bookmark, another
// application, or a page of this server; false for a link, form or frame of
// another site. Browsers too old to send Sec-Fetch-Site are judged by Referer.
bool userNavigation(const httplib::Request& req);

// A session cookie: HttpOnly, with its path and SameSite rule, and Secure when
// the request came over TLS.
struct SessionCookie {
    std::string name;
    std::string path;
    std::string sameSite;

    std::string read(const httplib::Request& req) const { return cookieValue(req, name); }
    void set(httplib::Response& res, const std::string& token, bool secure) const;
    void expire(httplib::Response& res, bool secure) const;
};

}  // namespace vbi::web
