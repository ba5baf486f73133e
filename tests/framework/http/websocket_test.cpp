#include <utility>

#include "echoserver.h"
#include "httptestsupport.h"

#include <framework/http/httpresult.h>
#include <framework/stdext/livecount.h>

#include <mutex>
#include <optional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using httptest::HttpTest;

using WebSocketTest = HttpTest;

TEST_F(WebSocketTest, TextMessagesEchoInOrderAndAClosedSocketTakesNoMoreMessages)
{
    EchoServer server;
    const int64_t recordsBefore = stdext::live_count<HttpResult>::live();
    g_http.addCustomHeader("X-Quarvel-Test", "socket");
    // Would break the upgrade if it replaced the request's own header.
    g_http.addCustomHeader("connection", "keep-alive");
    const int id = g_http.ws(server.url(), 0);
    ASSERT_GT(id, 0);
    // Still in its handshake: the message waits for the socket to open.
    EXPECT_TRUE(g_http.wsSend(id, "early"));

    EXPECT_EQ(
        waitFor("onWsOpen", id), (std::vector<std::string> { "onWsOpen", std::to_string(id), "code::websocket_open" }));
    ASSERT_EQ(waitFor("onWsMessage", id).at(2), "early");
    EXPECT_TRUE(g_http.wsSend(id, "second"));
    ASSERT_TRUE(pollUntil([&] { return eventsOf("onWsMessage", id).size() == 2; }, 5s));
    EXPECT_EQ(eventsOf("onWsMessage", id)[1][2], "second");
    EXPECT_EQ(server.lastHeader("User-Agent"), g_http.getUserAgent());
    EXPECT_EQ(server.lastHeader("X-Quarvel-Test"), "socket");

    EXPECT_TRUE(g_http.wsClose(id));
    EXPECT_EQ(waitFor("onWsClose", id).at(2), "close_code::normal");
    EXPECT_FALSE(g_http.wsSend(id, "after close"));
    EXPECT_TRUE(eventsOf("onWsError", id).empty());

    const auto all = events();
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all.front()[0], "onWsOpen");
    EXPECT_EQ(all.back()[0], "onWsClose");
    // The closed socket's record goes with the socket, once the close event has run.
    EXPECT_TRUE(pollUntil([&] { return stdext::live_count<HttpResult>::live() == recordsBefore; }, 5s));
}

TEST_F(WebSocketTest, AnyCloseCodeOfThePeerRaisesANormalClose)
{
    EchoServer server;
    for (const int code : { 1000, 1001, 1011, 4001 }) {
        const int id = g_http.ws(server.url(), 0);
        ASSERT_FALSE(waitFor("onWsOpen", id).empty()) << code;
        g_http.wsSend(id, fmt::format("close:{}", code));
        EXPECT_EQ(waitFor("onWsClose", id).at(2), "close_code::normal") << code;
        EXPECT_TRUE(eventsOf("onWsError", id).empty()) << code;
        EXPECT_FALSE(g_http.wsSend(id, "gone"));
    }
}

TEST_F(WebSocketTest, FailuresToOpenOrABrokenConnectionRaiseAnErrorWithTheReason)
{
    EchoServer server;
    const int64_t recordsBefore = stdext::live_count<HttpResult>::live();
    const int refused = g_http.ws(fmt::format("ws://127.0.0.1:{}/", freeLoopbackPort()), 0);
    const int malformed = g_http.ws("http://127.0.0.1/not-a-socket", 0);
    const int dropped = g_http.ws(server.url(), 0);
    ASSERT_FALSE(waitFor("onWsOpen", dropped).empty());
    g_http.wsSend(dropped, "drop");

    struct Case
    {
        int id;
        std::string reason;
    };
    for (const Case& c :
        { Case { refused, "Connection refused" }, Case { malformed, "Invalid url" }, Case { dropped, "" } }) {
        const auto error = waitFor("onWsError", c.id);
        ASSERT_EQ(error.size(), 3u) << c.id;
        EXPECT_TRUE(error[2].starts_with("close_code::error ")) << error[2];
        EXPECT_GT(error[2].size(), std::string("close_code::error ").size()) << error[2];
        EXPECT_NE(error[2].find(c.reason), std::string::npos) << error[2];
        EXPECT_FALSE(g_http.wsSend(c.id, "nothing"));
        EXPECT_TRUE(eventsOf("onWsClose", c.id).empty());
    }
    EXPECT_TRUE(eventsOf("onWsOpen", refused).empty());
    EXPECT_TRUE(g_http.wsClose(123456));
    EXPECT_TRUE(pollUntil([&] { return stdext::live_count<HttpResult>::live() == recordsBefore; }, 5s));
}

TEST_F(WebSocketTest, SocketsAndRequestsDrawTheirIdsFromOneCounter)
{
    EchoServer server;
    const int first = g_http.get("http://127.0.0.1:1/", 0);
    const int socket = g_http.ws(server.url(), 0);
    const int second = g_http.get("http://127.0.0.1:1/", 0);
    EXPECT_EQ(socket, first + 1);
    EXPECT_EQ(second, socket + 1);

    g_http.terminate();
    EXPECT_EQ(g_http.ws(server.url(), 0), -1);
    EXPECT_TRUE(logged("Http::ws called while the client is not running (" + server.url() + ")"));
}

TEST_F(WebSocketTest, TheHandshakeTimeOutOfZeroWaitsTwoSeconds)
{
    EchoServer server(nullptr, EchoServer::Mode::Silent);
    const auto start = std::chrono::steady_clock::now();
    const int id = g_http.ws(server.url(), 0);
    const auto error = waitFor("onWsError", id, 5s);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(error.size(), 3u);
    EXPECT_TRUE(error[2].starts_with("close_code::error "));
    EXPECT_GE(waited, 1900ms);
    EXPECT_LT(waited, 3s);
}

TEST_F(WebSocketTest, SecureSocketsTalkToATrustedPeerOnlyAndCloseCleanly)
{
    const httptest::Certificate trusted = httptest::makeCertificate(m_folder, "trusted");
    const httptest::Certificate other = httptest::makeCertificate(m_folder, "other");
    const httptest::Certificate elsewhere = httptest::makeCertificate(m_folder, "elsewhere", "DNS:elsewhere.invalid");

    {
        EchoServer server(&trusted);
        g_http.setCaFile(trusted.certFile);
        const int id = g_http.ws(server.url(), 0);
        ASSERT_FALSE(waitFor("onWsOpen", id).empty())
            << (eventsOf("onWsError", id).empty() ? "" : eventsOf("onWsError", id)[0][2]);
        g_http.wsSend(id, "over tls");
        EXPECT_EQ(waitFor("onWsMessage", id).at(2), "over tls");
        g_http.wsClose(id);
        EXPECT_EQ(waitFor("onWsClose", id).at(2), "close_code::normal");
    }

    struct Case
    {
        const char* name;
        const httptest::Certificate* served;
        std::string caFile;
    };
    for (const Case& c : { Case { "unknown to the trusted file", &other, trusted.certFile },
             Case { "unknown to the system roots", &trusted, "" },
             Case { "trusted but for another host", &elsewhere, elsewhere.certFile } }) {
        EchoServer server(c.served);
        g_http.setCaFile(c.caFile);
        const int id = g_http.ws(server.url(), 0);
        const auto error = waitFor("onWsError", id);
        ASSERT_EQ(error.size(), 3u) << c.name;
        EXPECT_NE(error[2].find("certificate verify failed"), std::string::npos) << error[2];
        EXPECT_TRUE(eventsOf("onWsOpen", id).empty()) << c.name;
    }
}

TEST_F(WebSocketTest, TerminateClosesOpenSocketsAndReturnsPromptly)
{
    EchoServer server;
    const int open = g_http.ws(server.url(), 0);
    ASSERT_FALSE(waitFor("onWsOpen", open).empty());
    EchoServer silent(nullptr, EchoServer::Mode::Silent);
    const int opening = g_http.ws(silent.url(), 10);
    pollFor(100ms);

    const auto start = std::chrono::steady_clock::now();
    g_http.terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_FALSE(g_http.wsSend(open, "after terminate"));
    EXPECT_FALSE(g_http.wsSend(opening, "after terminate"));
}

} // namespace
