// What a balancer and the operators ask a process: readiness, the routing
// cookie that names the process, and the metrics on their own address only.
#include <gtest/gtest.h>

#include <httplib.h>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

// The process is started under the name p7 and with a second address for metrics. The checks below
// look for that name in the routing value and in the process_info label, and they check that
// /metrics answers only on that second port.
TEST(HealthAndMetrics, ReadyRoutingCookieAndMetricsOnTheirOwnAddress) {
    test::TestDatabase database("health_metrics");
    test::preparaEmpresa(database, {{"1", "ADMIN", "admin", "9"}});
    const db::ConnectionSettings s = database.settings();
    // Both ports are taken free before the server starts, so the application and the metrics
    // endpoint never share a port.
    const int port = test::freePort(), metricsPort = test::freePort();
    test::ServerProcess server(test::configFor(s.address, s.user, s.password, port) +
                                   "NomeProcesso=p7\nEnderecoMetricas=127.0.0.1:" + std::to_string(metricsPort) + "\n",
                               port);
    httplib::Client app("127.0.0.1", port);
    const httplib::Result ready = app.Get("/ready");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->status, 200);
    EXPECT_EQ(ready->body, "pronto");

    test::Browser browser(port);
    browser.open();
    // route() must equal the NomeProcesso given in the configuration, so a balancer can keep a
    // client on this process.
    EXPECT_EQ(browser.route(), "p7") << "the page names its process";
    browser.login("admin", "admin");

    // Each count of 1 in the loop below rests on the calls made so far: one page opened, one login
    // event, one /ready probe, and one logged-in session.
    EXPECT_EQ(app.Get("/metrics")->status, 404) << "never on the application's port";
    httplib::Client metrics("127.0.0.1", metricsPort);
    // Every expected line is searched as a substring, and the whole scraped body is printed on a
    // miss.
    const httplib::Result scraped = metrics.Get("/metrics");
    ASSERT_TRUE(scraped);
    EXPECT_EQ(scraped->status, 200);
    for (const char* line : {"vbi_process_info{processo=\"p7\"} 1", "vbi_sessions_open{estado=\"logada\"} 1",
                             "vbi_http_requests_total{tipo=\"pagina\",status=\"2xx\"} 1",
                             "vbi_http_requests_total{tipo=\"evento\",status=\"2xx\"} 1",
                             "vbi_http_request_duration_seconds_bucket{tipo=\"saude\",le=\"+Inf\"} 1",
                             "# TYPE vbi_http_request_duration_seconds histogram", "vbi_db_pool_waiting 0"})
        EXPECT_NE(scraped->body.find(line), std::string::npos) << line << "\n" << scraped->body;
}

// The database address points at port 1 on loopback, where nothing listens, so the database update
// at start-up fails.
TEST(HealthAndMetrics, NotReadyWithoutTheDatabase) {
    const int port = test::freePort();
    test::ServerProcess server(test::configFor("127.0.0.1:1/nenhum", "ninguem", "x", port), port);
    httplib::Client app("127.0.0.1", port);
    const httplib::Result ready = app.Get("/ready");
    ASSERT_TRUE(ready);
    // Readiness fails with 503 and the update error, while /alive still answers 204, so liveness
    // does not wait on the database.
    EXPECT_EQ(ready->status, 503);
    EXPECT_EQ(ready->body, "a atualização do banco de dados falhou");
    EXPECT_EQ(app.Get("/alive")->status, 204) << "alive all the same";
}

}  // namespace
}  // namespace vbi
