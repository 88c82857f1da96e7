// The phone app's "/validalogin" and "/logout" on the real server: every reply
// of the command table, and one device per user and IMEI however many logins
// arrive at once; a logout reaches only sessions opened from the caller's
// address.
#include <gtest/gtest.h>

#include <thread>

#include "base/compiler_warnings.hpp"
#include "support/browser.hpp"
#include "support/company.hpp"
#include "support/server_process.hpp"

namespace vbi {
namespace {

// This is the body of every failing command, and it comes with status 500 in the cases below.
constexpr const char* kFalse = "{false}";

// All tests of the suite share one server and one database, built once. SetUp empties the two
// tables that the tests read, so that each test starts from no devices and no sessions.
class PhoneCommands : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        database_ = new test::TestDatabase("phone_commands");
        // The first field is the user sequence that replies carry as seq_pla_usuario: ADMIN is 1,
        // ANA is 2 and RUI is 3.
        test::preparaEmpresa(*database_, {{"1", "ADMIN", "admin", "9"}, {"2", "ANA", "ana123", "1"}, {"3", "RUI", "rui", "1"}});
        const db::ConnectionSettings s = database_->settings();
        const int port = test::freePort();
        // These are raw pointers held in static members so they outlive every test.
        // TearDownTestSuite deletes the server before the database it uses.
        server_ = new test::ServerProcess(test::configFor(s.address, s.user, s.password, port), port);
    }
    static void TearDownTestSuite() {
        delete server_;
        delete database_;
    }
    void SetUp() override {
        // Both tables are cleared before each test, so device lists and session counts start
        // empty.
        database_->exec("DELETE FROM USER_DEVICE");
        database_->exec("DELETE FROM SESSION_CONTROL");
    }

    struct Reply {
        int status = 0;
        std::string body;
    };
    // `origem`: the loopback address the request leaves from.
    static Reply get(const std::string& path, const httplib::Params& params, const std::string& origem = "127.0.0.1") {
        // A new client is made for each call. set_interface binds its local side to `origem`,
        // which is how a request appears to come from 127.0.0.2.
        httplib::Client client("127.0.0.1", server_->port());
        client.set_interface(origem);
        const httplib::Result r = client.Get(path.c_str(), params, httplib::Headers{});
        // When the connection fails, the result is status -1 with an empty body, so the assertions
        // fail instead of reading a null result.
        return r ? Reply{r->status, r->body} : Reply{-1, ""};
    }
    static Reply validalogin(const std::string& usuario, const std::string& senha, const std::string& imei, const std::string& token) {
        // plataforma is always android here, which is why these device rows end in "android".
        return get("/validalogin", {{"usuario", usuario}, {"senha", senha}, {"plataforma", "android"}, {"IMEI", imei}, {"token", token}});
    }
    // "SEQ_PLA_USUARIO IMEI TOKEN ATIVO" of every device, in order.
    static std::vector<std::string> devices() {
        std::vector<std::string> out;
        // The rows are sorted by user and then IMEI, so whole vectors can be compared. Fields are
        // joined by single spaces, so an empty PLATAFORMA leaves a trailing space, as in "1 q tq 0
        // ".
        for (const db::Row row : database_->db().open("SELECT * FROM USER_DEVICE ORDER BY SEQ_PLA_USUARIO, IMEI"))
            out.push_back(row["SEQ_PLA_USUARIO"].str() + " " + row["IMEI"].str() + " " + row["TOKEN"].str() + " " +
                          row["ATIVO"].str() + " " + row["PLATAFORMA"].str());
        return out;
    }

    static test::TestDatabase* database_;
    static test::ServerProcess* server_;
};

// These stay null until SetUpTestSuite runs.
test::TestDatabase* PhoneCommands::database_ = nullptr;
test::ServerProcess* PhoneCommands::server_ = nullptr;

VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
TEST_F(PhoneCommands, ValidaLoginAnswersAndRegistersThePhoneOnce) {
    // The IMEI is 150 characters long, wider than its column. It is static, so the pointer taken
    // from it stays valid for the whole table.
    static const std::string imeiLongo(150, 'i');
    const char* kImeiLongo = imeiLongo.c_str();
    // The expected answer holds plain texts: GCC 12 misreads strings built inside this table.
    struct Esperado {
        int status;
        const char* body;
    };
    struct Caso {
        const char* nome;
        const char* usuario;
        const char* senha;
        const char* imei;
        const char* token;
        Esperado reply;
        std::vector<std::string> devices;  // after the call
    };
    // The cases run in order on one database, and each expected device list is the state after
    // that call. For example, Ana's second login finds the row from her first and keeps token t1.
    const std::vector<Caso> casos = {
        {"wrong password", "ana", "errada", "imei-1", "t1", {500, kFalse}, {}},
        {"unknown user", "ninguem", "x", "imei-1", "t1", {500, kFalse}, {}},
        {"empty credentials", "", "", "imei-1", "t1", {500, kFalse}, {}},
        {"first login: an inactive device", " a n a ", "ANA123", "imei-1", "t1",
         {200, R"({"seq_pla_usuario":"2","bResponse":"true"})"}, {"2 imei-1 t1 0 android"}},
        {"same IMEI, new token: the first token stays", "ana", "ana123", "imei-1", "t2",
         {200, R"({"seq_pla_usuario":"2","bResponse":"true"})"}, {"2 imei-1 t1 0 android"}},
        {"same IMEI, another user: two rows", "rui", "rui", "imei-1", "t3",
         {200, R"({"seq_pla_usuario":"3","bResponse":"true"})"}, {"2 imei-1 t1 0 android", "3 imei-1 t3 0 android"}},
        {"a registration failure (IMEI wider than its column) is swallowed", "ana", "ana123", kImeiLongo, "t4",
         {200, R"({"seq_pla_usuario":"2","bResponse":"true"})"}, {"2 imei-1 t1 0 android", "3 imei-1 t3 0 android"}},
    };
    // Each case checks the status, the body and the whole device table after its call.
    for (const Caso& caso : casos) {
        const Reply reply = validalogin(caso.usuario, caso.senha, caso.imei, caso.token);
        EXPECT_EQ(reply.status, caso.reply.status) << caso.nome;
        EXPECT_EQ(reply.body, caso.reply.body) << caso.nome;
        EXPECT_EQ(devices(), caso.devices) << caso.nome;
    }
}
VBI_GCC12_RESTRICT_END

TEST_F(PhoneCommands, ParametersComeFromTheQueryOrTheFormFields) {
    httplib::Client client("127.0.0.1", server_->port());
    const httplib::Result form = client.Post("/validalogin", httplib::Params{{"usuario", "rui"}, {"senha", "rui"}, {"IMEI", "f"}, {"token", "tf"}});
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    const httplib::Result multipart = client.Post("/validalogin", httplib::MultipartFormDataItems{
        {"usuario", "ana", "", ""}, {"senha", "ana123", "", ""}, {"IMEI", "m", "", ""}, {"token", "tm", "", ""}});
    ASSERT_TRUE(multipart);
    EXPECT_EQ(multipart->status, 200);
    // The query string and the form body are read together: the user and password come from the
    // URL, and IMEI and token from the form.
    const httplib::Result mixed = client.Post("/validalogin?usuario=admin&senha=admin", httplib::Params{{"IMEI", "q"}, {"token", "tq"}});
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->body, R"({"seq_pla_usuario":"1","bResponse":"true"})");
    // None of these three requests sent plataforma, so the last field is empty. The rows are
    // sorted by user: 1 with q, 2 with m, 3 with f.
    EXPECT_EQ(devices(), (std::vector<std::string>{"1 q tq 0 ", "2 m tm 0 ", "3 f tf 0 "}));
}

TEST_F(PhoneCommands, OnlyTheExactPathsAreCommands) {
    // A trailing slash, another letter case or a suffix all fall through to the web application.
    // It answers 404 with a page of its own, not "{false}".
    for (const char* path : {"/validalogin/", "/ValidaLogin", "/VALIDALOGIN", "/logout/", "/Logout", "/validalogin2"}) {
        const Reply reply = get(path, {{"usuario", "ana"}, {"senha", "ana123"}, {"idUsuario", "2"}});
        EXPECT_EQ(reply.status, 404) << path << ": the web application's answer";
        EXPECT_NE(reply.body, kFalse) << path;
    }
    // Not one of those requests registered a device.
    EXPECT_TRUE(devices().empty());
}

TEST_F(PhoneCommands, LogoutEndsTheLastRegisteredOpenSessionACall) {
    // Without idUsuario the command fails, and with an id but no open session it fails with 500.
    EXPECT_EQ(get("/logout", {}).body, kFalse);
    EXPECT_EQ(get("/logout", {{"idUsuario", "2"}}).status, 500) << "no open session";

    // Ana's live browser, then open rows of hers registered after it, whatever
    // their LAST_TIME (each machine's own clock): the last registered goes first.
    test::Browser browser(server_->port());
    browser.open();
    browser.login("ana", "ana123");
    // Only the browser's row exists at this point, and its SESSION_ID is the one expected last.
    const std::string viva = database_->db().open("SELECT SESSION_ID FROM SESSION_CONTROL").front()["SESSION_ID"].str();
    // Three rows are added for Ana after the browser's: one an hour ahead, and two with the same
    // time an hour back. The expected order below shows that logout goes by the newest
    // registration, not by LAST_TIME.
    for (const auto& [sessao, quando] : {std::pair{"celular-novo", "LOCALTIMESTAMP + INTERVAL '1 hour'"},
                                         std::pair{"empate-a", "DATE_TRUNC('hour', LOCALTIMESTAMP) - INTERVAL '1 hour'"},
                                         std::pair{"empate-b", "DATE_TRUNC('hour', LOCALTIMESTAMP) - INTERVAL '1 hour'"}})
        database_->exec(std::string("INSERT INTO SESSION_CONTROL (ID, SEQ_PLA_USUARIO, NOME_USUARIO, SESSION_ID, IP, LAST_TIME, "
                                    "USER_AGENT, ACTIVE) VALUES (nextval('SEQUENCIA_ID'), '2', 'ana', '") +
                        sessao + "', '127.0.0.1', " + quando + ", 'app', 1)");

    std::vector<std::string> encerradas;
    // Each call ends one open row, so after call n there are 3 - n active rows. After call 0 there
    // are 3, and after call 3 there are none.
    for (int call = 0; call < 4; ++call) {
        const Reply reply = get("/logout", {{"idUsuario", "2"}});
        ASSERT_EQ(reply.status, 200) << call;
        const nlohmann::json body = nlohmann::json::parse(reply.body);
        const std::string sessionId = body.value("sessionid", "");
        // The session id is read through JSON, and then the whole text is compared, so the key
        // order is checked too.
        EXPECT_EQ(reply.body, R"({"seq_pla_usuario":"2","sessionid":")" + sessionId + R"(","bResponse":"true"})");
        encerradas.push_back(sessionId);
        EXPECT_EQ(database_->db().open("SELECT COUNT(*) AS N FROM SESSION_CONTROL WHERE ACTIVE = 1").front()["N"].asInt(), 3 - call);
    }
    // The order is the reverse of registration: empate-b, empate-a, celular-novo, and last the
    // browser's own session.
    EXPECT_EQ(encerradas, (std::vector<std::string>{"empate-b", "empate-a", "celular-novo", viva}));
    EXPECT_EQ(get("/logout", {{"idUsuario", "2"}}).body, kFalse);
    // Every ended row also received a LOGOUT_TIME.
    EXPECT_EQ(database_->db().open("SELECT COUNT(*) AS N FROM SESSION_CONTROL WHERE LOGOUT_TIME IS NULL").front()["N"].asInt(), 0);

    // The browser's session is gone: its page goes back to a fresh login form.
    httplib::Client client("127.0.0.1", server_->port());
    // The browser's cookie no longer names a live session, so /live answers 401.
    EXPECT_EQ(client.Get("/live", {{"Cookie", "VBISESSAO=" + browser.cookie()}})->status, 401);
}

TEST_F(PhoneCommands, LogoutEndsOnlyASessionOpenedFromTheCallersAddress) {
    // Ana's open rows, oldest first, each from the address it was opened from.
    for (const auto& [sessao, ip] : {std::pair{"de-um", "127.0.0.1"}, std::pair{"de-dois", "127.0.0.2"},
                                     std::pair{"de-fora", "10.9.9.9"}, std::pair{"de-um-novo", "127.0.0.1"}})
        database_->exec(std::string("INSERT INTO SESSION_CONTROL (ID, SEQ_PLA_USUARIO, NOME_USUARIO, SESSION_ID, IP, LAST_TIME, "
                                    "USER_AGENT, ACTIVE) VALUES (nextval('SEQUENCIA_ID'), '2', 'ana', '") +
                        sessao + "', '" + ip + "', LOCALTIMESTAMP, 'app', 1)");
    const struct {
        const char* origem;
        const char* usuario;
        const char* encerrada;  // empty: answered as when no session is open
    } casos[] = {
        {"127.0.0.2", "1", ""},  // another user's sessions are out of reach
        {"127.0.0.2", "2", "de-dois"},
        {"127.0.0.2", "2", ""},  // nothing more of Ana's from there, though she has three open rows
        {"127.0.0.1", "2", "de-um-novo"},
        {"127.0.0.1", "2", "de-um"},
        {"127.0.0.1", "2", ""},
    };
    for (const auto& caso : casos) {
        const Reply reply = get("/logout", {{"idUsuario", caso.usuario}}, caso.origem);
        const std::string nome = std::string(caso.origem) + " user " + caso.usuario;
        // An empty encerrada means the call must fail with 500 and "{false}".
        if (*caso.encerrada) {
            EXPECT_EQ(reply.status, 200) << nome;
            EXPECT_EQ(reply.body, std::string(R"({"seq_pla_usuario":"2","sessionid":")") + caso.encerrada +
                                      R"(","bResponse":"true"})") << nome;
        } else {
            EXPECT_EQ(reply.status, 500) << nome;
            EXPECT_EQ(reply.body, kFalse) << nome;
        }
    }
    std::vector<std::string> abertas;
    for (const db::Row row : database_->db().open("SELECT SESSION_ID FROM SESSION_CONTROL WHERE ACTIVE = 1"))
        abertas.push_back(row["SESSION_ID"].str());
    EXPECT_EQ(abertas, std::vector<std::string>{"de-fora"});
}

// In each round, 16 threads log in with the same IMEI at once and different tokens. All 16 must
// get 200, and the device table must grow by exactly one row: 1 after round 0, 5 after round 4.
TEST_F(PhoneCommands, SimultaneousLoginsOfOnePhoneLeaveOneDevice) {
    for (int round = 0; round < 5; ++round) {
        std::vector<std::thread> phones;
        std::atomic<int> ok{0};
        VBI_GCC12_RESTRICT_BEGIN  // a false positive of GCC 12, see base/compiler_warnings.hpp
        for (int i = 0; i < 16; ++i)
            phones.emplace_back([&, i] {
                // The IMEI changes each round, which is why each round adds one row.
                if (validalogin("ana", "ana123", "mesmo-" + std::to_string(round), "t" + std::to_string(i)).status == 200) ++ok;
            });
        VBI_GCC12_RESTRICT_END
        for (std::thread& t : phones) t.join();
        EXPECT_EQ(ok.load(), 16);
        EXPECT_EQ(devices().size(), static_cast<size_t>(round + 1)) << round;
    }
}

}  // namespace
}  // namespace vbi
