#include "web/request_limits.hpp"

#include <algorithm>
#include <charconv>
#include <httplib.h>
#include <memory>

#include "web/commands.hpp"

namespace vbi::web {
namespace {

constexpr const char* kTooLarge = "A requisição excede o tamanho máximo permitido.";
constexpr const char* kNoLength = "A requisição não informou o tamanho do conteúdo.";

// The answer goes out and the connection ends, so the unread body is never
// taken for the next request: a content provider that reports failure after
// writing the whole answer makes the server close the connection.
httplib::Server::HandlerResponse refuse(httplib::Response& res, int status, const char* text) {
    Commands commands;
    commands.alert(AlertKind::Error, text);
    auto body = std::make_shared<const std::string>(commands.toJson());
    res.status = status;
    res.set_header("Connection", "close");
    res.set_header("Cache-Control", "no-store");
    res.set_content_provider(body->size(), "application/json; charset=UTF-8",
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                 sink.write(body->data() + offset, length);
                                 return false;
                             });
    return httplib::Server::HandlerResponse::Handled;
}

bool carriesBody(const std::string& method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

}  // namespace

void RequestLimits::allow(const std::string& pathPattern, size_t bytes) { routes_.push_back({std::regex(pathPattern), bytes}); }

size_t RequestLimits::limitFor(const std::string& path) const {
    for (const Route& route : routes_)
        if (std::regex_match(path, route.pattern)) return route.bytes;
    return standard_;
}

size_t RequestLimits::largest() const {
    size_t out = standard_;
    for (const Route& route : routes_) out = std::max(out, route.bytes);
    return out;
}

void RequestLimits::install(httplib::Server& http, std::function<void()> onArrival) const {
    http.set_payload_max_length(largest());
    http.set_pre_routing_handler([this, onArrival](const httplib::Request& req, httplib::Response& res) {
        if (onArrival) onArrival();
        // Chunked bodies have no length to check beforehand: browsers and the
        // phone app always declare it.
        if (req.has_header("Transfer-Encoding")) return refuse(res, 411, kNoLength);
        if (!req.has_header("Content-Length"))
            return carriesBody(req.method) ? refuse(res, 411, kNoLength) : httplib::Server::HandlerResponse::Unhandled;
        const std::string declared = req.get_header_value("Content-Length");
        unsigned long long length = 0;
        const auto [end, ec] = std::from_chars(declared.data(), declared.data() + declared.size(), length);
        if (ec != std::errc() || end != declared.data() + declared.size()) return refuse(res, 411, kNoLength);
        if (length > limitFor(req.path)) return refuse(res, 413, kTooLarge);
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

}  // namespace vbi::web
