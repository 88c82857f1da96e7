/*
 * Gives each test group its own database on the test cluster. A one-connection admin session on
 * the postgres database drops and recreates it, and then a four-connection pool opens on it. The
 * destructor closes that pool before the drop.
 */
#include "support/test_database.hpp"

#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace vbi::test {
namespace {

// Throws when the variable is missing or empty, so a run outside the test script stops instead of
// reaching some other server.
std::string env(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set: run the tests through scripts/test");
    return value;
}

void adminExec(const std::string& sql) {
    db::Database admin(TestDatabase::clusterSettings("postgres"), 1);
    admin.execute(sql);
}

}  // namespace

db::ConnectionSettings TestDatabase::clusterSettings(const std::string& database) {
    return {env("VBI_TEST_PGHOST") + ":" + env("VBI_TEST_PGPORT") + "/" + database, "postgres",
            env("VBI_TEST_PGPASSWORD")};
}

TestDatabase::TestDatabase(const std::string& name, const std::string& encoding)
    : name_("t_" + name + "_" + std::to_string(::getpid())) {
    adminExec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    adminExec("CREATE DATABASE " + name_ +
              (encoding.empty() ? "" : " ENCODING '" + encoding + "' LOCALE 'C' TEMPLATE template0"));
    db_ = std::make_unique<db::Database>(settings(), 4);
}

TestDatabase::~TestDatabase() {
    // Closing the pool first means the forced drop meets none of this object's own connections.
    db_.reset();
    try {
        adminExec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (...) {
        // The cluster is thrown away after the run anyway.
    }
}

db::ConnectionSettings TestDatabase::settings() const { return clusterSettings(name_); }

void TestDatabase::exec(const std::string& sql) { db_->execute(sql); }

}  // namespace vbi::test
