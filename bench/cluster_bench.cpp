// Several server processes behind nginx on this machine: rounds per second of
// a mixed browser workload (login, main window, the session list screen, logout)
// with 1, 2 and 3 processes behind the balancer, against one process reached
// directly; and the latency the balancer adds to a request at the median
// (goal: under 1 ms).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <httplib.h>
#include <memory>
#include <thread>
#include <vector>

#include "base/compiler_warnings.hpp"
#include "median_rounds.hpp"
#include "support/balancer.hpp"
#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace {

using namespace vbi;

constexpr int kClients = 16;
constexpr auto kMeasure = std::chrono::seconds(6);
constexpr int kLatencyRounds = 2000;

std::string usuario(int i) { return std::to_string(2001 + i); }

// Rounds of the workload per second, kClients browsers on that port.
VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
double roundsPerSecond(int port) {
    std::atomic<long> rounds{0};
    const auto end = std::chrono::steady_clock::now() + kMeasure;
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            while (std::chrono::steady_clock::now() < end) {
                try {
                    test::Browser browser(port);
                    browser.open();
                    browser.login("U" + usuario(c), "senha" + usuario(c));
                    browser.open();
                    browser.post("/open", {{"form", "fmControleSessao"}});
                    if (browser.event(browser.screenOf("TMainForm"), "logout").status == 200) ++rounds;
                } catch (const std::exception&) {
                }
            }
        });
    for (std::thread& t : clients) t.join();
    return static_cast<double>(rounds) / std::chrono::duration<double>(kMeasure).count();
}
VBI_GCC12_RESTRICT_END

}  // namespace

VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
int main() {
    test::TestDatabase database("cluster_bench");
    std::vector<test::Usuario> usuarios;
    for (int i = 0; i < kClients; ++i) usuarios.push_back({usuario(i), "U" + usuario(i), "senha" + usuario(i), "9"});
    test::preparaEmpresa(database, usuarios);
    const db::ConnectionSettings s = database.settings();

    std::vector<std::unique_ptr<test::ServerProcess>> processes;
    std::vector<std::pair<std::string, int>> names;
    for (int i = 1; i <= 3; ++i) {
        const int port = test::freePort();
        processes.push_back(std::make_unique<test::ServerProcess>(
            test::configFor(s.address, s.user, s.password, port) + "NomeProcesso=p" + std::to_string(i) +
                "\nProxyConfiavel=127.0.0.1\nConexoesBanco=12\n",
            port));
        names.emplace_back("p" + std::to_string(i), port);
    }

    const double direct = roundsPerSecond(names[0].second);
    std::printf("workload rounds/s, %d browsers: one process directly %.1f\n", kClients, direct);
    for (size_t n = 1; n <= names.size(); ++n) {
        const test::Balancer nginx(test::freePort(), {names.begin(), names.begin() + static_cast<long>(n)});
        const double behind = roundsPerSecond(nginx.port());
        std::printf("  %zu process(es) behind nginx: %.1f (%.2f x direct)\n", n, behind, behind / direct);
    }

    const test::Balancer nginx(test::freePort(), {names[0]});
    httplib::Client directClient("127.0.0.1", names[0].second), balancedClient("127.0.0.1", nginx.port());
    directClient.set_keep_alive(true);
    balancedClient.set_keep_alive(true);
    const auto alive = [](httplib::Client& client) -> size_t {
        const httplib::Result r = client.Get("/alive");
        return r && r->status == 204 ? 1 : 0;
    };
    const std::vector<double> medians =
        bench::medianMs({[&] { return alive(directClient); }, [&] { return alive(balancedClient); }}, kLatencyRounds);
    std::printf("GET /alive median: direct %.3f ms, through nginx %.3f ms: the balancer adds %.3f ms (goal: under 1 ms); ratio %.2f\n",
                medians[0], medians[1], medians[1] - medians[0], medians[1] / medians[0]);
    for (auto& p : processes) p->stop();
}
VBI_GCC12_RESTRICT_END
