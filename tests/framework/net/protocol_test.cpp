#include <framework/net/protocol.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <framework/core/clock.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luabinder.h>
#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/net/packetplayer.h>
#include <framework/net/packetrecorder.h>
#include <framework/net/protocolerror.h>
#include <framework/net/proxymanager.h>

#include "../luaengine/luafixture.h"
#include "fakerelay.h"
#include "nettestsupport.h"
#include "scriptedserver.h"

namespace {

using namespace std::chrono_literals;
using nettest::Bytes;
using nettest::ScriptedServer;
using nettest::Wire;
using tcp = boost::asio::ip::tcp;

// A game message as the tests' scripts build it: an opcode and a text.
Bytes message(const uint8_t opcode, const std::string& text)
{
    gameserver::ByteWriter out;
    out.addU8(opcode);
    out.addString(text);
    return out.take();
}

class ProtocolTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        std::filesystem::create_directories(m_root / "write");
        ASSERT_TRUE(g_resources.setWriteDir((m_root / "write").string()));
        g_dispatcher.init(2);
        registerClasses();
        net::setWorldName("Vorlen");
    }

    void TearDown() override
    {
        // Scripts' protocols end with the state, before the services they use.
        run("collectgarbage()");
        LuaTest::TearDown();
        for (int i = 0; i < 10; ++i)
            Connection::poll();
        g_dispatcher.shutdown();
        net::setWorldName({});
    }

    static void registerClasses()
    {
        // The scripts' view of the protocol, as the program registers it.
        g_lua.registerClass<Protocol>();
        g_lua.bindClassStaticFunction<Protocol>("create", [] { return Protocol::create(); });
        g_lua.bindClassMemberFunction<Protocol, &Protocol::connect>("connect");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::disconnect>("disconnect");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::isConnected>("isConnected");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::isConnecting>("isConnecting");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::getConnection>("getConnection");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::setConnection>("setConnection");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::send>("send");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::recv>("recv");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::setXteaKey>("setXteaKey");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::getXteaKey>("getXteaKey");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::generateXteaKey>("generateXteaKey");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::enableXteaEncryption>("enableXteaEncryption");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::enabledSequencedPackets>("enabledSequencedPackets");
        g_lua.bindClassMemberFunction<Protocol, &Protocol::enableChecksum>("enableChecksum");
        g_lua.registerClass<Connection>();
        g_lua.registerClass<OutputMessage>();
        g_lua.bindClassStaticFunction<OutputMessage>("create", [] { return OutputMessage::create(); });
        g_lua.bindClassMemberFunction<OutputMessage, &OutputMessage::addU8>("addU8");
        g_lua.bindClassMemberFunction<OutputMessage, &OutputMessage::addString>("addString");
        g_lua.registerClass<InputMessage>();
        g_lua.bindClassMemberFunction<InputMessage, &InputMessage::getU8>("getU8");
        g_lua.bindClassMemberFunction<InputMessage, &InputMessage::getString>("getString");
    }

    // A script protocol `p` that sends `count` messages (opcode i, "hello i") on connecting, reads one
    // message per recv and keeps what it got and every error.
    void createScriptProtocol(const std::string& setup, const int count)
    {
        run(R"(
            received, errors, connects = {}, {}, 0
            p = Protocol.create()
            )"
            + setup + R"(
            p.onConnect = function(self)
                connects = connects + 1
                for i = 1, )"
            + std::to_string(count) + R"( do
                    local m = OutputMessage.create()
                    m:addU8(i)
                    m:addString("hello " .. i)
                    self:send(m, false)
                end
                self:recv()
            end
            p.onRecv = function(self, msg)
                table.insert(received, msg:getU8() .. ":" .. msg:getString())
                self:recv()
            end
            p.onError = function(self, text, code)
                table.insert(errors, text .. "|" .. code)
            end)");
    }

    // Runs the network and the dispatcher until the Lua condition holds.
    bool pollUntil(const std::string& condition, const std::chrono::milliseconds limit = 5s)
    {
        return ::pollUntil([&] { return eval("tostring(" + condition + ")") == "true"; }, limit,
            [] {
                Connection::poll();
                g_dispatcher.poll();
            });
    }

    void pollFor(const std::chrono::milliseconds time) { pollUntil("false", time); }

    // The script's protocol `p` on the native side.
    static ProtocolPtr scriptProtocol()
    {
        g_lua.getGlobal("p");
        return std::dynamic_pointer_cast<Protocol>(g_lua.popObject());
    }
};

struct FrameMode
{
    const char* name;
    uint16_t version;
    bool checksum;
    bool xtea;
    // 0 plain, 1 each server message a whole deflate stream, 2 one stream in sync-flushed pieces
    int compression;
};

TEST_F(ProtocolTest, SessionsOfSeveralMessagesEachWayInEveryFrameMode)
{
    const std::vector<FrameMode> modes {
        { "checksum", 1100, true, false, 0 },
        { "checksum and xtea", 1100, true, true, 0 },
        { "sequence numbers, whole compressed streams", 1300, false, false, 1 },
        { "block frames, sequence numbers and xtea", 1405, false, true, 0 },
        { "block frames, xtea, one compressed stream", 1410, true, true, 2 },
    };
    const xtea::Key key { 0x01234567, 0x89abcdef, 0xdeadbeef, 0x0badf00d };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        const nettest::ScopedClientVersion version(mode.version);
        const bool sequenced = mode.version >= net::SequencedPacketsVersion;

        std::string worldLine;
        std::vector<Bytes> fromClient;
        bool clientClosed = false;
        ScriptedServer server([&](tcp::socket& socket) {
            Wire wire { mode.version, mode.checksum, false, mode.xtea, key };
            if (sequenced) {
                worldLine = ScriptedServer::readLine(socket);
                wire.sequenced = true;
            }
            for (int i = 0; i < 3; ++i)
                fromClient.push_back(ScriptedServer::readFrame(socket, wire));
            Wire toClient = wire;
            toClient.counter = 0;
            nettest::Deflater deflater(mode.compression == 2);
            for (uint8_t i = 1; i <= 3; ++i) {
                const Bytes body = message(static_cast<uint8_t>(10 + i), "reply " + std::string(40 * i, 'x'));
                if (mode.compression)
                    ScriptedServer::write(socket, toClient.frame(deflater.deflate(body), true));
                else
                    ScriptedServer::write(socket, toClient.frame(body));
            }
            clientClosed = ScriptedServer::readsEnd(socket);
        });

        std::string setup = fmt::format("p:setXteaKey({}, {}, {}, {})\n", key[0], key[1], key[2], key[3]);
        if (mode.checksum)
            setup += "p:enableChecksum()\n";
        if (mode.xtea)
            setup += "p:enableXteaEncryption()\n";
        createScriptProtocol(setup, 3);
        run("p:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
        EXPECT_EQ(eval("tostring(p:isConnecting())"), "true");
        ASSERT_TRUE(pollUntil("#received == 3 or #errors > 0"));
        EXPECT_EQ(eval("table.concat(errors, ',')"), "");
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(eval("received[" + std::to_string(i) + "]"),
                std::to_string(10 + i) + ":reply " + std::string(40 * i, 'x'));
        EXPECT_EQ(eval("tostring(p:isConnected())"), "true");
        run("p:disconnect()");
        EXPECT_EQ(eval("tostring(p:isConnected())"), "false");
        server.join();

        EXPECT_EQ(server.failure(), "");
        EXPECT_EQ(worldLine, sequenced ? "Vorlen" : "");
        ASSERT_EQ(fromClient.size(), 3u);
        for (uint8_t i = 1; i <= 3; ++i)
            EXPECT_EQ(fromClient[i - 1], message(i, "hello " + std::to_string(i)));
        EXPECT_TRUE(clientClosed);
        EXPECT_EQ(eval("connects"), "1");
    }
}

TEST_F(ProtocolTest, RefusedOrCorruptFramesEndTheConnectionWithAnError)
{
    struct Case
    {
        const char* name;
        uint16_t version;
        bool checksum;
        bool xtea;
        std::function<Bytes(Wire&)> corrupt;
        FrameStatus status;
    };
    const std::vector<Case> cases {
        { "wrong checksum", 1100, true, false,
            [](Wire& wire) {
                Bytes frame = wire.frame(message(1, "spoiled"));
                frame.back() ^= 0x40;
                return frame;
            },
            FrameStatus::InvalidChecksum },
        { "size field of 0", 1100, true, false,
            [](Wire&) {
                return Bytes { 0, 0 };
            },
            FrameStatus::InvalidSize },
        { "encrypted part not in whole blocks", 1100, false, true,
            [](Wire& wire) {
                Bytes frame = wire.frame(message(1, "cut"));
                frame.pop_back();
                frame[0] = static_cast<uint8_t>(frame.size() - 2);
                return frame;
            },
            FrameStatus::DecryptFailed },
        { "padding count beyond the frame", 1405, false, false,
            [](Wire& wire) {
                Bytes frame = wire.frame(message(1, "pad"));
                frame[6] = 0xF0;
                return frame;
            },
            FrameStatus::Malformed },
        { "broken deflate data", 1405, false, true, [](Wire& wire) { return wire.frame(Bytes(13, 0xFF), true); },
            FrameStatus::DecompressFailed },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const nettest::ScopedClientVersion version(test.version);
        const bool sequenced = test.version >= net::SequencedPacketsVersion;
        bool clientClosed = false;
        ScriptedServer server([&](tcp::socket& socket) {
            Wire wire { test.version, test.checksum, sequenced, test.xtea, { 1, 2, 3, 4 } };
            if (sequenced)
                ScriptedServer::readLine(socket);
            // One good message first: the connection was in step until the bad frame.
            ScriptedServer::write(socket, wire.frame(message(7, "fine")));
            ScriptedServer::write(socket, test.corrupt(wire));
            clientClosed = ScriptedServer::readsEnd(socket);
        });

        std::string setup = "p:setXteaKey(1, 2, 3, 4)\n";
        if (test.checksum)
            setup += "p:enableChecksum()\n";
        if (test.xtea)
            setup += "p:enableXteaEncryption()\n";
        createScriptProtocol(setup, 0);
        run("p:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
        ASSERT_TRUE(pollUntil("#errors > 0"));
        pollFor(30ms);
        EXPECT_EQ(eval("table.concat(received, ',')"), "7:fine");
        const auto error = net::makeProtocolError(test.status);
        EXPECT_EQ(eval("table.concat(errors, ',')"), error.message() + "|" + std::to_string(error.value()));
        EXPECT_EQ(eval("tostring(p:isConnected())"), "false");
        server.join();
        EXPECT_EQ(server.failure(), "");
        EXPECT_TRUE(clientClosed);
    }
}

// A game protocol whose message handling fails in native code.
class ThrowingProtocol : public Protocol
{
public:
    int errors { 0 };
    boost::system::error_code lastError;

protected:
    void onConnect() override
    {
        Protocol::onConnect();
        recv();
    }
    void onRecv(const InputMessagePtr& message) override { message->getU32(); }
    void onError(const boost::system::error_code& error) override
    {
        ++errors;
        lastError = error;
        Protocol::onError(error);
    }
};

TEST_F(ProtocolTest, AnExceptionInADerivedHandlerEndsTheConnectionInsteadOfLeavingThePoll)
{
    const nettest::ScopedClientVersion version(1100);
    bool clientClosed = false;
    ScriptedServer server([&](tcp::socket& socket) {
        Wire wire;
        ScriptedServer::write(socket, wire.frame({ 1, 2 }));
        clientClosed = ScriptedServer::readsEnd(socket);
    });
    g_lua.registerClass<ThrowingProtocol, Protocol>();
    const auto protocol = std::make_shared<ThrowingProtocol>();
    protocol->connect("127.0.0.1", server.port());
    for (int i = 0; i < 2000 && protocol->errors == 0; ++i) {
        ASSERT_NO_THROW(Connection::poll());
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(protocol->errors, 1);
    EXPECT_EQ(protocol->lastError, net::makeProtocolError(net::ProtocolError::HandlerFailed));
    EXPECT_FALSE(protocol->isConnected());
    server.join();
    EXPECT_TRUE(clientClosed);
}

TEST_F(ProtocolTest, AReconnectIgnoresEveryEventOfTheConnectionItReplaced)
{
    const nettest::ScopedClientVersion version(1100);
    std::atomic<bool> movedOn { false };
    bool oldClosed = false;
    ScriptedServer old([&](tcp::socket& socket) {
        Wire wire;
        for (int i = 0; i < 5000 && !movedOn; ++i)
            std::this_thread::sleep_for(1ms);
        // Too late: the client has moved on, and neither this frame nor the end may reach it.
        boost::system::error_code ignored;
        boost::asio::write(socket, boost::asio::buffer(wire.frame(message(9, "stale"))), ignored);
        oldClosed = ScriptedServer::readsEnd(socket, 2s);
    });
    auto session = [](const std::string& text) {
        return [text](tcp::socket& socket) {
            Wire wire;
            ScriptedServer::readFrame(socket, wire);
            ScriptedServer::write(socket, wire.frame(message(5, text)));
            ScriptedServer::readsEnd(socket);
        };
    };
    ScriptedServer next(session("next"));
    ScriptedServer again(session("again"));

    createScriptProtocol("", 1);
    run("p:connect('127.0.0.1', " + std::to_string(old.port()) + ")");
    ASSERT_TRUE(pollUntil("connects == 1"));
    const std::string firstConnection = eval("tostring(p:getConnection())");

    // Reconnected while the old connection has a read pending.
    run("p:connect('127.0.0.1', " + std::to_string(next.port()) + ")");
    EXPECT_NE(eval("tostring(p:getConnection())"), firstConnection);
    movedOn = true;
    ASSERT_TRUE(pollUntil("#received == 1"));
    pollFor(400ms);
    EXPECT_EQ(eval("table.concat(received, ',')"), "5:next");
    EXPECT_EQ(eval("table.concat(errors, ',')"), "");
    EXPECT_EQ(eval("tostring(p:isConnected())"), "true");
    old.join();
    EXPECT_TRUE(oldClosed);

    // Disconnected, then connected again: the new connection gets its own onConnect.
    run("p:disconnect()");
    run("p:connect('127.0.0.1', " + std::to_string(again.port()) + ")");
    ASSERT_TRUE(pollUntil("#received == 2"));
    EXPECT_EQ(eval("connects"), "3");
    EXPECT_EQ(eval("received[2]"), "5:again");
    EXPECT_EQ(eval("table.concat(errors, ',')"), "");
    run("p:disconnect()");
    next.join();
    again.join();
    EXPECT_EQ(next.failure(), "");
    EXPECT_EQ(again.failure(), "");
}

TEST_F(ProtocolTest, AnOwnerThatDoesNotReadAgainGetsOneMessage)
{
    const nettest::ScopedClientVersion version(1199);
    ScriptedServer server([&](tcp::socket& socket) {
        Wire wire;
        ScriptedServer::write(socket, wire.frame(message(1, "one")));
        ScriptedServer::write(socket, wire.frame(message(2, "two")));
        ScriptedServer::readsEnd(socket);
    });
    createScriptProtocol("", 0);
    run(R"(p.onRecv = function(self, msg) table.insert(received, msg:getU8() .. ":" .. msg:getString()) end)");
    run("p:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
    ASSERT_TRUE(pollUntil("#received == 1"));
    pollFor(100ms);
    EXPECT_EQ(eval("table.concat(received, ',')"), "1:one");
    EXPECT_EQ(eval("#errors"), "0");
    EXPECT_EQ(eval("tostring(p:isConnected())"), "true");
    run("p:disconnect()");
}

TEST_F(ProtocolTest, ConnectionFailureReachesOnErrorOnce)
{
    uint16_t closedPort = 0;
    {
        ScriptedServer gone([](tcp::socket&) {});
        closedPort = gone.port();
    }
    createScriptProtocol("", 0);
    run("p:connect('127.0.0.1', " + std::to_string(closedPort) + ")");
    // Not connected yet: nothing has been read that could be timed.
    EXPECT_EQ(eval("tostring(p:isConnecting())"), "true");
    EXPECT_EQ(scriptProtocol()->getElapsedSinceLastRead(), -1);
    ASSERT_TRUE(pollUntil("#errors > 0"));
    pollFor(30ms);
    EXPECT_EQ(eval("#errors"), "1");
    EXPECT_EQ(eval("connects"), "0");
    EXPECT_EQ(eval("tostring(p:isConnected() or p:isConnecting())"), "false");
}

TEST_F(ProtocolTest, XteaKeysAreSetReadAndDrawn)
{
    run(R"(
        p = Protocol.create()
        p:setXteaKey(1, 2, 4294967295, 7)
        key = p:getXteaKey()
        p:generateXteaKey()
        drawn = p:getXteaKey()
        p:generateXteaKey()
        again = p:getXteaKey())");
    EXPECT_EQ(eval("table.concat(key, ',')"), "1,2,4294967295,7");
    EXPECT_EQ(eval("#drawn"), "4");
    EXPECT_NE(eval("table.concat(drawn, ',')"), eval("table.concat(again, ',')"));
}

class ProtocolRelayTest : public ProtocolTest
{
protected:
    void SetUp() override
    {
        ProtocolTest::SetUp();
        ProxyTimings timings;
        timings.checkPeriod = 40ms;
        timings.connectTimeout = 400ms;
        timings.firstPingTimeout = 300ms;
        timings.pingTimeout = 200ms;
        timings.sessionCheckPeriod = 20ms;
        timings.sessionIdleTimeout = 20s;
        m_savedTimings = g_proxy.getTimings();
        g_proxy.setTimings(timings);
        g_proxy.init();
    }
    void TearDown() override
    {
        g_proxy.terminate();
        g_proxy.setTimings(m_savedTimings);
        // The ended sessions hand their last references to the protocols back to the network poll.
        for (int i = 0; i < 10; ++i)
            Connection::poll();
        ProtocolTest::TearDown();
    }

    ProxyTimings m_savedTimings;
};

TEST_F(ProtocolRelayTest, RelayedSessionCarriesFramesBothWaysAndEndsOnce)
{
    const nettest::ScopedClientVersion version(1100);
    nettest::FakeRelay relay;

    // No relay registered: the loopback address is a direct connection.
    createScriptProtocol("p:enableChecksum()", 0);
    run("p:connect('127.0.0.1', 1)");
    EXPECT_NE(eval("tostring(p:getConnection())"), "nil");
    run("p:disconnect()");

    g_proxy.addProxy("127.0.0.1", relay.port(), 0);
    createScriptProtocol("p:enableChecksum()", 2);
    run("p:connect('127.0.0.1', 7171)");
    // Ready at once, before any byte has travelled.
    EXPECT_EQ(eval("connects"), "1");
    EXPECT_EQ(eval("tostring(p:isConnected())"), "true");
    EXPECT_EQ(eval("tostring(p:isConnecting())"), "false");
    EXPECT_EQ(eval("tostring(p:getConnection())"), "nil");
    EXPECT_EQ(scriptProtocol()->getElapsedSinceLastRead(), -1);

    using Frames = std::vector<nettest::FakeRelay::Frame>;
    uint32_t sessionId = 0;
    ASSERT_TRUE(relay.waitFor([&](const Frames& frames) {
        size_t data = 0;
        for (const auto& frame : frames) {
            if (frame.isOpen() && frame.third == 7171)
                sessionId = frame.sessionId;
            data += frame.isData() && frame.sessionId == sessionId ? 1 : 0;
        }
        return sessionId != 0 && data == 2;
    }));
    Wire wire { 1100, true };
    size_t index = 0;
    for (const auto& frame : relay.frames())
        if (frame.isData() && frame.sessionId == sessionId) {
            ++index;
            EXPECT_EQ(frame.rest, wire.frame(message(static_cast<uint8_t>(index), "hello " + std::to_string(index))));
        }

    for (uint32_t i = 1; i <= 3; ++i) {
        const Bytes frame = wire.frame(message(static_cast<uint8_t>(20 + i), "relayed"));
        relay.sendData(sessionId, i, 0, Bytes(frame.begin() + 2, frame.end()));
    }
    ASSERT_TRUE(pollUntil("#received == 3"));
    EXPECT_EQ(eval("table.concat(received, ',')"), "21:relayed,22:relayed,23:relayed");

    // A corrupt relayed frame ends the session like a direct one.
    Bytes bad = wire.frame(message(1, "bad"));
    bad.back() ^= 1;
    relay.sendData(sessionId, 4, 0, Bytes(bad.begin() + 2, bad.end()));
    ASSERT_TRUE(pollUntil("#errors > 0"));
    const auto error = net::makeProtocolError(FrameStatus::InvalidChecksum);
    EXPECT_EQ(eval("errors[1]"), error.message() + "|" + std::to_string(error.value()));
    EXPECT_EQ(eval("tostring(p:isConnected())"), "false");
    ASSERT_TRUE(relay.waitFor([&](const Frames& frames) {
        return std::any_of(frames.begin(), frames.end(),
            [&](const auto& frame) { return frame.isClose() && frame.sessionId == sessionId; });
    }));
    pollFor(50ms);
    EXPECT_EQ(eval("#errors"), "1");
}

// Remembers the thread it ended on.
class EndingProtocol : public Protocol
{
public:
    explicit EndingProtocol(std::shared_ptr<std::atomic<std::thread::id>> endedOn)
        : m_endedOn(std::move(endedOn))
    { }
    ~EndingProtocol() override { *m_endedOn = std::this_thread::get_id(); }

private:
    std::shared_ptr<std::atomic<std::thread::id>> m_endedOn;
};

TEST_F(ProtocolRelayTest, ARelayedProtocolLetGoOfEndsOnTheLogicThread)
{
    nettest::FakeRelay relay;
    g_proxy.addProxy("127.0.0.1", relay.port(), 0);
    g_lua.registerClass<EndingProtocol, Protocol>();
    const auto endedOn = std::make_shared<std::atomic<std::thread::id>>();
    {
        const auto protocol = std::make_shared<EndingProtocol>(endedOn);
        protocol->connect("proxy", 4100);
        uint32_t id = 0;
        ASSERT_TRUE(relay.waitFor([&](const std::vector<nettest::FakeRelay::Frame>& frames) {
            for (const auto& frame : frames)
                if (frame.isOpen() && frame.third == 4100)
                    id = frame.sessionId;
            return id != 0;
        }));
        // The script object made for its onConnect goes first; then the session is the last to hold
        // it, and lets go of it on the relay worker as the session ends.
        run("collectgarbage()");
        protocol->disconnect();
    }
    ASSERT_TRUE(relay.waitFor([](const std::vector<nettest::FakeRelay::Frame>& frames) {
        return std::any_of(frames.begin(), frames.end(), [](const auto& frame) { return frame.isClose(); });
    }));
    for (int i = 0; i < 2000 && endedOn->load() == std::thread::id(); ++i) {
        Connection::poll();
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(endedOn->load(), std::this_thread::get_id());
}

TEST_F(ProtocolRelayTest, RelaySessionEndReportsOnceAndNotAfterADisconnect)
{
    const nettest::ScopedClientVersion version(1100);
    nettest::FakeRelay relay;
    g_proxy.addProxy("127.0.0.1", relay.port(), 0);
    using Frames = std::vector<nettest::FakeRelay::Frame>;
    auto openedSession = [&](const uint16_t port) {
        uint32_t id = 0;
        relay.waitFor([&](const Frames& frames) {
            for (const auto& frame : frames)
                if (frame.isOpen() && frame.third == port)
                    id = frame.sessionId;
            return id != 0;
        });
        return id;
    };

    createScriptProtocol("", 0);
    run("p:connect('proxy', 4001)");
    run("q = p\np = nil");
    createScriptProtocol("", 0);
    run("p:connect('0.0.0.0', 4002)");
    const uint32_t first = openedSession(4001);
    ASSERT_NE(openedSession(4002), 0u);

    // The first one is ended by the relay, the second by the client itself.
    run("p:disconnect()");
    relay.sendClose(first);
    ASSERT_TRUE(pollUntil("#errors > 0"));
    pollFor(100ms);
    EXPECT_EQ(eval("#errors"), "1");
    const boost::system::error_code eof = boost::asio::error::eof;
    EXPECT_EQ(eval("errors[1]"), eof.message() + "|" + std::to_string(eof.value()));
    EXPECT_EQ(eval("tostring(q:isConnected())"), "false");
    EXPECT_EQ(eval("tostring(p:isConnected())"), "false");
    run("q = nil\np = nil\ncollectgarbage()");
}

TEST_F(ProtocolTest, ReplayHandsRecordedMessagesToTheHandlerAndSendsNothing)
{
    const nettest::ScopedClientVersion version(1300);
    std::filesystem::create_directories(m_root / "write" / "records");
    const Bytes first = message(31, "first");
    const Bytes second = message(32, "second");
    std::ofstream(m_root / "write" / "records" / "session.rec")
        << "< 100 " << nettest::hex(first.data(), first.size()) << "\n> 150 0a0b\n< 200 "
        << nettest::hex(second.data(), second.size()) << "\n";

    g_clock.set(0);
    createScriptProtocol("", 2);
    const auto player = std::make_shared<PacketPlayer>("session.rec");
    const auto protocol = scriptProtocol();
    ASSERT_TRUE(protocol);
    protocol->playRecord(player);
    EXPECT_EQ(eval("connects"), "1");
    EXPECT_EQ(eval("tostring(p:isConnected())"), "false");
    EXPECT_FALSE(protocol->getConnection());

    for (int64_t now = 0; now <= 400; now += 50) {
        g_clock.set(now * 1000);
        pollFor(2ms);
    }
    ASSERT_TRUE(pollUntil("#errors > 0"));
    EXPECT_EQ(eval("table.concat(received, ',')"), "31:first,32:second");
    const boost::system::error_code eof = boost::asio::error::eof;
    EXPECT_EQ(eval("table.concat(errors, ',')"), eof.message() + "|" + std::to_string(eof.value()));
    // The replay's world line and messages went to the player: the sequence counter never moved.
    EXPECT_EQ(protocol->getCodec().getPacketCounter(), 0u);
    EXPECT_EQ(protocol->getElapsedSinceLastRead(), -1);
}

TEST_F(ProtocolTest, RecorderSeesBothDirectionsButNeverTheLogin)
{
    const nettest::ScopedClientVersion version(1100);
    ScriptedServer server([&](tcp::socket& socket) {
        Wire wire { 1100, true };
        for (int i = 0; i < 3; ++i)
            ScriptedServer::readFrame(socket, wire);
        ScriptedServer::write(socket, wire.frame(message(40, "seen")));
        ScriptedServer::readsEnd(socket);
    });
    createScriptProtocol("p:enableChecksum()", 3);
    const auto protocol = scriptProtocol();
    protocol->setRecorder(std::make_shared<PacketRecorder>("direct.rec"));
    run("p:connect('127.0.0.1', " + std::to_string(server.port()) + ")");
    ASSERT_TRUE(pollUntil("#received == 1"));
    EXPECT_GE(protocol->getElapsedSinceLastRead(), 0);
    run("p:disconnect()");
    server.join();
    protocol->setRecorder(nullptr);

    std::ifstream file(m_root / "write" / "records" / "direct.rec");
    std::vector<std::pair<std::string, std::string>> lines;
    std::string direction, time, hex;
    while (file >> direction >> time >> hex)
        lines.emplace_back(direction, hex);
    const Bytes second = message(2, "hello 2"), third = message(3, "hello 3"), reply = message(40, "seen");
    const std::vector<std::pair<std::string, std::string>> expected { { ">",
                                                                          nettest::hex(second.data(), second.size()) },
        { ">", nettest::hex(third.data(), third.size()) }, { "<", nettest::hex(reply.data(), reply.size()) } };
    EXPECT_EQ(lines, expected);
}

} // namespace
