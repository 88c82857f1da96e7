// The phone commands under load on loopback, beside browsers logging in and
// out, and through a restart of PostgreSQL. The test stops and starts a
// cluster of its own, so that no other test loses its database.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "base/compiler_warnings.hpp"
#include "navigation/menu.hpp"
#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

constexpr int kPhones = 32;
constexpr int kCallsPerPhone = 200;  // of each command
constexpr int kBrowsers = 20;
constexpr const char* kFalse = "{false}";

// A private cluster for this test; the test support reads its address from the environment.
class PrivateCluster {
public:
    PrivateCluster() {
        for (const char* name : kEnv) saved_.emplace_back(std::getenv(name) ? std::getenv(name) : "");
        char pattern[] = "/tmp/vbi-load-pg.XXXXXX";
        dir_ = ::mkdtemp(pattern);
        port_ = test::freePort();
        if (!pg("start " + dir_.string() + " " + std::to_string(port_))) throw std::runtime_error("cluster did not start");
        std::ifstream pw(dir_ / "superuser.pw");
        std::string password;
        pw >> password;
        ::setenv("VBI_TEST_PGHOST", (dir_ / "socket").c_str(), 1);
        ::setenv("VBI_TEST_PGPORT", std::to_string(port_).c_str(), 1);
        ::setenv("VBI_TEST_PGPASSWORD", password.c_str(), 1);
    }
    ~PrivateCluster() {
        pg("stop " + dir_.string());
        std::filesystem::remove_all(dir_);
        for (size_t i = 0; i < saved_.size(); ++i) ::setenv(kEnv[i], saved_[i].c_str(), 1);
    }
    bool stop() { return pg("stop " + dir_.string()); }
    bool start() { return pg("start " + dir_.string() + " " + std::to_string(port_)); }

private:
    static bool pg(const std::string& args) {
        return std::system((std::string(VBI_SOURCE_DIR) + "/scripts/pg " + args + " >/dev/null").c_str()) == 0;
    }
    static constexpr const char* kEnv[] = {"VBI_TEST_PGHOST", "VBI_TEST_PGPORT", "VBI_TEST_PGPASSWORD"};
    std::vector<std::string> saved_;  // the shared cluster's address, given back at the end
    std::filesystem::path dir_;
    int port_ = 0;
};

std::string usuario(int i) { return std::to_string(101 + i % kBrowsers); }

// What went wrong, kept for one report at the end.
struct Problems {
    void add(const std::string& text) {
        std::lock_guard lock(mutex);
        if (list.size() < 20) list.push_back(text);
        ++count;
    }
    std::mutex mutex;
    std::vector<std::string> list;
    int count = 0;
};

// True when the reply is one the command table allows.
bool partReply(const httplib::Result& r, bool logout, const std::string& user) {
    if (!r) return false;
    if (r->status == 500) return r->body == kFalse;
    if (r->status != 200) return false;
    if (!logout) return r->body == R"({"seq_pla_usuario":")" + user + R"(","bResponse":"true"})";
    static const std::regex ok(R"re(\{"seq_pla_usuario":"(\d+)","sessionid":"[0-9a-f]{32}","bResponse":"true"\})re");
    std::smatch m;
    return std::regex_match(r->body, m, ok) && m[1] == user;
}

class PhoneLoad : public ::testing::Test {
protected:
    VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
    void SetUp() override {
        std::vector<test::Usuario> usuarios;
        for (int i = 0; i < kBrowsers; ++i) usuarios.push_back({usuario(i), "U" + usuario(i), "senha" + usuario(i), "1"});
        database_ = std::make_unique<test::TestDatabase>("phone_load");
        test::preparaEmpresa(*database_, usuarios);
        // The built-in menu exists before the first logins: simultaneous first
        // logins on an empty schema race to create it (a known fault of the
        // menu routine, not of the commands under test here).
        nav::criaMenuPadrao(database_->db(), [](const std::string&) {});
        const db::ConnectionSettings s = database_->settings();
        const int port = test::freePort();
        server_ = std::make_unique<test::ServerProcess>(test::configFor(s.address, s.user, s.password, port) + "ConexoesBanco=24\n", port);
        ASSERT_TRUE(server_->running()) << server_->output();
    }
    VBI_GCC12_RESTRICT_END
    void TearDown() override {
        server_.reset();
        database_.reset();
    }

    httplib::Result call(httplib::Client& client, int phone, int n) {
        const std::string user = usuario(phone);
        if (n % 2 == 0)
            return client.Get("/validalogin", httplib::Params{{"usuario", "U" + user}, {"senha", "senha" + user}, {"plataforma", "android"},
                                                              {"IMEI", "imei-" + std::to_string(phone)}, {"token", "tok-" + std::to_string(n)}},
                              httplib::Headers{});
        return client.Get("/logout", httplib::Params{{"idUsuario", user}}, httplib::Headers{});
    }

    long long count(const std::string& sql) { return database_->db().open(sql).front()["N"].asInt(); }

    PrivateCluster cluster_;
    std::unique_ptr<test::TestDatabase> database_;
    std::unique_ptr<test::ServerProcess> server_;
};

TEST_F(PhoneLoad, CommandsAnswerAsTheTableSaysUnderLoadAndThroughADatabaseRestart) {
    Problems problems;
    std::atomic<int> phonesRunning{kPhones};
    std::atomic<long long> successes{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kPhones; ++p)
        threads.emplace_back([&, p] {
            httplib::Client client("127.0.0.1", server_->port());
            client.set_keep_alive(true);
            for (int n = 0; n < 2 * kCallsPerPhone; ++n) {
                const httplib::Result r = call(client, p, n);
                if (!partReply(r, n % 2 == 1, usuario(p)))
                    problems.add("phone " + std::to_string(p) + " call " + std::to_string(n) + ": " +
                                 (r ? std::to_string(r->status) + " " + r->body : "no answer"));
                else if (r->status == 200)
                    ++successes;
            }
            --phonesRunning;
        });
    std::atomic<int> browserLogins{0};
    for (int b = 0; b < kBrowsers; ++b)
        threads.emplace_back([&, b] {
            const std::string user = usuario(b);
            for (int round = 0; round < 200 && phonesRunning > 0; ++round) {
                try {
                    test::Browser browser(server_->port());
                    if (browser.open() != 200) problems.add("browser page");
                    const test::Answer login = browser.login("U" + user, "senha" + user);
                    if (login.status != 200 || !login.alerts().empty()) problems.add("browser login " + login.commands.dump());
                    if (browser.open() != 200) problems.add("browser main window");
                    ++browserLogins;
                    const std::string main = browser.screenOf("TMainForm");
                    // A phone's "/logout" may have ended the session meanwhile: 401, and the login form.
                    if (main.empty()) continue;
                    const int status = browser.event(main, "logout").status;
                    if (status != 200 && status != 401) problems.add("browser logout " + std::to_string(status));
                } catch (const std::exception& e) {
                    problems.add(std::string("browser: ") + e.what());
                }
            }
        });
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(problems.count, 0) << ::testing::PrintToString(problems.list);
    EXPECT_GE(successes.load(), kPhones * kCallsPerPhone) << "every validalogin succeeds";
    EXPECT_GT(browserLogins.load(), kBrowsers);
    EXPECT_EQ(count("SELECT COUNT(*) AS N FROM (SELECT 1 FROM USER_DEVICE GROUP BY SEQ_PLA_USUARIO, IMEI HAVING COUNT(*) > 1) D"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS N FROM USER_DEVICE"), kPhones);
    // Every session ended: by its logout or by a phone's. None is left open.
    EXPECT_EQ(count("SELECT COUNT(*) AS N FROM SESSION_CONTROL WHERE ACTIVE = 1 OR LOGOUT_TIME IS NULL"), 0);
    EXPECT_GE(count("SELECT COUNT(*) AS N FROM SESSION_CONTROL"), browserLogins.load());

    // PostgreSQL stops in the middle of the calls: "{false}" with status 500,
    // the server goes on, and the commands succeed again once it is back.
    std::atomic<bool> calling{true};
    std::atomic<long long> failures{0};
    Problems restart;
    threads.clear();
    for (int p = 0; p < 8; ++p)
        threads.emplace_back([&, p] {
            httplib::Client client("127.0.0.1", server_->port());
            for (int n = 0; calling; ++n) {
                const httplib::Result r = call(client, p, n);
                if (!partReply(r, n % 2 == 1, usuario(p))) restart.add(r ? std::to_string(r->status) + " " + r->body : "no answer");
                else if (r->status == 500 && n % 2 == 0) ++failures;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(cluster_.stop());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(server_->running());
    ASSERT_TRUE(cluster_.start());
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    calling = false;
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(restart.count, 0) << ::testing::PrintToString(restart.list);
    EXPECT_GT(failures.load(), 0) << "the logins failed while the database was away";
    EXPECT_TRUE(server_->running());

    httplib::Client client("127.0.0.1", server_->port());
    for (int p = 0; p < kPhones; ++p) {
        const httplib::Result r = call(client, p, 0);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200) << r->body;
    }
}

}  // namespace
}  // namespace vbi
