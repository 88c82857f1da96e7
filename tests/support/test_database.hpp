#pragma once
// A fresh database on the test cluster for one group of tests, dropped at the
// end. The cluster is the private one the test command starts; its address
// comes from VBI_TEST_PGHOST, VBI_TEST_PGPORT and VBI_TEST_PGPASSWORD.
#include <memory>
#include <string>

#include "database/database.hpp"

namespace vbi::test {

class TestDatabase {
public:
    // `name` becomes part of the database name; orafce is not created, so the
    // server's own start-up work can be tested on a truly empty schema.
    // `encoding` ("LATIN1", "WIN1252"): the database keeps its text in that
    // encoding instead of the cluster's.
    explicit TestDatabase(const std::string& name, const std::string& encoding = "");
    ~TestDatabase();

    const std::string& name() const { return name_; }
    db::ConnectionSettings settings() const;       // as CONFIG.INI would give them
    db::Database& db() { return *db_; }
    // Runs SQL as the cluster's superuser in this database (fixtures).
    void exec(const std::string& sql);

    static db::ConnectionSettings clusterSettings(const std::string& database);

private:
    std::string name_;
    std::unique_ptr<db::Database> db_;
};

}  // namespace vbi::test
