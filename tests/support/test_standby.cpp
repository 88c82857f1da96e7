/*
 * Builds a streaming standby of the test cluster through scripts/pg, giving it its own folder,
 * replication slot and free port. The primary's host, port and password are always reread from the
 * same settings TestDatabase uses. Tests can query the standby as superuser, stop and restart it,
 * and wait for it to catch up. The destructor stops it, drops its slot on the primary and deletes
 * the folder, ignoring any failures.
 */
#include "support/test_standby.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <unistd.h>

#include "support/server_process.hpp"
#include "support/test_database.hpp"

namespace vbi::test {
namespace {

// Closes the quote, adds an escaped quote and reopens it at each single quote, so it's becomes
// 'it'\''s' and the shell reads it as one word.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// host, port and password of the primary, from its connection settings (host:port/database).
struct Primary {
    std::string host;
    std::string port;
    std::string password;
};

// Splits at the last slash and then at the last colon, so h:5433/postgres gives host h and port
// 5433.
Primary primary() {
    const db::ConnectionSettings s = TestDatabase::clusterSettings("postgres");
    const std::string hostPort = s.address.substr(0, s.address.rfind('/'));
    const size_t colon = hostPort.rfind(':');
    return {hostPort.substr(0, colon), hostPort.substr(colon + 1), s.password};
}

}  // namespace

TestStandby::TestStandby(int atrasoReplaySegundos) : port_(freePort()), atraso_(atrasoReplaySegundos) {
    // A per-process counter combined with the PID keeps folders and slots unique across standbys
    // in one process and across processes.
    static int created = 0;
    const std::string id = std::to_string(::getpid()) + "_" + std::to_string(++created);
    folder_ = "/tmp/vbi-standby-" + id;
    slot_ = "vbi_teste_" + id;
    std::filesystem::remove_all(folder_);
    const Primary p = primary();
    pg("standby " + shellQuoted(folder_) + " " + std::to_string(port_) + " " + shellQuoted(p.host) + " " + p.port + " " +
       slot_ + " " + std::to_string(atraso_));
}

TestStandby::~TestStandby() {
    try {
        pg("stop " + shellQuoted(folder_));
        // The slot is dropped only after the standby has stopped; a slot left behind keeps the
        // primary holding WAL for it.
        db::Database(TestDatabase::clusterSettings("postgres"), 1)
            .execute("SELECT pg_drop_replication_slot(slot_name) FROM pg_replication_slots WHERE slot_name = '" + slot_ + "'");
    } catch (...) {
        // The cluster is thrown away after the run anyway.
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void TestStandby::pg(const std::string& arguments) const {
    // The password reaches the script through its environment, not its arguments.
    const std::string command = "PGPASSWORD=" + shellQuoted(primary().password) + " " VBI_SOURCE_DIR "/scripts/pg " + arguments;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("scripts/pg " + arguments + " failed");
}

std::string TestStandby::address(const std::string& database) const {
    return "127.0.0.1:" + std::to_string(port_) + "/" + database;
}

db::ConnectionSettings TestStandby::superuser(const std::string& database) const {
    return {address(database), "postgres", primary().password};
}

db::ResultSet TestStandby::query(const std::string& database, const std::string& sql) const {
    return db::Database(superuser(database), 1).open(sql);
}

void TestStandby::stop() { pg("stop " + shellQuoted(folder_)); }

// The copy is made already: this only starts it again.
void TestStandby::start() { pg("standby " + shellQuoted(folder_) + " " + std::to_string(port_)); }

void TestStandby::waitForReplay() const {
    // The target is the primary's write position at the time of the call. The loop then polls
    // every 50 ms until replay and receipt both reach it, and throws after 60 s.
    const std::string lsn =
        db::Database(TestDatabase::clusterSettings("postgres"), 1).open("SELECT pg_current_wal_lsn()::text AS L").front()["L"].str();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Received too: after a start, the standby streams again before it can tell its lag.
    const std::string caughtUp = "SELECT pg_last_wal_replay_lsn() >= '" + lsn + "'::pg_lsn AND pg_last_wal_receive_lsn() >= '" + lsn +
                                 "'::pg_lsn AS OK";
    while (query("postgres", caughtUp).front()["OK"].str() != "t") {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("the standby did not catch up");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace vbi::test
