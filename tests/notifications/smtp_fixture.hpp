#pragma once
// A real SMTP server (python3-aiosmtpd) on loopback for one test, plain, with
// implicit TLS or offering STARTTLS, with a certificate made by the test.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vbi::test {

// A self-signed certificate and key for `host` (an IP address), in a folder of its own.
struct TestCertificate {
    explicit TestCertificate(const std::string& host);
    ~TestCertificate();
    std::filesystem::path folder, cert, key;
};

class SmtpServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;                        // 0: a free port
        bool implicitTls = false;
        bool starttls = false;
        std::string user{}, password{};      // empty: no login offered
        double delaySeconds = 0;             // before answering DATA
    };

    // Throws std::runtime_error when the server does not come up.
    SmtpServer(const Options& options, const TestCertificate* certificate = nullptr);
    ~SmtpServer();

    const std::string& host() const { return host_; }
    int port() const { return port_; }
    // The accepted messages, waiting up to `waitSeconds` for at least `atLeast`.
    std::vector<nlohmann::json> messages(size_t atLeast = 0, int waitSeconds = 10) const;

private:
    std::string host_;
    int port_;
    std::filesystem::path outdir_;
    pid_t pid_ = -1;
};

// A random address of the loopback network other than 127.0.0.1, so that a
// fixed port (587) can be taken without colliding with anyone else.
std::string randomLoopbackAddress();

}  // namespace vbi::test
