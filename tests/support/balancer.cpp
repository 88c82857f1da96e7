#include "support/balancer.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/server_process.hpp"

namespace vbi::test {

Balancer::Balancer(int port, const std::vector<std::pair<std::string, int>>& processes) : port_(port) {
    char pattern[] = "/tmp/vbi-nginx.XXXXXX";
    prefix_ = ::mkdtemp(pattern);
    // Started as root, nginx's workers run as nobody and must reach their temporary folders.
    std::filesystem::permissions(prefix_, std::filesystem::perms::all);
    std::string command = std::string(VBI_SOURCE_DIR) + "/scripts/nginx-config " + prefix_.string() + " 127.0.0.1:" +
                          std::to_string(port);
    for (const auto& [name, p] : processes) command += " " + name + "=127.0.0.1:" + std::to_string(p);
    // The generator's output is redirected into nginx.conf in the prefix folder, and a nonzero
    // exit throws before anything is forked.
    if (std::system((command + " > " + (prefix_ / "nginx.conf").string()).c_str()) != 0)
        throw std::runtime_error("scripts/nginx-config failed");
    // The child runs nginx with "daemon off;" so that pid_ is nginx itself, which lets the
    // destructor signal it and reap it with waitpid; if exec fails the child exits with 127.
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execlp("nginx", "nginx", "-p", prefix_.c_str(), "-e", (prefix_ / "error.log").c_str(), "-c",
                 (prefix_ / "nginx.conf").c_str(), "-g", "daemon off;", nullptr);
        ::_exit(127);
    }
    // Polls for up to 200 × 50 ms = 10 s until the port accepts connections.
    for (int i = 0; i < 200 && !portInUse(port_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!portInUse(port_)) throw std::runtime_error("nginx did not start");
}

std::string Balancer::errorLog() const {
    std::ifstream in(prefix_ / "error.log");
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

Balancer::~Balancer() {
    ::kill(pid_, SIGQUIT);
    ::waitpid(pid_, nullptr, 0);
    std::filesystem::remove_all(prefix_);
}

}  // namespace vbi::test
