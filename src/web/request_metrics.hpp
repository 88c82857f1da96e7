#pragma once
// Requests counted and timed by the kind of route they took, for the metrics
// endpoint: pages, screen events, the background long poll (which waits on
// purpose), files, the phone commands, the control panel and the health
// checks. A request is timed from its arrival (its headers read) to the end
// of its answer, on the one worker thread that serves it.
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace vbi::web {

class RequestMetrics {
public:
    // The kind of route a path takes.
    static std::string kindOf(const std::string& path);

    // The request this thread just started reading.
    static void arrived();
    // Its answer was written.
    static void answered(const httplib::Request& req, const httplib::Response& res);
};

}  // namespace vbi::web
