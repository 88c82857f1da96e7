/*
 * Runs the server binary as a child process for one test. The constructor makes a private folder
 * under /tmp, writes the configuration there, forks and execs the binary with its output going to
 * server.out in that folder, then polls until the port accepts connections or the child exits.
 * running and stop reap the child with waitpid and keep its exit status; the destructor stops a
 * child still running and removes the folder.
 */
#include "support/server_process.hpp"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vbi::test {

bool portInUse(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A successful connect is the only test: anything accepting on the port counts.
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

std::string configFor(const std::string& address, const std::string& user, const std::string& password, int port) {
    return "[CONFIGURACOES]\nPorta=" + std::to_string(port) + "\nEnderecoServidor=" + address + "\nUsuario=" + user +
           "\nSenha=" + password + "\nSenha_Criptografada=N\nEnderecoEscuta=127.0.0.1\n";
}

ServerProcess::ServerProcess(const std::string& configIni, int port, bool withLogFolder) : port_(port) {
    char pattern[] = "/tmp/vbi-server.XXXXXX";
    folder_ = ::mkdtemp(pattern);
    // An empty configIni writes no file, so --config then names a file that does not exist.
    if (!configIni.empty()) std::ofstream(folder_ / "CONFIG.INI") << configIni;
    if (withLogFolder) std::filesystem::create_directory(folder_ / "Log");
    const std::string config = (folder_ / "CONFIG.INI").string();
    const std::string log = (folder_ / "server.out").string();
    pid_ = ::fork();
    if (pid_ == 0) {
        // In the child, standard output and error both go to server.out, truncated at each start;
        // if execl fails the child exits with 127, which running then reports.
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::execl(VBI_SERVER_BINARY, VBI_SERVER_BINARY, "--config", config.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        // A child that exited returns without an error, so the test can inspect its status and
        // output.
        if (!running()) return;
        if (portInUse(port_)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // After 60 seconds with neither, the constructor throws with the server's output so far.
    throw std::runtime_error("server did not start listening: " + output());
}

ServerProcess::~ServerProcess() {
    if (running()) stop();
    std::error_code ec;
    // Errors removing the folder are ignored through the error_code overload.
    std::filesystem::remove_all(folder_, ec);
}

bool ServerProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // The exit code for a normal exit, or 128 plus the signal, e.g. 143 for SIGTERM (15).
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // pid_ is cleared once reaped, so later calls answer false without calling waitpid again.
        pid_ = -1;
        return false;
    }
    return true;
}

int ServerProcess::stop() {
    // stop blocks until the child ends; once reaped, a second call only returns the kept status.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
    }
    return status_;
}

std::string ServerProcess::output() const {
    std::ifstream in(folder_ / "server.out");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace vbi::test
