// One session firing 300 parallel requests (events, page loads and long
// polls, each on a fresh connection) against another user's login and main
// window: that user's median time under the flood against on the idle
// server, in the same run (goal: under 3 x). Two floods: each thread sending
// again at once, and ten requests a second (as the test's flood does).
// The flood's 300 client threads share the machine with the server.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace {

constexpr int kParallel = 300;
constexpr int kRounds = 9;

// Login form, login, main window: milliseconds of each round's journey.
std::vector<double> journeys(int port) {
    std::vector<double> ms;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        vbi::test::Browser ana(port);
        ana.open();
        ana.login("ana", "ana123");
        ana.open();
        if (ana.screenOf("TMainForm").empty()) std::puts("(login failed?)");
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return ms;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    vbi::test::TestDatabase database("bench_flood");
    vbi::test::preparaEmpresa(database, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"}});
    const vbi::db::ConnectionSettings s = database.settings();
    const int port = vbi::test::freePort();
    vbi::test::ServerProcess server(vbi::test::configFor(s.address, s.user, s.password, port), port);

    vbi::test::Browser flooder = vbi::test::Browser::loggedIn(port, "admin", "admin");
    const std::string principal = flooder.screenOf("TMainForm");
    const httplib::Headers headers = {{"Cookie", "VBISESSAO=" + flooder.cookie()}, {"X-CSRF-Token", flooder.csrf()}};
    journeys(port);  // warm up
    const double idle = median(journeys(port));

    for (const auto pause : {std::chrono::milliseconds(0), std::chrono::milliseconds(100)}) {
        std::atomic<bool> stop{false};
        std::atomic<long> served{0}, busy{0}, failed{0};
        std::vector<std::thread> flood;
        for (int i = 0; i < kParallel; ++i)
            flood.emplace_back([&, i] {
                while (!stop) {
                    httplib::Client client("127.0.0.1", port);
                    const httplib::Result r = i % 10 == 0   ? client.Post("/wait", headers, "{}", "application/json")
                                              : i % 10 == 1 ? client.Get("/", headers)
                                                            : client.Post("/s/" + principal + "/menuClick", headers,
                                                                          R"({"params":{"opcao":"-1"}})", "application/json");
                    if (!r || r->status >= 500) {
                        ++failed;
                    } else if (r->status == 429) {
                        ++busy;
                    } else {
                        ++served;
                    }
                    std::this_thread::sleep_for(pause);
                }
            });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double flooded = median(journeys(port));
        stop = true;
        for (std::thread& t : flood) t.join();

        std::printf("flood threads pausing %lld ms between requests:\n", static_cast<long long>(pause.count()));
        std::printf("  another user's login and main window, median of %d: idle %.1f ms, under the flood %.1f ms\n", kRounds, idle,
                    flooded);
        std::printf("  under the flood / idle: %.2f x (goal: under 3 x)\n", flooded / idle);
        std::printf("  flood requests: %ld served, %ld turned away (429), %ld failed\n", served.load(), busy.load(), failed.load());
    }
}
