// What the web layer reads from a request (client address and scheme behind a
// trusted proxy, cookies, who started a navigation), its signed tokens, and the
// per-route cap on request bodies on a real cpp-httplib server.
#include <gtest/gtest.h>

#include <httplib.h>
#include <thread>

#include "support/raw_http.hpp"
#include "support/server_process.hpp"
#include "web/request_info.hpp"
#include "web/request_limits.hpp"
#include "web/signed_token.hpp"

namespace vbi::web {
namespace {

// A bare request with only the peer address and the headers set, which is all these checks read.
httplib::Request request(const std::string& from, const httplib::Headers& headers) {
    httplib::Request req;
    req.remote_addr = from;
    req.headers = headers;
    return req;
}

TEST(RequestInfo, BelievesForwardedHeadersOnlyFromATrustedProxy) {
    const TrustedProxies proxies{"10.0.0.1"};
    const struct {
        const char* from;
        httplib::Headers headers;
        const char* address;
        bool tls;
    } cases[] = {
        {"10.0.0.1", {{"X-Forwarded-For", "1.2.3.4, 5.6.7.8"}, {"X-Forwarded-Proto", "https"}}, "5.6.7.8", true},
        {"10.0.0.1", {{"X-Forwarded-Proto", "HTTPS"}}, "10.0.0.1", true},
        {"10.0.0.1", {{"X-Forwarded-Proto", "http"}}, "10.0.0.1", false},
        {"10.0.0.1", {}, "10.0.0.1", false},
        {"10.0.0.9", {{"X-Forwarded-For", "5.6.7.8"}, {"X-Forwarded-Proto", "https"}}, "10.0.0.9", false},
    };
    for (const auto& c : cases) {
        const httplib::Request req = request(c.from, c.headers);
        EXPECT_EQ(clientAddress(req, proxies), c.address) << c.from;
        EXPECT_EQ(overTls(req, proxies), c.tls) << c.from;
    }
}

TEST(RequestInfo, ReadsOneCookieAmongOthers) {
    // XVBISESSAO must not match VBISESSAO, the spaces around p2 are dropped, and a missing name
    // gives an empty string.
    const httplib::Request req = request("1.1.1.1", {{"Cookie", "XVBISESSAO=a; VBISESSAO=token1;  VBIPAINEL=p2 ;x=y"}});
    EXPECT_EQ(cookieValue(req, "VBISESSAO"), "token1");
    EXPECT_EQ(cookieValue(req, "VBIPAINEL"), "p2");
    EXPECT_EQ(cookieValue(req, "ausente"), "");
}

TEST(RequestInfo, TellsNavigationsTheUserStartedFromThoseOfAnotherSite) {
    const struct {
        httplib::Headers headers;
        bool user;
    } cases[] = {
        {{}, true},  // a bookmark in a browser that sends neither
        {{{"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}}, true},
        {{{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Mode", "navigate"}}, true},
        {{{"Referer", "http://bi.empresa:8080/"}}, true},
        {{{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}, {"Sec-Fetch-Dest", "document"}}, false},
        {{{"Sec-Fetch-Site", "same-site"}}, false},
        {{{"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Dest", "iframe"}}, false},
        {{{"Sec-Fetch-Site", "none"}, {"Sec-Fetch-Mode", "no-cors"}}, false},
        {{{"Referer", "https://outro.example/pagina"}}, false},
        {{{"Referer", "http://bi.empresa:8080.outro.example/"}}, false},
    };
    for (const auto& c : cases) {
        httplib::Request req = request("1.1.1.1", c.headers);
        // The Host header is what a Referer is compared against.
        req.headers.emplace("Host", "bi.empresa:8080");
        std::string described;
        for (const auto& [name, value] : c.headers) described += name + ": " + value + "; ";
        EXPECT_EQ(userNavigation(req), c.user) << described;
    }
}

TEST(SignedToken, OnlyTokensThisProcessIssuedPass) {
    const std::string token = issueSignedToken();
    EXPECT_TRUE(isSignedToken(token));
    EXPECT_NE(issueSignedToken(), token);
    std::string altered = token;
    // One character, at index 40, is changed to a different digit, and the token no longer passes.
    altered[40] = altered[40] == '0' ? '1' : '0';
    EXPECT_FALSE(isSignedToken(altered));
    // Keeping the first 32 characters and replacing the rest with zeros also fails, as does the
    // empty string.
    EXPECT_FALSE(isSignedToken(token.substr(0, 32) + std::string(32, '0')));
    EXPECT_FALSE(isSignedToken(""));
}

// A real server whose routes take the standard cap, one of them a larger one.
class RouteCaps : public ::testing::Test {
protected:
    // The standard cap is 64 KiB, and /grande may take 256 KiB.
    static constexpr size_t kStandard = 64 * 1024;
    static constexpr size_t kLarge = 256 * 1024;

    void SetUp() override {
        // /grande is given the larger cap; every other route falls back to kStandard.
        limits_.allow("/grande", kLarge);
        const auto echo = [](const httplib::Request& req, httplib::Response& res) {
            // Each POST answers with the length of the body it received, so the test sees how much
            // was read.
            res.set_content(std::to_string(req.body.size()), "text/plain");
        };
        http_.Post("/grande", echo);
        http_.Post(R"(/s/([a-z]+)/([a-z]+))", echo);
        http_.Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("X", "text/plain"); });
        // The limits are put on the server after its routes and before it listens.
        limits_.install(http_);
        port_ = test::freePort();
        ASSERT_TRUE(http_.bind_to_port("127.0.0.1", port_));
        // The server listens on its own thread. TearDown stops it and joins that thread.
        thread_ = std::thread([this] { http_.listen_after_bind(); });
    }
    void TearDown() override {
        http_.stop();
        if (thread_.joinable()) thread_.join();
    }

    // The declared Content-Length is separate from the body that is actually sent, so a request
    // can claim more than it carries.
    static std::string post(const std::string& path, size_t declared, const std::string& body) {
        return "POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(declared) + "\r\n\r\n" + body;
    }

    RequestLimits limits_{kStandard};
    httplib::Server http_;
    int port_ = 0;
    std::thread thread_;
};

TEST_F(RouteCaps, EachRouteTakesBodiesUpToItsOwnCap) {
    EXPECT_EQ(limits_.limitFor("/grande"), kLarge);
    // Only an exact match of the whole path gets the larger cap.
    EXPECT_EQ(limits_.limitFor("/grande/mais"), kStandard) << "the whole path matches";
    EXPECT_EQ(limits_.limitFor("/s/a/b"), kStandard);
    EXPECT_EQ(limits_.largest(), kLarge);

    const struct {
        std::string path;
        size_t size;
    } cases[] = {
        {"/s/a/b", kStandard},
        {"/grande", kStandard + 1},
        {"/grande", kLarge},
    };
    for (const auto& c : cases) {
        httplib::Client client("127.0.0.1", port_);
        const httplib::Result answer = client.Post(c.path.c_str(), std::string(c.size, 'z'), "text/plain");
        ASSERT_TRUE(answer) << c.path << " " << c.size;
        EXPECT_EQ(answer->status, 200) << c.path << " " << c.size;
        EXPECT_EQ(answer->body, std::to_string(c.size));
    }
}

TEST_F(RouteCaps, ABodyOverItsCapOrOfUnknownLengthIsRefusedUnreadAndTheConnectionEnds) {
    // The smuggled request inside a refused body must never be answered.
    const std::string smuggled = "\r\nGET /x HTTP/1.1\r\nHost: x\r\n\r\n";
    const struct {
        std::string request;
        int status;
    } cases[] = {
        // Only the headers: the answer comes before any of the body is sent.
        {post("/s/a/b", kStandard + 1, ""), 413},
        {post("/grande", kLarge + 1, ""), 413},
        {post("/s/a/b", 10 * kLarge, ""), 413},
        {post("/s/a/b", kStandard + 100000, std::string(kStandard, 'z') + smuggled), 413},
        {"POST /grande HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n" + std::string(16, 'z') + "\r\n0\r\n\r\n" + smuggled, 411},
        {"POST /grande HTTP/1.1\r\nHost: x\r\n\r\n" + smuggled, 411},
        {"GET /x HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(10 * kLarge) + "\r\n\r\n" + smuggled, 413},
    };
    for (const auto& c : cases) {
        // Each exchange must close the connection after exactly one answer, so the GET behind the
        // refused body never gets its own.
        const test::RawAnswer answer = test::rawExchange(port_, c.request);
        // The request's header lines, used only in failure messages.
        const std::string head = c.request.substr(0, c.request.find("\r\n\r\n"));
        EXPECT_EQ(answer.status(), c.status) << head;
        EXPECT_TRUE(answer.closed) << head;
        EXPECT_EQ(answer.answers(), 1) << head << "\n" << answer.text;
    }
}

}  // namespace
}  // namespace vbi::web
