#include <framework/http/loginhttp.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <httplib.h>

#include <framework/events/eventdispatcher.h>

#include "../luaengine/luafixture.h"
#include "testcertificate.h"
#include "testsupport.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

constexpr std::string_view Password = "hunter2-secret";

// A login web server on 127.0.0.1 answering every POST with the reply set for it, and keeping
// what it was sent.
class LoginServer
{
public:
    struct Seen
    {
        std::string body;
        std::string userAgent;
        std::string contentType;
    };

    explicit LoginServer(std::unique_ptr<httplib::Server> server)
        : m_server(std::move(server))
    {
        m_server->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
            const std::lock_guard lock(m_mutex);
            m_seen.push_back(
                { request.body, request.get_header_value("User-Agent"), request.get_header_value("Content-Type") });
            response.status = m_status;
            response.set_content(m_body, "application/json");
        });
        m_port = static_cast<uint16_t>(m_server->bind_to_any_port("127.0.0.1"));
        m_thread = serveInBackground(*m_server);
    }

    ~LoginServer()
    {
        m_server->stop();
        m_thread.join();
    }

    uint16_t port() const { return m_port; }

    void reply(const int status, std::string body)
    {
        const std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
    }

    std::vector<Seen> seen() const
    {
        const std::lock_guard lock(m_mutex);
        return m_seen;
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    uint16_t m_port { 0 };
    mutable std::mutex m_mutex;
    int m_status { 200 };
    std::string m_body;
    std::vector<Seen> m_seen;
};

// Passes TCP connections through to a port and records, per connection, every byte the client
// sent: what a listener on the wire would see.
class RecordingRelay
{
public:
    explicit RecordingRelay(const uint16_t upstreamPort)
        : m_acceptor(m_context, tcp::endpoint(asio::ip::address_v4::loopback(), 0))
        , m_upstream(asio::ip::address_v4::loopback(), upstreamPort)
    {
        accept();
        m_thread = std::thread([this] { m_context.run(); });
    }

    ~RecordingRelay()
    {
        m_context.stop();
        m_thread.join();
    }

    uint16_t port() const { return m_acceptor.local_endpoint().port(); }

    std::vector<std::string> clientBytes() const
    {
        const std::lock_guard lock(m_mutex);
        return m_clientBytes;
    }

private:
    struct Link
    {
        explicit Link(asio::io_context& context)
            : client(context)
            , server(context)
        { }
        tcp::socket client;
        tcp::socket server;
        std::array<char, 4096> up {};
        std::array<char, 4096> down {};
        size_t index { 0 };
    };

    void accept()
    {
        auto link = std::make_shared<Link>(m_context);
        m_acceptor.async_accept(link->client, [this, link](const boost::system::error_code& error) {
            if (error)
                return;
            {
                const std::lock_guard lock(m_mutex);
                link->index = m_clientBytes.size();
                m_clientBytes.emplace_back();
            }
            boost::system::error_code connectError;
            link->server.connect(m_upstream, connectError);
            if (!connectError) {
                pump(link, link->client, link->server, link->up, true);
                pump(link, link->server, link->client, link->down, false);
            }
            accept();
        });
    }

    void pump(const std::shared_ptr<Link>& link, tcp::socket& from, tcp::socket& to, std::array<char, 4096>& buffer,
        const bool record)
    {
        from.async_read_some(asio::buffer(buffer), [=, this, &from, &to, &buffer](auto error, const size_t size) {
            if (error) {
                boost::system::error_code ignored;
                to.shutdown(tcp::socket::shutdown_send, ignored);
                return;
            }
            if (record) {
                const std::lock_guard lock(m_mutex);
                m_clientBytes[link->index].append(buffer.data(), size);
            }
            asio::async_write(
                to, asio::buffer(buffer.data(), size), [=, this, &from, &to, &buffer](auto error, size_t) {
                    if (!error)
                        pump(link, from, to, buffer, record);
                });
        });
    }

    asio::io_context m_context;
    tcp::acceptor m_acceptor;
    const tcp::endpoint m_upstream;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_clientBytes;
};

class LoginHttpTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_dispatcher.init();
        m_previousLevel = g_logger.getLevel();
        g_logger.setLevel(Fw::LogDebug);
        m_previousCaBundle = LoginHttp::getCaBundleFile();

        // The scripts' view of the class, as the program registers it.
        g_lua.registerClass<LoginHttp>();
        g_lua.bindClassStaticFunction<LoginHttp>("create", &LoginHttp::create);
        g_lua.bindClassMemberFunction<LoginHttp, &LoginHttp::httpLogin>("httpLogin");
        run(R"(
            results = {}
            EnterGame = {
                loginSuccess = function(id, session, worlds, characters)
                    table.insert(results, { kind = "success", id = id, session = session, worlds = worlds,
                                            characters = characters })
                end,
                loginFailed = function(id, message, code)
                    table.insert(results, { kind = "failed", id = id, message = message, code = code })
                end,
            }
            login = LoginHttp.create())");

        m_trusted = { m_root / "trusted.pem", m_root / "trusted.key" };
        m_stranger = { m_root / "stranger.pem", m_root / "stranger.key" };
        m_otherHost = { m_root / "otherhost.pem", m_root / "otherhost.key" };
        httptest::writeCertificate("login test", m_trusted);
        httptest::writeCertificate("someone else", m_stranger);
        httptest::writeCertificate("another host", m_otherHost, "IP:127.0.0.2");
    }

    void TearDown() override
    {
        LoginHttp::setCaBundleFile(m_previousCaBundle);
        g_logger.setLevel(m_previousLevel);
        LuaTest::TearDown();
    }

    static std::unique_ptr<LoginServer> httpsServer(const httptest::CertificateFiles& files)
    {
        auto server = std::make_unique<httplib::SSLServer>(files.certificate.c_str(), files.key.c_str());
        EXPECT_TRUE(server->is_valid());
        return std::make_unique<LoginServer>(std::move(server));
    }

    // Starts a login from the script and waits for its one event; the result is the event as text.
    std::string loginAndWait(const uint16_t port, const bool plainHttp, const std::string& token = "",
        const std::string& password = std::string(Password))
    {
        run("results = {}");
        g_lua.pushString(password);
        g_lua.setGlobal("password");
        run("login:httpLogin('127.0.0.1', '/login.php', " + std::to_string(port) + ", 'user@example.org', password, 7, "
            + (plainHttp ? "true" : "false") + ", '" + token + "')");
        run(m_afterCall);
        for (int i = 0; i < 10000 && eval("tostring(#results)") == "0"; ++i) {
            g_dispatcher.poll();
            std::this_thread::sleep_for(1ms);
        }
        // Exactly one event per login: nothing else may arrive shortly after.
        for (int i = 0; i < 20; ++i) {
            g_dispatcher.poll();
            std::this_thread::sleep_for(1ms);
        }
        return eval(R"((function()
            if #results ~= 1 then return "events: " .. #results end
            local r = results[1]
            if r.kind == "success" then
                return string.format("success %d %s %s %s", r.id, r.session, r.worlds, r.characters)
            end
            return string.format("failed %d %s | %d", r.id, r.message, r.code)
        end)())");
    }

    LoginHttpPtr scriptObject()
    {
        g_lua.getGlobal("login");
        auto object = g_lua.castValue<LoginHttpPtr>(-1);
        g_lua.pop();
        return object;
    }

    static void expectOnlyTls(const std::vector<std::string>& connections)
    {
        ASSERT_EQ(connections.size(), 1u);
        ASSERT_FALSE(connections[0].empty());
        EXPECT_EQ(connections[0][0], '\x16') << "the first bytes are not a TLS handshake";
        EXPECT_EQ(connections[0].find("POST"), std::string::npos);
        EXPECT_EQ(connections[0].find(Password), std::string::npos);
    }

    httptest::CertificateFiles m_trusted;
    httptest::CertificateFiles m_stranger;
    httptest::CertificateFiles m_otherHost;
    Fw::LogLevel m_previousLevel { Fw::LogDebug };
    std::string m_previousCaBundle;
    // Script run right after the login was started.
    std::string m_afterCall;
};

TEST_F(LoginHttpTest, HttpsLoginDeliversTheReplyTextsAndSendsNothingInTheClear)
{
    const auto server = httpsServer(m_trusted);
    server->reply(200,
        R"({"errorCode":0,"session":"s-1","playdata":{"worlds":[{"name":"Alpha", "port":7172}],)"
        R"("characters":[]},"other":1})");
    const RecordingRelay relay(server->port());
    LoginHttp::setCaBundleFile(m_trusted.certificate.string());

    // The script may drop the object while the login runs: the event still comes.
    m_afterCall = "login.tag = 'mine'; login = nil; collectgarbage(); collectgarbage()";
    EXPECT_EQ(loginAndWait(relay.port(), false, "123456"), R"(success 7 "s-1" [{"name":"Alpha","port":7172}] [])");

    const auto seen = server->seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body,
        R"({"authenticatorToken":"123456","email":"user@example.org","password":"hunter2-secret",)"
        R"("stayloggedin":true,"token":"123456","type":"login"})");
    EXPECT_EQ(seen[0].userAgent, "Mozilla/5.0");
    EXPECT_EQ(seen[0].contentType, "application/json");
    expectOnlyTls(relay.clientBytes());

    EXPECT_FALSE(logged(std::string(Password)));
    EXPECT_FALSE(logged("123456"));
}

TEST_F(LoginHttpTest, HttpsErrorReplyGivesItsErrorCodeAndIsNotRepeatedInTheClear)
{
    const auto server = httpsServer(m_trusted);
    server->reply(401, R"({"errorCode":3,"errorMessage":"x"})");
    const RecordingRelay relay(server->port());
    LoginHttp::setCaBundleFile(m_trusted.certificate.string());

    EXPECT_EQ(loginAndWait(relay.port(), false), "failed 7 HTTP 401 - Unauthorized | 3");
    EXPECT_EQ(server->seen().size(), 1u);
    // One connection, and it was TLS: no second attempt over plain HTTP.
    expectOnlyTls(relay.clientBytes());
    EXPECT_TRUE(logged("HTTPS request returned HTTP 401 Unauthorized"));
}

TEST_F(LoginHttpTest, UntrustedCertificateIsRefusedBeforeAnythingIsSent)
{
    const auto server = httpsServer(m_stranger);
    server->reply(200, R"({"session":"s","playdata":{"characters":[],"worlds":[]}})");
    const RecordingRelay relay(server->port());
    LoginHttp::setCaBundleFile(m_trusted.certificate.string());

    EXPECT_EQ(loginAndWait(relay.port(), false, "123456"),
        "failed 7 Failed to connect to server (HTTPS). Check the address and port. | -1");
    EXPECT_TRUE(server->seen().empty());
    // The handshake was all that went over the wire; nothing followed it unencrypted.
    expectOnlyTls(relay.clientBytes());
    EXPECT_TRUE(logged("HTTPS error: "));
}

TEST_F(LoginHttpTest, TrustedCertificateForAnotherHostIsRefused)
{
    const auto server = httpsServer(m_otherHost);
    server->reply(200, R"({"session":"s","playdata":{"characters":[],"worlds":[]}})");
    const RecordingRelay relay(server->port());
    LoginHttp::setCaBundleFile(m_otherHost.certificate.string());

    EXPECT_EQ(loginAndWait(relay.port(), false),
        "failed 7 Failed to connect to server (HTTPS). Check the address and port. | -1");
    EXPECT_TRUE(server->seen().empty());
    expectOnlyTls(relay.clientBytes());
}

TEST_F(LoginHttpTest, MissingCaBundleMeansTheSystemStore)
{
    const auto server = httpsServer(m_trusted);
    server->reply(200, R"({"session":"s","playdata":{"characters":[],"worlds":[]}})");
    LoginHttp::setCaBundleFile((m_root / "absent" / "cacert.pem").string());

    // The system store does not know the test's certificate...
    EXPECT_EQ(loginAndWait(server->port(), false),
        "failed 7 Failed to connect to server (HTTPS). Check the address and port. | -1");

    // ...until the system's own certificate file is the test's (OpenSSL reads the location at each use).
    const char* const previous = std::getenv("SSL_CERT_FILE");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("SSL_CERT_FILE", m_trusted.certificate.c_str(), 1);
    const std::string outcome = loginAndWait(server->port(), false);
    if (saved)
        setenv("SSL_CERT_FILE", saved->c_str(), 1);
    else
        unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(outcome, R"(success 7 "s" [] [])");
}

TEST_F(LoginHttpTest, CaBundleNamesAreTakenFromTheWorkDirectory)
{
    EXPECT_EQ(LoginHttp::resolveCaBundleFile("./cacert.pem", "/opt/game/"), "/opt/game/cacert.pem");
    EXPECT_EQ(LoginHttp::resolveCaBundleFile("certs/ca.pem", "/opt/game"), "/opt/game/certs/ca.pem");
    EXPECT_EQ(LoginHttp::resolveCaBundleFile("/etc/ca.pem", "/opt/game/"), "/etc/ca.pem");
    EXPECT_EQ(LoginHttp::resolveCaBundleFile("./cacert.pem", ""), "cacert.pem");
}

TEST_F(LoginHttpTest, PlainHttpRepliesAreCheckedInOrder)
{
    LoginServer server(std::make_unique<httplib::Server>());
    struct Case
    {
        int status;
        std::string body;
        std::string outcome;
    };
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::vector<Case> cases = {
        { 200, R"({"errorCode":0,"session":"s","playdata":{"characters":[],"worlds":[]}})", R"(success 7 "s" [] [])" },
        { 401, R"({"errorCode":3,"errorMessage":"x"})", "failed 7 HTTP 401 - Unauthorized | 3" },
        { 200, R"({"errorCode":1})", "failed 7 Authenticator token required. | 1" },
        { 200, R"({"errorCode":true,"errorMessage":"Wrong password."})", "failed 7 Wrong password. | 1" },
        { 200, "", "failed 7 Invalid response received from server (expected JSON). | 200" },
        { 200, R"({"session":1,"playdata":[]})", "failed 7 Missing characters or worlds. | 200" },
        { 200, "[]", "failed 7 Missing session or playdata. | 200" },
        { 200, R"({"errorCode":0,"playdata":{}})", "failed 7 Missing session or playdata. | 0" },
        { 500, "not json", "failed 7 HTTP 500 - Internal Server Error | 500" },
        // A wrong type is a failure, never a crash, and leaves the code as the status gave it.
        { 200, R"({"errorCode":"3"})",
            "failed 7 Invalid response received from server (errorCode is not a number). | 200" },
        { 200, deep, "failed 7 Invalid response received from server (expected JSON). | 200" },
    };
    for (const auto& [status, body, outcome] : cases) {
        SCOPED_TRACE(body.substr(0, 60));
        server.reply(status, body);
        EXPECT_EQ(loginAndWait(server.port(), true, "t"), outcome);
    }

    // Plain HTTP carries the token once, without the authenticator key.
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), cases.size());
    EXPECT_EQ(seen.back().body,
        R"({"email":"user@example.org","password":"hunter2-secret","stayloggedin":true,"token":"t","type":"login"})");

    // The failures after the first login left its texts in place.
    const LoginHttpPtr object = scriptObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->getSession(), R"("s")");
    EXPECT_EQ(object->getWorlds(), "[]");
    EXPECT_EQ(object->getCharacters(), "[]");
}

TEST_F(LoginHttpTest, LoginThatCannotBeWrittenAsJsonFailsWithoutSending)
{
    LoginServer server(std::make_unique<httplib::Server>());
    EXPECT_EQ(loginAndWait(server.port(), true, "", "bad\xff"),
        "failed 7 The e-mail address, password or token contains invalid characters. | -1");
    EXPECT_TRUE(server.seen().empty());

    // Without a token the body has neither token key.
    server.reply(200, "{}");
    loginAndWait(server.port(), true);
    ASSERT_EQ(server.seen().size(), 1u);
    EXPECT_EQ(server.seen()[0].body,
        R"({"email":"user@example.org","password":"hunter2-secret","stayloggedin":true,"type":"login"})");
}

} // namespace
