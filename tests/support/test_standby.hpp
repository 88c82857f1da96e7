#pragma once
// A streaming standby of the test cluster on loopback, for the reads that go
// to standbys and for benchmarks: a copy taken with pg_basebackup -R on a
// replication slot of its own (scripts/pg standby), on a free port, stopped
// and removed with its slot at the end.
#include <string>

#include "database/database.hpp"

namespace vbi::test {

class TestStandby {
public:
    // `atrasoReplaySegundos`: how long a standby query may hold back replay
    // before the standby cancels it (max_standby_streaming_delay).
    explicit TestStandby(int atrasoReplaySegundos = 30);
    ~TestStandby();
    TestStandby(const TestStandby&) = delete;
    TestStandby& operator=(const TestStandby&) = delete;

    // host:port/database of the standby, as EnderecoServidorLeitura names it.
    std::string address(const std::string& database) const;
    // The standby's superuser in `database`.
    db::ConnectionSettings superuser(const std::string& database) const;
    // Runs SQL as the superuser on the standby (reads, replay control).
    db::ResultSet query(const std::string& database, const std::string& sql) const;

    void stop();
    void start();
    // Waits until the standby has received and replayed everything the primary has written.
    void waitForReplay() const;

private:
    void pg(const std::string& arguments) const;

    std::string folder_;
    std::string slot_;
    int port_;
    int atraso_;
};

}  // namespace vbi::test
