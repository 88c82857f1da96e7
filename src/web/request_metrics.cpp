/*
 * Times and counts requests by route kind. arrived() stamps a thread_local clock. answered(), on
 * the same worker thread, measures from that stamp and records a histogram and a counter, both
 * labelled by kindOf. If answered() runs without an earlier arrived() on that thread, it measures
 * from a default time point.
 */
#include "web/request_metrics.hpp"

#include <array>
#include <chrono>
#include <httplib.h>
#include <string_view>

#include "base/metrics.hpp"

namespace vbi::web {
namespace {

// Each worker thread keeps its own stamp, so requests served at the same time do not overwrite
// each other.
thread_local std::chrono::steady_clock::time_point arrival;

struct Prefix {
    std::string_view path;
    const char* kind;
};
// First match wins; an exact path ends without "/".
constexpr std::array<Prefix, 14> kKinds{{{"/s/", "evento"},
                                         {"/bye", "evento"},
                                         {"/close/", "evento"},
                                         {"/open", "evento"},
                                         {"/wait", "espera"},
                                         {"/files/", "arquivo"},
                                         {"/favicon.ico", "arquivo"},
                                         {"/download/", "arquivo"},
                                         {"/validalogin", "celular"},
                                         {"/logout", "celular"},
                                         {"/painel", "painel"},
                                         {"/alive", "saude"},
                                         {"/live", "saude"},
                                         {"/ready", "saude"}}};

}  // namespace

std::string RequestMetrics::kindOf(const std::string& path) {
    // "/" is matched exactly, since no prefix in kKinds is "/" alone.
    if (path == "/") return "pagina";
    for (const Prefix& p : kKinds)
        if (std::string_view(path).substr(0, p.path.size()) == p.path) return p.kind;
    return "outra";
}

void RequestMetrics::arrived() { arrival = std::chrono::steady_clock::now(); }

void RequestMetrics::answered(const httplib::Request& req, const httplib::Response& res) {
    const std::string kind = kindOf(req.path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - arrival).count();
    metrics::histogram("vbi_http_request_duration_seconds", "Time from a request's arrival to the end of its answer",
                       {{"tipo", kind}})
        .observe(seconds);
    // The status becomes its class, so 404/100 = 4 gives "4xx".
    metrics::counter("vbi_http_requests_total", "Requests answered, by kind of route and status class",
                     {{"tipo", kind}, {"status", std::to_string(res.status / 100) + "xx"}})
        .add();
}

}  // namespace vbi::web
