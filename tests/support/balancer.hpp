#pragma once
// Debian's nginx in front of several server processes on loopback, run
// unprivileged in a folder of its own with the configuration that
// scripts/nginx-config prints.
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace vbi::test {

class Balancer {
public:
    // Listens on 127.0.0.1:port; `processes`: each process's NomeProcesso and port.
    Balancer(int port, const std::vector<std::pair<std::string, int>>& processes);
    ~Balancer();  // stops nginx gracefully and removes its folder
    int port() const { return port_; }
    // What nginx logged (upstreams it found down, ...).
    std::string errorLog() const;

private:
    int port_;
    std::filesystem::path prefix_;
    pid_t pid_ = -1;
};

}  // namespace vbi::test
