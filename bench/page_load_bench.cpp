// The first page in Debian's Chromium against the real server binary on
// loopback: bytes on the wire and time until ready of the login page and of
// the main window, with a cold and a warm browser cache (goals for the login
// page, cold: under 150 KB and ready within 300 ms). The browser side is
// page_load.mjs beside this file, which prints the figures.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/company.hpp"
#include "support/server_process.hpp"

int main() {
    if (!std::filesystem::exists("/usr/bin/chromium")) {
        std::puts("page load: Debian's chromium is not installed");
        return 1;
    }
    vbi::test::TestDatabase database("bench_page_load");
    vbi::test::preparaUsuariosDemo(database);
    const vbi::db::ConnectionSettings s = database.settings();
    const int port = vbi::test::freePort();
    vbi::test::ServerProcess server(vbi::test::configFor(s.address, s.user, s.password, port), port);
    const std::string script = (std::filesystem::path(VBI_SOURCE_DIR) / "bench/page_load.mjs").string();
    const std::string command = "node " + script + " http://127.0.0.1:" + std::to_string(port) + "/ ADMIN admin";
    std::fflush(stdout);
    return std::system(command.c_str()) == 0 ? 0 : 1;
}
