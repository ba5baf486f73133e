// The stand-in against the program's own protocol base: logins written by hand from the login layout, the
// frames of every profile both ways, the reply rules, the catalogue run and the faults, with the server on its
// own thread beside the test.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/net/protocol.h>
#include <framework/util/crypt.h>
#include <tools/gameserver/catalogue.h>
#include <tools/gameserver/gameserver.h>

#include "../../framework/luaengine/luafixture.h"
#include "../../framework/net/nettestsupport.h"
#include "gameservertestsupport.h"

namespace {

using namespace std::chrono_literals;
using gameserver::Bytes;
using gameserver::GameServer;
using gameserver::Profile;
using gameserver::Step;
using nlohmann::json;

// A client on the program's protocol base: it sends a login packet written here field by field from the
// login layout, answers the server's pings, enters the game after a pending-game message and keeps every
// other message it receives.
class TestClient : public Protocol
{
public:
    TestClient(const Profile& profile, gameserver::LoginData login)
        : m_profile(profile)
        , m_login(std::move(login))
    { }

    std::vector<Bytes> messages;
    std::vector<std::chrono::steady_clock::time_point> times;
    int errors { 0 };
    boost::system::error_code lastError;
    bool answerPings { true };
    bool badFirstMessage { false };

    void sendBody(const Bytes& body)
    {
        const auto message = OutputMessage::create();
        message->addBytes(std::string(body.begin(), body.end()));
        send(message);
    }

    // The server messages that are not its pings.
    std::vector<Bytes> gameMessages() const
    {
        std::vector<Bytes> out;
        for (const Bytes& message : messages)
            if (message != Bytes { pingOpcode() })
                out.push_back(message);
        return out;
    }

protected:
    bool f(const int n) const { return m_profile.feature(n); }
    uint8_t pingOpcode() const { return f(24) ? 0x1D : 0x1E; }

    void onConnect() override
    {
        Protocol::onConnect();
        if (f(1))
            enableChecksum();
        if (!f(3))
            sendLogin(0, 0);
        recv();
    }

    void onRecv(const InputMessagePtr& input) override
    {
        Bytes body(input->getReadBuffer(), input->getReadBuffer() + input->getUnreadSize());
        if (m_first) {
            m_first = false;
            if (m_profile.clientVersion >= 1405) {
                body.erase(body.begin());
            } else if (f(61)) {
                badFirstMessage = body.size() < 2 || (body[0] | body[1] << 8) + 2u != body.size();
                body.erase(body.begin(), body.begin() + 2);
            }
        }
        if (f(3) && !m_loggedIn && !body.empty() && body[0] == 0x1F) {
            sendLogin(body[1] | body[2] << 8 | body[3] << 16 | static_cast<uint32_t>(body[4]) << 24, body[5]);
        } else {
            messages.push_back(body);
            times.push_back(std::chrono::steady_clock::now());
            if (answerPings && body == Bytes { pingOpcode() })
                sendBody({ 0x1E });
            if (f(35) && !m_entered && !body.empty() && body[0] == 0x17 && body.back() == 0x0A) {
                m_entered = true;
                sendBody({ 0x0F });
            }
        }
        recv();
    }

    void onError(const boost::system::error_code& error) override
    {
        ++errors;
        lastError = error;
        Protocol::onError(error);
    }

private:
    // The login packet: 0x0A, the operating system and versions, the version text and the asset hash or
    // content revision, then the block padded to the key's size and encrypted: the XTEA key, the game-master
    // byte, the account or session key, character, password, token and the challenge.
    void sendLogin(const uint32_t time, const uint8_t random)
    {
        m_loggedIn = true;
        const uint16_t v = m_profile.clientVersion;
        const auto message = OutputMessage::create();
        message->addU8(0x0A);
        message->addU16(m_login.os);
        message->addU16(m_profile.protocolVersion);
        if (f(64))
            message->addU32(v);
        if (v >= 1281) {
            message->addString(std::to_string(v));
            if (v >= 1334)
                message->addString(m_login.assetsHash);
            else if (f(65))
                message->addU16(static_cast<uint16_t>(m_login.datSignature));
        } else if (f(65)) {
            message->addU16(static_cast<uint16_t>(m_login.datSignature));
        }
        if (f(62))
            message->addU8(0);
        const int blockStart = message->getMessageSize();
        if (f(63)) {
            message->addU8(0);
            generateXteaKey();
            for (const uint32_t word : getXteaKey())
                message->addU32(word);
        }
        message->addU8(0);
        if (f(69)) {
            message->addString(m_login.sessionKey);
            message->addString(m_login.character);
        } else {
            if (f(2))
                message->addString(m_login.account);
            else
                message->addU32(static_cast<uint32_t>(std::stoul(m_login.account)));
            message->addString(m_login.character);
            message->addString(m_login.password);
            if (f(67))
                message->addString(m_login.token);
        }
        if (f(3)) {
            message->addU32(time);
            message->addU8(random);
        }
        message->addPaddingBytes(g_crypt.rsaGetSize() - (message->getMessageSize() - blockStart));
        if (f(63))
            message->encryptRsa();
        send(message);
        if (f(63))
            enableXteaEncryption();
        if (f(90))
            enabledSequencedPackets();
    }

    Profile m_profile;
    gameserver::LoginData m_login;
    bool m_first { true };
    bool m_loggedIn { false };
    bool m_entered { false };
};

class GameServerTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass<Protocol>();
        g_lua.registerClass<TestClient, Protocol>();
    }

    void TearDown() override
    {
        if (m_client)
            m_client->disconnect();
        m_client.reset();
        for (int i = 0; i < 10; ++i)
            Connection::poll();
        m_server.reset();
        net::setWorldName({});
        LuaTest::TearDown();
    }

    // A server for the profile, and a client of it logging in with the world's login (changed by the test).
    void start(const Profile& profile, gameserver::Scenario scenario = {},
        const std::function<void(gameserver::LoginData&)>& change = {})
    {
        GameServer::Options options { profile, gameserver::World::standard(), std::move(scenario), {}, {} };
        m_server = std::make_unique<GameServer>(std::move(options));
        ASSERT_TRUE(g_crypt.rsaSetPublicKey(m_server->key().modulus(), m_server->key().exponent()));
        m_version.emplace(profile.clientVersion);
        net::setWorldName(m_server->world().name());
        gameserver::LoginData login = m_server->world().login();
        if (change)
            change(login);
        m_server->start();
        m_client = std::make_shared<TestClient>(profile, login);
        m_client->connect("127.0.0.1", m_server->port());
    }

    bool pollUntil(const std::function<bool()>& done, const std::chrono::milliseconds limit = 10s)
    {
        return ::pollUntil(done, limit, &Connection::poll);
    }

    // The index of the first message from `from` on that starts with the opcode, or -1.
    int messageStarting(const uint8_t opcode, const size_t from = 0) const
    {
        for (size_t i = from; i < m_client->messages.size(); ++i)
            if (!m_client->messages[i].empty() && m_client->messages[i][0] == opcode)
                return static_cast<int>(i);
        return -1;
    }

    bool waitForMessage(const uint8_t opcode, const size_t from = 0)
    {
        return pollUntil([&] { return messageStarting(opcode, from) >= 0; });
    }

    bool loggedLine(const std::function<bool(const json&)>& match) const
    {
        for (const json& line : m_server->log())
            if (match(line))
                return true;
        return false;
    }

    void waitForEnd()
    {
        const bool ended = pollUntil(
            [&] { return loggedLine([](const json& line) { return line.value("event", "") == "end"; }); }, 30s);
        if (!ended) {
            const auto log = m_server->log();
            std::string tail;
            for (size_t i = log.size() > 6 ? log.size() - 6 : 0; i < log.size(); ++i)
                tail += log[i].dump() + "\n";
            FAIL() << "the run did not end; its log ends with\n" << tail;
        }
        m_server->join();
    }

    std::optional<nettest::ScopedClientVersion> m_version;
    std::unique_ptr<GameServer> m_server;
    std::shared_ptr<TestClient> m_client;
};

json loginLine(const GameServer& server)
{
    for (const json& line : server.log())
        if (line.value("event", "") == "login")
            return line;
    return {};
}

TEST_F(GameServerTest, HandBuiltLoginsAreAcceptedAndAWrongPasswordRefused)
{
    struct Case
    {
        const char* profile;
        const char* password;
        bool accepted;
    };
    const std::vector<Case> cases { { "1098", "secret", true }, { "1340", "secret", true }, { "1098", "wrong", false },
        { "860", "secret", true }, { "1510", "secret", true } };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.profile) + " " + test.password);
        start(Profile::byName(test.profile), {}, [&](gameserver::LoginData& login) { login.password = test.password; });
        ASSERT_TRUE(pollUntil([&] { return !loginLine(*m_server).is_null(); }));
        const json login = loginLine(*m_server);
        EXPECT_EQ(login.value("accepted", !test.accepted), test.accepted) << login.dump();
        if (test.accepted) {
            EXPECT_EQ(login["problems"], json::array());
            // The login message comes, read under the new key; with the pending-game state the client enters
            // the game itself and the map follows.
            ASSERT_TRUE(pollUntil([&] { return !m_client->messages.empty(); }));
            EXPECT_EQ(m_client->messages.front().front(), 0x17);
            if (Profile::byName(test.profile).feature(35)) {
                ASSERT_TRUE(waitForMessage(0x0F));
                EXPECT_EQ(m_client->messages[messageStarting(0x0F)].at(1), 0x64);
            }
        } else {
            EXPECT_EQ(login["problems"], json::array({ "password" }));
            ASSERT_TRUE(waitForMessage(0x14));
            const Bytes& refusal = m_client->messages[messageStarting(0x14)];
            EXPECT_EQ(std::string(refusal.begin() + 3, refusal.end()), "Account name or password is not correct.");
            ASSERT_TRUE(pollUntil([&] { return m_client->errors > 0; }));
            EXPECT_EQ(m_client->lastError, boost::asio::error::eof);
        }
        EXPECT_FALSE(m_client->badFirstMessage);
        m_client->disconnect();
        m_client.reset();
        m_server.reset();
    }
}

TEST_F(GameServerTest, WalksTalkAndContainersAreAnswered)
{
    gameserver::Scenario scenario;
    scenario.replies.walks = { "confirm", "refuse" };
    start(Profile::byName("1098"), scenario);
    ASSERT_TRUE(waitForMessage(0x0F));

    // East onto grass: the player moves from its place on (100, 100, 7) and the column beyond comes into view.
    m_client->sendBody({ 0x66 });
    ASSERT_TRUE(waitForMessage(0x6D));
    const Bytes& moved = m_client->messages[messageStarting(0x6D)];
    EXPECT_EQ(gameserver::hex(Bytes(moved.begin(), moved.begin() + 13)),
        gameservertest::plain("6d 6400640007 01 6500640007 66"));
    // Refused the second time.
    m_client->sendBody({ 0x66 });
    ASSERT_TRUE(waitForMessage(0xB5));
    EXPECT_EQ(gameserver::hex(m_client->messages[messageStarting(0xB5)]), gameservertest::plain("b501"));

    // A say is heard back from the player where it now stands.
    m_client->sendBody(gameserver::fromHex("96 01 0500 68656c6c6f"));
    ASSERT_TRUE(waitForMessage(0xAA));
    EXPECT_EQ(gameserver::hex(m_client->messages[messageStarting(0xAA)]),
        gameservertest::plain("aa 01000000 04004865726f 0800 01 6500640007 050068656c6c6f"));

    // The backpack in slot 3 opens with its three items.
    m_client->sendBody(gameserver::fromHex("82 ffff0300 00 6800 00 00"));
    ASSERT_TRUE(waitForMessage(0x6E));
    EXPECT_EQ(gameserver::hex(m_client->messages[messageStarting(0x6E)]),
        gameservertest::plain("6e 00 6800 08006261636b7061636b 14 00 01 00 0300 0000 03 670007 690000 6d00"));

    m_client->sendBody(gameserver::fromHex("87 00"));
    ASSERT_TRUE(waitForMessage(0x6F));
    EXPECT_EQ(gameserver::hex(m_client->messages[messageStarting(0x6F)]), gameservertest::plain("6f00"));

    // A trade request gets the player's offer and the other side's in one message; accepting closes it.
    m_client->sendBody(gameserver::fromHex("7d 6400640007 6c00 01 efbe0000"));
    ASSERT_TRUE(waitForMessage(0x7D));
    EXPECT_EQ(gameserver::hex(m_client->messages[messageStarting(0x7D)]),
        gameservertest::plain("7d 04004865726f 01 6c00 7e 0600547261646572 01 670005"));
    m_client->sendBody({ 0x7F });
    ASSERT_TRUE(waitForMessage(0x7F));

    m_client->sendBody({ 0x14 });
    ASSERT_TRUE(pollUntil([&] { return m_client->errors > 0; }));
    m_server->join();
    EXPECT_TRUE(m_server->ok()) << json(m_server->failures()).dump();
    EXPECT_EQ(m_server->received("walkEast").size(), 2u);
    const auto talks = m_server->received("talk");
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_EQ(talks[0]["fields"], json::parse(R"({"mode":1,"modeByte":1,"text":"hello"})"));
    const auto uses = m_server->received("useItem");
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0]["fields"]["itemId"], 104);
    EXPECT_EQ(m_server->received("logout").size(), 1u);
}

TEST_F(GameServerTest, TheCatalogueComesOneBodyAMessageEachAnsweredPing)
{
    for (const char* name : { "860", "1510" }) {
        SCOPED_TRACE(name);
        const Profile& profile = Profile::byName(name);
        gameserver::Scenario scenario;
        Step step = Step::catalogue();
        step.skip = { "0x1F" };
        // The answers to client pings wait this long for a ping this client never sends.
        step.answerWithin = 300;
        scenario.steps = { step };
        scenario.closeWhenDone = true;
        start(profile, scenario);
        waitForEnd();
        EXPECT_TRUE(m_server->ok()) << json(m_server->failures()).dump();

        // The bodies arrive in the catalogue's order, each in a message of its own after the login's.
        gameserver::Scene scene(gameserver::World::standard(), profile);
        std::vector<uint8_t> expected;
        for (const auto* entry : gameserver::Catalogue::instance().entriesFor(scene))
            if (entry->use != gameserver::Use::Answer && entry->opcode != 0x1F && entry->parser != "parsePing")
                expected.push_back(entry->opcode);
        const auto received = m_client->gameMessages();
        ASSERT_GE(received.size(), expected.size());
        std::vector<uint8_t> tail;
        for (size_t i = received.size() - expected.size(); i < received.size(); ++i)
            tail.push_back(received[i].at(0));
        EXPECT_EQ(tail, expected);
        // From 1200 on, long messages go compressed; before, nothing can be.
        const bool compressed = loggedLine([](const json& line) { return line.value("compressed", false); });
        EXPECT_EQ(compressed, profile.clientVersion >= 1200);
        m_client->disconnect();
        m_client.reset();
        m_server.reset();
    }
}

TEST_F(GameServerTest, FaultsComeOnRequestAndTheSessionGoesOn)
{
    gameserver::Scenario scenario;
    for (const char* kind : { "unknownOpcode", "truncated", "thingIdZero", "oversizedCount", "zAbove15", "awareZero" })
        scenario.steps.push_back(Step::fault(kind));
    scenario.steps.push_back(Step::fault("silence", 3000));
    scenario.steps.push_back(Step::fault("close"));
    const Profile& profile = Profile::byName("1098");
    start(profile, scenario);

    // The client answers the ping after each broken message, so every step holds; then it pings during the
    // silence and hears back only after it.
    ASSERT_TRUE(
        pollUntil([&] { return loggedLine([](const json& line) { return line.value("kind", "") == "silence"; }); }));
    const size_t before = m_client->messages.size();
    m_client->sendBody({ 0x1D });
    ASSERT_TRUE(pollUntil([&] { return m_client->errors > 0; }));
    EXPECT_EQ(m_client->lastError, boost::asio::error::eof);
    m_server->join();
    EXPECT_TRUE(m_server->ok()) << json(m_server->failures()).dump();

    gameserver::Scene scene(gameserver::World::standard(), profile);
    Bytes truncated
        = gameserver::Catalogue::instance().render(*gameserver::Catalogue::instance().find(0xA0), scene).bytes;
    truncated.resize(truncated.size() - 2);
    const std::vector<std::string> faults { "0c010203", gameserver::hex(truncated),
        gameservertest::plain("6a 6300630007 0000"), gameservertest::plain("63 ffffffff 010203"),
        gameservertest::plain("64 6400 6400 c8"), gameservertest::plain("33 0000") };
    for (const std::string& fault : faults) {
        const auto messages = m_client->gameMessages();
        EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const Bytes& message) {
            return gameserver::hex(message) == fault;
        })) << fault;
    }

    // The answer to the ping is the last message, sent when the silence was over.
    ASSERT_GT(m_client->messages.size(), before);
    EXPECT_EQ(m_client->messages.back(), Bytes { 0x1E });
    int64_t pingIn = -1, silenceOver = -1, answer = -1;
    for (const json& line : m_server->log()) {
        if (line.value("name", "") == "ping")
            pingIn = line["t"];
        if (line.value("event", "") == "silence over")
            silenceOver = line["t"];
        if (line.value("dir", "") == "out" && line["messages"].dump().find("parsePingBack") != std::string::npos)
            answer = line["t"];
    }
    ASSERT_GE(pingIn, 0);
    EXPECT_LE(pingIn, silenceOver);
    EXPECT_GE(answer, silenceOver);
}

TEST_F(GameServerTest, AResetEndsTheConnectionAbruptly)
{
    gameserver::Scenario scenario;
    scenario.steps = { Step::fault("reset") };
    start(Profile::byName("1281"), scenario);
    ASSERT_TRUE(pollUntil([&] { return m_client->errors > 0; }));
    EXPECT_EQ(m_client->lastError, boost::asio::error::connection_reset);
    m_server->join();
}

// The program: its first line names the port and the public key; it serves one client and ends with the
// client, its exit code saying whether every step held.
TEST_F(GameServerTest, TheProgramServesOneClientAndReportsItsPort)
{
    const std::string program = std::string(QUARVEL_BINARY_DIR) + "/quarvel_gameserver";
    const auto folder = std::filesystem::temp_directory_path() / ("quarvel-gameserver-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "scenario.json") << R"({ "steps": [ { "send": ["0xAA/plain", "0x82"] } ], "limit": 20000 })";
    const std::string log = (folder / "log.jsonl").string();

    // Everything the child needs is made before the fork: a child of a process with threads may only
    // make the calls that take no lock (an allocation could wait for ever on a lock another thread held).
    const std::string scenario = (folder / "scenario.json").string();
    const std::string things = (folder / "things").string();
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        execl(program.c_str(), program.c_str(), "--profile", "860", "--scenario", scenario.c_str(), "--log",
            log.c_str(), "--things", things.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string line;
    pollfd entry { out[0], POLLIN, 0 };
    char c = 0;
    // A sanitizer build on a loaded machine may take long to start; the wait ends with the line.
    while (line.find('\n') == std::string::npos && ::poll(&entry, 1, 90000) > 0 && read(out[0], &c, 1) == 1)
        line += c;
    close(out[0]);
    ASSERT_FALSE(line.empty());
    const json first = json::parse(line);

    const Profile& profile = Profile::byName("860");
    ASSERT_TRUE(g_crypt.rsaSetPublicKey(
        first["rsa"]["modulus"].get<std::string>(), first["rsa"]["exponent"].get<std::string>()));
    m_version.emplace(profile.clientVersion);
    m_client = std::make_shared<TestClient>(profile, gameserver::World::standard().login());
    m_client->connect("127.0.0.1", first["port"].get<uint16_t>());
    // The step is done once the ping after its second body is answered; its log says so.
    auto logText = [&] {
        std::ifstream in(log);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(pollUntil([&] { return logText().find(R"("event":"step done")") != std::string::npos; })) << logText();
    const int talk = messageStarting(0xAA);
    ASSERT_GE(talk, 0);
    EXPECT_GT(messageStarting(0x82, static_cast<size_t>(talk)), talk);
    m_client->sendBody({ 0x14 });
    int status = 0;
    ASSERT_TRUE(pollUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20s));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string text = logText();
    EXPECT_NE(text.find(R"("accepted":true)"), std::string::npos);
    EXPECT_NE(text.find(R"("name":"logout")"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(folder / "things" / "Vorlen.dat"));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

} // namespace
