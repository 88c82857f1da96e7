// One session cannot hold every worker of the server: on the real binary, a
// session firing hundreds of requests at once has the ones beyond what may
// wait for its lock turned away (429, Retry-After), and another user logs in
// and opens the main window while the flood goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

constexpr int kParallel = 300;
// Each flood thread's budget of requests (fresh connections, as a script
// would open them), sent ten a second: 300 threads offer some 3,000 requests
// a second to one session for at least 4 s, and the machine's ports last.
// The flood must still be going when the other user is through.
constexpr int kRequestsPerThread = 40;
constexpr auto kPause = std::chrono::milliseconds(100);

TEST(SessionFlood, AnotherUserGetsThroughWhileOneSessionFiresHundredsOfParallelRequests) {
    test::TestDatabase database("web_flood");
    test::preparaEmpresa(database, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"}});
    const db::ConnectionSettings s = database.settings();
    const int port = test::freePort();
    test::ServerProcess server(test::configFor(s.address, s.user, s.password, port), port);

    test::Browser flooder = test::Browser::loggedIn(port, "admin", "admin");
    const std::string principal = flooder.screenOf("TMainForm");
    const httplib::Headers headers = {{"Cookie", "VBISESSAO=" + flooder.cookie()}, {"X-CSRF-Token", flooder.csrf()}};

    std::atomic<bool> through{false};
    std::atomic<int> answered{0}, busy{0}, busyWithoutRetryAfter{0}, failed{0}, exhausted{0};
    std::vector<std::thread> flood;
    for (int i = 0; i < kParallel; ++i)
        flood.emplace_back([&, i] {
            for (int n = 0; !through; ++n) {
                if (n == kRequestsPerThread) {
                    ++exhausted;
                    return;
                }
                httplib::Client client("127.0.0.1", port);
                // Events, page loads and long polls of the same session.
                const httplib::Result r = i % 10 == 0   ? client.Post("/wait", headers, "{}", "application/json")
                                          : i % 10 == 1 ? client.Get("/", headers)
                                                        : client.Post("/s/" + principal + "/menuClick", headers,
                                                                      R"({"params":{"opcao":"-1"}})", "application/json");
                ++answered;
                if (!r || r->status >= 500) {
                    ++failed;
                } else if (r->status == 429) {
                    ++busy;
                    if (r->get_header_value("Retry-After") != "1") ++busyWithoutRetryAfter;
                }
                std::this_thread::sleep_for(kPause);
            }
        });
    while (answered < kParallel && exhausted == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    test::Browser ana(port);
    EXPECT_EQ(ana.open(), 200);
    EXPECT_EQ(ana.login("ana", "ana123").status, 200);
    EXPECT_EQ(ana.open(), 200);
    const bool floodStillGoing = exhausted == 0;
    through = true;
    for (std::thread& t : flood) t.join();

    EXPECT_FALSE(ana.screenOf("TMainForm").empty()) << ana.html();
    EXPECT_TRUE(floodStillGoing) << "the flood ran out before the other user was through";
    EXPECT_GT(busy, 0) << "requests beyond those that may wait for the session's lock were queued";
    EXPECT_EQ(busyWithoutRetryAfter, 0);
    EXPECT_EQ(failed, 0);
    ASSERT_TRUE(server.running());
    // The flooding session itself goes on.
    const int after = flooder.event(principal, "menuClick", {}, {{"opcao", "-1"}}).status;
    EXPECT_TRUE(after == 200 || after == 403) << after;
}

}  // namespace
}  // namespace vbi
