/*
 * Runs a Python SMTP server as a child process for one test and makes a self-signed certificate
 * with the openssl command line, each in a fresh temporary folder that its destructor removes. The
 * server's constructor turns the options into command-line flags, forks and execs the script, then
 * polls for a READY file in its output folder for up to 15 s. If the child exits first or the time
 * runs out, the child is killed and reaped and the constructor throws. messages() polls the same
 * folder, where each accepted message is one .json file, and parses the files in file-name order.
 */
#include "smtp_fixture.hpp"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/server_process.hpp"

namespace vbi::test {
namespace {

// mkdtemp overwrites the trailing six X characters in place and creates the directory with
// owner-only permissions, so each call yields a new folder; a null return becomes an exception.
std::filesystem::path freshFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

// Each octet is drawn from 2 to 250, so the second octet is never 0 and the result can never be
// 127.0.0.1.
std::string randomLoopbackAddress() {
    std::random_device rd;
    std::uniform_int_distribution<int> byte(2, 250);
    return "127." + std::to_string(byte(rd)) + "." + std::to_string(byte(rd)) + "." + std::to_string(byte(rd));
}

TestCertificate::TestCertificate(const std::string& host) : folder(freshFolder("vbi-cert-")) {
    cert = folder / "cert.pem";
    key = folder / "key.pem";
    // -nodes writes the key unencrypted so the server can load it without a passphrase, and the
    // subjectAltName is an IP entry so a client connecting by address can match it; output is
    // discarded and only the exit status is checked.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=" + host +
                                " -addext subjectAltName=IP:" + host + " -keyout " + key.string() + " -out " +
                                cert.string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
}

// The error_code overload keeps the destructor from throwing if the folder is already gone.
TestCertificate::~TestCertificate() {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

SmtpServer::SmtpServer(const Options& o, const TestCertificate* certificate)
    : host_(o.host), port_(o.port ? o.port : freePort()), outdir_(freshFolder("vbi-smtp-")) {
    std::vector<std::string> args = {"/usr/bin/python3", std::string(VBI_SOURCE_DIR) + "/tests/notifications/smtp_server.py",
                                     host_, std::to_string(port_), outdir_.string()};
    if (o.implicitTls || o.starttls) {
        if (!certificate) throw std::invalid_argument("TLS needs a certificate");
        args.insert(args.end(), {o.implicitTls ? "--implicit-tls" : "--starttls", certificate->cert.string(),
                                 certificate->key.string()});
    }
    if (!o.user.empty()) args.insert(args.end(), {"--login", o.user, o.password});
    if (o.delaySeconds > 0) args.insert(args.end(), {"--delay", std::to_string(o.delaySeconds)});

    // The child builds argv from its own copy of args and execs the interpreter; _exit(127) ends
    // the child without running the parent's destructors if execv fails.
    pid_ = fork();
    if (pid_ == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!std::filesystem::exists(outdir_ / "READY")) {
        // A WNOHANG wait returning the child's pid means the server exited before writing READY;
        // pid_ is reset to -1 before throwing.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_ || std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            throw std::runtime_error("the SMTP server did not start on " + host_ + ":" + std::to_string(port_));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// SIGTERM and then a blocking wait reap the child before its output folder is deleted.
SmtpServer::~SmtpServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(outdir_, ec);
}

// With atLeast 0 this returns at once; on timeout it returns however many files exist rather than
// throwing.
std::vector<nlohmann::json> SmtpServer::messages(size_t atLeast, int waitSeconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
    while (true) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(outdir_))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        if (files.size() >= atLeast || std::chrono::steady_clock::now() > deadline) {
            std::sort(files.begin(), files.end());
            std::vector<nlohmann::json> out;
            for (const auto& f : files) out.push_back(nlohmann::json::parse(std::ifstream(f)));
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace vbi::test
