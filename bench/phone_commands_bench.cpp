// "/validalogin" on the real server binary: requests per second with 1 and
// with 32 concurrent phone clients on loopback (goal: 32 clients reach at
// least 3 times the single client's rate on 2 cores, so that no lock of ours
// serialises the requests). Each client is its own phone: its own IMEI.
#include <atomic>
#include <httplib.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <thread>
#include <vector>

#include "support/company.hpp"
#include "support/server_process.hpp"

namespace {

constexpr int kMaxClients = 32;
constexpr auto kMeasure = std::chrono::seconds(4);

// CPU seconds used so far by a process (user + system), from /proc.
double cpuSeconds(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::istringstream fields(text.substr(end + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) fields >> skip;  // state .. cmajflt
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU of everything a request runs on: the bench's clients, the server and
// the database backends of the test database (the machine is shared, so its
// total says nothing).
struct CpuMeter {
    pid_t server;
    std::vector<long> backends;
    double now() const {
        double total = cpuSeconds(::getpid()) + cpuSeconds(server);
        for (const long pid : backends) total += cpuSeconds(pid);
        return total;
    }
};

struct Measure {
    double perSecond;
    double cores;  // CPU seconds used per second of measurement
};

Measure requestsPerSecond(int port, int clients, const CpuMeter& meter) {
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
    const double cpuBefore = meter.now();
    std::this_thread::sleep_for(kMeasure);
    const double cpu = meter.now() - cpuBefore;
    const long done = answered;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    stop = true;
    for (std::thread& t : threads) t.join();
    if (failed) std::printf("  (%ld requests failed with %d clients)\n", failed.load(), clients);
    return {done / seconds, cpu / seconds};
}

}  // namespace

int main() {
    vbi::test::TestDatabase database("bench_phone");
    vbi::test::preparaEmpresa(database, {{"2", "ANA", "ana123", "1"}});
    const vbi::db::ConnectionSettings s = database.settings();
    const int port = vbi::test::freePort();
    vbi::test::ServerProcess server(vbi::test::configFor(s.address, s.user, s.password, port), port);

    CpuMeter meter{server.pid(), {}};
    requestsPerSecond(port, kMaxClients, meter);  // warm up: pool, devices registered
    for (const auto row : database.db().open("SELECT pid AS PID FROM pg_stat_activity WHERE datname = current_database()"))
        meter.backends.push_back(row["PID"].asInt());
    const Measure one = requestsPerSecond(port, 1, meter);
    const Measure many = requestsPerSecond(port, kMaxClients, meter);
    std::printf("/validalogin: %.0f requests/s with 1 client, %.0f requests/s with %d clients: ratio %.2f (goal >= 3)\n", one.perSecond,
                many.perSecond, kMaxClients, many.perSecond / one.perSecond);
    std::printf("CPU of clients, server and database: %.2f cores with 1 client, %.2f cores with %d clients (of %u); "
                "requests per CPU second: %.0f and %.0f\n",
                one.cores, many.cores, kMaxClients, std::thread::hardware_concurrency(), one.perSecond / one.cores,
                many.perSecond / many.cores);
    return 0;
}
