// The web layer on the real server binary: the memory that 1,000 logged-in
// idle sessions add (goal: under 64 KB each, and no database backend held by
// an idle session); the main window's requests per second with 1 and 32
// concurrent clients on loopback, each client with its own logged-in session;
// the main window's pages per second against a bare logged-in "/live" in the
// same run, and the statements the database runs for one main window.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <memory>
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
constexpr int kRounds = 8;  // the page and "/live" timed in turn, so that a busy machine slows both alike
constexpr auto kRound = std::chrono::milliseconds(500);
constexpr int kCountedPages = 200;
// A database backend reports its counts once idle for this long at the latest.
constexpr auto kStatsDelay = std::chrono::seconds(11);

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

// A logged-in browser's requests, without parsing the answers: the server's work is what is timed.
class Client {
public:
    Client(int port, const vbi::test::Browser& browser)
        : http_(std::make_unique<httplib::Client>("127.0.0.1", port)),
          headers_{{"User-Agent", vbi::test::kDesktopAgent}, {"Cookie", "VBISESSAO=" + browser.cookie()}} {
        http_->set_keep_alive(true);
    }
    bool get(const char* path, int expected) {
        const httplib::Result result = http_->Get(path, headers_);
        return result && result->status == expected;
    }
    bool mainWindow() { return get("/", 200); }
    bool live() { return get("/live", 204); }

private:
    std::unique_ptr<httplib::Client> http_;
    httplib::Headers headers_;
};

// Answers per second of `request` with one thread per client, for `duration`.
double perSecond(std::vector<Client>& clients, size_t count, bool (Client::*request)(), std::chrono::milliseconds duration) {
    std::atomic<long> answers{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < count; ++i)
        threads.emplace_back([&, i] {
            while (!stop) {
                if ((clients[i].*request)()) ++answers;
            }
        });
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(duration);
    stop = true;
    for (std::thread& t : threads) t.join();
    return answers / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Transactions the database committed, as its statistics tell once every
// backend reported (each statement of the main window commits on its own).
long long commits(const vbi::db::ConnectionSettings& settings) {
    std::this_thread::sleep_for(kStatsDelay);
    vbi::db::Database reader(settings, 1);
    return reader.open("SELECT xact_commit FROM pg_stat_database WHERE datname = current_database()").front()["XACT_COMMIT"].asInt();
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

    std::vector<Client> clients;
    for (const vbi::test::Browser& b : browsers) clients.emplace_back(port, b);
    const double one = perSecond(clients, 1, &Client::mainWindow, kMeasure);
    const double many = perSecond(clients, kMaxClients, &Client::mainWindow, kMeasure);
    std::printf("main window: %.0f pages/s with 1 client, %.0f pages/s with %d clients: ratio %.2f\n", one, many, kMaxClients,
                many / one);

    double pages = 0, lives = 0;
    for (int round = 0; round < kRounds; ++round) {
        pages += perSecond(clients, 1, &Client::mainWindow, kRound);
        lives += perSecond(clients, 1, &Client::live, kRound);
    }
    std::printf("main window against a bare logged-in /live, 1 client: %.0f pages/s, %.0f /live/s: ratio %.3f\n", pages / kRounds,
                lives / kRounds, pages / lives);

    // What the server's own timers commit meanwhile is measured alike and taken off.
    const long long idleStart = commits(s);
    const long long idleEnd = commits(s);
    for (int i = 0; i < kCountedPages; ++i)
        if (!clients[0].mainWindow()) throw std::runtime_error("main window failed");
    const long long loaded = commits(s);
    const long long idle = idleEnd - idleStart;
    std::printf("statements per main window: %.2f (%lld committed for %d pages, %lld in as long idle)\n",
                double(loaded - idleEnd - idle) / kCountedPages, loaded - idleEnd, kCountedPages, idle);
    return 0;
}
VBI_GCC12_RESTRICT_END
