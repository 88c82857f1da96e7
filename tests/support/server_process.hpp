#pragma once
// The real server binary, started for a test in a folder of its own with the
// CONFIG.INI the test writes, on a free loopback port.
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace vbi::test {

// A free TCP port on 127.0.0.1 at the time of asking.
int freePort();
// True when something accepts connections on 127.0.0.1:port.
bool portInUse(int port);

class ServerProcess {
public:
    // Writes `configIni` to <folder>/CONFIG.INI (nothing when empty), creates
    // <folder>/Log when `withLogFolder`, starts the binary with --config and
    // waits until it accepts connections on `port` (or exits).
    ServerProcess(const std::string& configIni, int port, bool withLogFolder = true);
    ~ServerProcess();

    // Sends SIGTERM and returns the exit status.
    int stop();
    bool running();
    std::string output() const;  // everything it printed so far
    const std::filesystem::path& folder() const { return folder_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

private:
    std::filesystem::path folder_;
    int port_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// A CONFIG.INI for the given database settings and port.
std::string configFor(const std::string& address, const std::string& user, const std::string& password, int port);

}  // namespace vbi::test
