// Every dashboard has an address: after a login, by the start URL or by the
// login form, the desktop opens the dashboard "iddashboard" names, only when
// the value is a number and the user holds the grant of its menu option.
#include <gtest/gtest.h>

#include "dashboard_view_fixture.hpp"
#include "support/browser.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

class DashboardAddress : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("dashboard_endereco");
        test::preparaDashboards(*database_);
        const db::ConnectionSettings s = database_->settings();
        const int port = test::freePort();
        server_ = new test::ServerProcess(test::configFor(s.address, s.user, s.password, port), port);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete database_;
    }

    // Captions of the tabs the page opens as it loads.
    static std::vector<std::string> abasAbertas(const test::Browser& b) {
        std::vector<std::string> abas;
        for (const nlohmann::json& c : b.pageCommands())
            if (c["cmd"] == "openTab") abas.push_back(c["caption"]);
        return abas;
    }

    static test::TestDatabase* database_;
    static test::ServerProcess* server_;
};

test::TestDatabase* DashboardAddress::database_ = nullptr;
test::ServerProcess* DashboardAddress::server_ = nullptr;

TEST_F(DashboardAddress, TheStartUrlOpensAGrantedDashboardAndNothingElse) {
    const struct {
        const char* usuario;
        const char* senha;
        const char* id;
        std::vector<std::string> abas;
    } casos[] = {
        {"ana", "a", "500", {"Vendas"}},
        {"ana", "a", "501", {"Quebrado"}},
        {"rui", "r", "500", {}},           // no grant for it
        {"ana", "a", "999", {}},           // no such dashboard
        {"ana", "a", "500%20OR%201%3D1", {}},  // digits only
        {"ana", "a", "500%27", {}},
        {"ana", "a", "-500", {}},
        {"ana", "a", "", {}},
    };
    for (const auto& c : casos) {
        test::Browser b(server_->port());
        ASSERT_EQ(b.open(std::string("/?usuario=") + c.usuario + "&senha=" + c.senha + "&iddashboard=" + c.id), 200);
        ASSERT_FALSE(b.screenOf("TMainForm").empty()) << c.id;
        EXPECT_EQ(abasAbertas(b), c.abas) << c.usuario << " " << c.id;
        for (const nlohmann::json& comando : b.pageCommands()) EXPECT_NE(comando["cmd"], "alert") << comando.dump();  // no error either
        // It opens once: loading the page again shows the main window alone.
        b.open();
        EXPECT_TRUE(abasAbertas(b).empty()) << c.id;
    }
}

TEST_F(DashboardAddress, TheLoginFormOpensTheDashboardOfTheAddressItWasLoadedWith) {
    test::Browser b(server_->port());
    ASSERT_EQ(b.open("/?iddashboard=500"), 200);
    ASSERT_FALSE(b.screenOf("TfmLogin").empty());
    const test::Answer login = b.login("ana", "a");
    ASSERT_FALSE(login.first("navigate").is_null()) << login.commands.dump();
    b.open();
    EXPECT_EQ(abasAbertas(b), std::vector<std::string>{"Vendas"});

    test::Browser rui(server_->port());
    rui.open("/?iddashboard=500");
    rui.login("rui", "r");
    rui.open();
    ASSERT_FALSE(rui.screenOf("TMainForm").empty());
    EXPECT_TRUE(abasAbertas(rui).empty());
}

}  // namespace
}  // namespace vbi
