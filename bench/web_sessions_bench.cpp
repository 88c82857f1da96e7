// The web layer on the real server binary: the memory that 1,000 logged-in
// idle sessions add (goal: under 64 KB each, and no database backend held by
// an idle session), and the main window's requests per second with 1 and 32
// concurrent clients on loopback, each client with its own logged-in session.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/compiler_warnings.hpp"
#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace {

constexpr int kIdleSessions = 1000;
constexpr int kMaxClients = 32;
constexpr auto kMeasure = std::chrono::seconds(4);

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Each session its own user: a newer login of the same user would end the older session.
VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
vbi::test::Browser loggedIn(int port, int user) {
    vbi::test::Browser b(port);
    b.open();
    b.login("U" + std::to_string(user), "senha");
    b.open();
    if (b.screenOf("TMainForm").empty()) throw std::runtime_error("login failed");
    return b;
}
VBI_GCC12_RESTRICT_END

long backends(vbi::test::TestDatabase& database) {
    return database.db()
        .open("SELECT COUNT(*) AS N FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()")
        .front()["N"]
        .asInt();
}

// Main-window pages per second with `clients` threads, each on its own session.
double pagesPerSecond(std::vector<vbi::test::Browser>& browsers, int clients) {
    std::atomic<long> pages{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            while (!stop) {
                if (browsers[i].open() == 200) ++pages;
            }
        });
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(kMeasure);
    stop = true;
    for (std::thread& t : threads) t.join();
    return pages / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
int main() {
    vbi::test::TestDatabase database("bench_web");
    std::vector<vbi::test::Usuario> usuarios;
    for (int i = 0; i < kIdleSessions + kMaxClients; ++i) usuarios.push_back({std::to_string(i), "U" + std::to_string(i), "senha", "1"});
    vbi::test::preparaEmpresa(database, usuarios);
    const vbi::db::ConnectionSettings s = database.settings();
    const int port = vbi::test::freePort();
    vbi::test::ServerProcess server(vbi::test::configFor(s.address, s.user, s.password, port), port);

    // Warm up: pools, templates and the first session.
    std::vector<vbi::test::Browser> browsers;
    for (int i = 0; i < kMaxClients; ++i) browsers.push_back(loggedIn(port, i));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = residentKb(server.pid());
    for (int i = 0; i < kIdleSessions; ++i) loggedIn(port, kMaxClients + i);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long after = residentKb(server.pid());
    const double perSession = double(after - before) / kIdleSessions;
    std::printf("idle sessions: %d logged in, resident memory %ld KB -> %ld KB: %.1f KB per session (goal < 64 KB, ratio %.2f)\n",
                kIdleSessions, before, after, perSession, perSession / 64.0);
    std::printf("database backends held with %d idle sessions: %ld (the pool's idle connections, not one per session)\n",
                kIdleSessions + kMaxClients, backends(database));

    const double one = pagesPerSecond(browsers, 1);
    const double many = pagesPerSecond(browsers, kMaxClients);
    std::printf("main window: %.0f pages/s with 1 client, %.0f pages/s with %d clients: ratio %.2f\n", one, many, kMaxClients,
                many / one);
    return 0;
}
VBI_GCC12_RESTRICT_END
