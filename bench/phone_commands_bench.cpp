// "/validalogin" on the real server binary: requests per second with 1 and
// with 32 concurrent phone clients on loopback (goal: 32 clients reach at
// least 3 times the single client's rate on 2 cores, so that no lock of ours
// serialises the requests). Each client is its own phone: its own IMEI.
#include <atomic>
#include <httplib.h>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/company.hpp"
#include "support/server_process.hpp"

namespace {

constexpr int kMaxClients = 32;
constexpr auto kMeasure = std::chrono::seconds(4);

double requestsPerSecond(int port, int clients) {
    std::atomic<long> answered{0};
    std::atomic<long> failed{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            const httplib::Params params{{"usuario", "ana"}, {"senha", "ana123"}, {"plataforma", "android"},
                                         {"IMEI", "imei-" + std::to_string(i)}, {"token", "token-" + std::to_string(i)}};
            while (!stop) {
                const httplib::Result r = client.Get("/validalogin", params, httplib::Headers{});
                if (r && r->status == 200) ++answered;
                else ++failed;
            }
        });
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kMeasure);
    const long done = answered;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stop = true;
    for (std::thread& t : threads) t.join();
    if (failed) std::printf("  (%ld requests failed with %d clients)\n", failed.load(), clients);
    return done / seconds;
}

}  // namespace

int main() {
    vbi::test::TestDatabase database("bench_phone");
    vbi::test::preparaEmpresa(database, {{"2", "ANA", "ana123", "1"}});
    const vbi::db::ConnectionSettings s = database.settings();
    const int port = vbi::test::freePort();
    vbi::test::ServerProcess server(vbi::test::configFor(s.address, s.user, s.password, port), port);

    requestsPerSecond(port, kMaxClients);  // warm up: pool, devices registered
    const double one = requestsPerSecond(port, 1);
    const double many = requestsPerSecond(port, kMaxClients);
    std::printf("/validalogin: %.0f requests/s with 1 client, %.0f requests/s with %d clients: ratio %.2f (goal >= 3)\n", one, many,
                kMaxClients, many / one);
    return 0;
}
