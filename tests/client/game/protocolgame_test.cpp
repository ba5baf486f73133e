// The game protocol: login packets compared with bytes worked out here from the login layout (the RSA
// block undone with the stand-in's key, the fresh XTEA key read back from the protocol), and the
// dispatcher over hand-built server messages: unknown opcodes, parse errors with their records, the
// script hook, the game-start rule and a logout from inside a handler.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/packetlog.h>
#include <client/game/protocolgame.h>
#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/util/crypt.h>
#include <tools/gameserver/bytes.h>
#include <tools/gameserver/rsakey.h>

#include "client/game/capturingprotocol.h"
#include "client/game/sessionevents.h"
#include "client/game/sessionstate.h"
#include "framework/lua/luaapifixture.h"
#include "testsupport.h"
#include "tools/gameserver/gameservertestsupport.h"

namespace {

using gameserver::Bytes;

class ProtocolGameTest : public LuaApiTest
{
protected:
    void SetUp() override
    {
        LuaApiTest::SetUp();
        g_client.registerLuaFunctions();
        g_lua.registerClass<CapturingProtocol, ProtocolGame>();
        g_game.init();
        // A folder per test: the cases may run side by side in processes of their own.
        m_folder = std::filesystem::path(testing::TempDir())
            / (std::string("quarvel-packetlog-") + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_folder);
        PacketLog::setFolder(m_folder.string());
        static const gameserver::RsaKey key = gameserver::RsaKey::generate();
        m_key = &key;
        ASSERT_TRUE(g_crypt.rsaSetPublicKey(key.modulus(), key.exponent()));
        sessiontest::recordGameEvents();
        m_log.restart();
    }

    void TearDown() override
    {
        g_game.terminate();
        for (int i = 0; i < 5; ++i)
            Connection::poll();
        PacketLog::setFolder({});
        LuaApiTest::TearDown();
    }

    static std::string events() { return sessiontest::recordedGameEvents(); }

    void setVersion(const uint16_t version, const std::vector<int>& features)
    {
        g_gameConfig.setLastSupportedVersion(1600);
        g_game.setClientVersion(version);
        g_game.setProtocolVersion(version);
        for (const int f : features)
            g_game.enableFeature(static_cast<Qrv::GameFeature>(f));
    }

    static InputMessagePtr message(const std::string_view spacedHex)
    {
        const Bytes bytes = gameserver::fromHex(spacedHex);
        const auto input = InputMessage::create();
        input->reset();
        input->setHeaderSize(0);
        input->fillBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return input;
    }

    SavedSessionState m_saved;
    LogCapture m_log;
    std::filesystem::path m_folder;
    const gameserver::RsaKey* m_key { nullptr };
};

std::string hexOf(const Bytes& bytes)
{
    return gameserver::hex(bytes);
}

std::string keyHex(const std::vector<uint32_t>& key)
{
    std::string out;
    for (const uint32_t word : key)
        out += fmt::format("{:02x}{:02x}{:02x}{:02x}", word & 0xFF, word >> 8 & 0xFF, word >> 16 & 0xFF, word >> 24);
    return out;
}

TEST_F(ProtocolGameTest, LoginPacketsByVersionAndFeatures)
{
    struct Case
    {
        const char* name;
        uint16_t version;
        std::vector<int> features;
        const char* extended; // what getLoginExtendedData returns, or nullptr for none
        const char* head; // the bytes before the block
        const char* block; // the block before its padding, "K" standing for the XTEA key
    };
    // Account "12345" (0x3039 as a number), character "Hero", password "secret", token "654321", session
    // key "sk", operating system 10, challenge 0x01020304 and 0x05.
    const std::vector<Case> cases {
        { "860 without features", 860, {}, nullptr, "0a 0a00 5c03", "00 39300000 0400 4865726f 0600 736563726574" },
        { "1098", 1098, { 1, 2, 3, 63, 64, 65, 67 }, nullptr, "0a 0a00 4a04 4a040000 0000",
            "00 K 00 0500 3132333435 0400 4865726f 0600 736563726574 0600 363534333231 04030201 05" },
        { "1300 with 65", 1300, { 65 }, nullptr, "0a 0a00 1405 0400 31333030 0000",
            "00 39300000 0400 4865726f 0600 736563726574" },
        { "1334 with the hash", 1334, { 65 }, nullptr, "0a 0a00 3605 0400 31333334 0000",
            "00 39300000 0400 4865726f 0600 736563726574" },
        { "session key", 1340, { 2, 63, 69 }, nullptr, "0a 0a00 3c05 0400 31333430 0000",
            "00 K 00 0200 736b 0400 4865726f" },
        { "extended data", 860, { 2 }, "extra", "0a 0a00 5c03",
            "00 0500 3132333435 0400 4865726f 0600 736563726574 0500 6578747261" },
        { "empty extended data", 860, { 2 }, "", "0a 0a00 5c03", "00 0500 3132333435 0400 4865726f 0600 736563726574" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_game.setClientVersion(0);
        g_game.setProtocolVersion(0);
        setVersion(c.version, c.features);
        g_game.setCustomOs(Qrv::OsLinux);
        const auto protocol = std::make_shared<CapturingProtocol>();
        protocol->prepare("12345", "secret", "Hero", "654321", "sk");
        if (c.extended) {
            g_lua.pushObject(protocol);
            g_lua.setGlobal("protocol");
            run(std::string("function protocol:getLoginExtendedData() return '") + c.extended + "' end");
        }
        protocol->sendLoginPacket(0x01020304, 0x05);
        ASSERT_EQ(protocol->sent.size(), 1u);
        EXPECT_FALSE(protocol->holdsLoginSecrets());

        const Bytes& packet = protocol->sent.front();
        const size_t headSize = gameserver::fromHex(c.head).size();
        ASSERT_EQ(packet.size(), headSize + m_key->size());
        EXPECT_EQ(hexOf(Bytes(packet.begin(), packet.begin() + headSize)), gameservertest::plain(c.head));
        Bytes sentBlock(packet.begin() + headSize, packet.end());
        const bool encrypted = std::find(c.features.begin(), c.features.end(), 63) != c.features.end();
        if (encrypted)
            sentBlock = m_key->decrypt(sentBlock);
        std::string block = c.block;
        if (const size_t k = block.find('K'); k != std::string::npos)
            block.replace(k, 1, keyHex(protocol->getXteaKey()));
        std::string expected = gameservertest::plain(block);
        expected += std::string((m_key->size() - expected.size() / 2) * 2, '0');
        EXPECT_EQ(hexOf(sentBlock), expected);
        // Without RSA one warning says so; with it, none.
        EXPECT_EQ(m_log.count("without RSA encryption", Fw::LogWarning), encrypted ? 0u : 1u);
        m_log.restart();
        g_lua.pushNil();
        g_lua.setGlobal("protocol");
    }
}

TEST_F(ProtocolGameTest, ALoginBlockLongerThanTheKeySendsNothingAndFailsTheConnection)
{
    setVersion(1340, { 2, 63, 69 });
    const auto protocol = std::make_shared<CapturingProtocol>();
    protocol->prepare("", "", "Hero", "", std::string(200, 's'));
    protocol->sendLoginPacket(0, 0);
    EXPECT_TRUE(protocol->sent.empty());
    EXPECT_FALSE(protocol->holdsLoginSecrets());
    EXPECT_TRUE(m_log.contains("more than the 128 bytes of the RSA key", Fw::LogError));
}

TEST_F(ProtocolGameTest, UnknownOpcodesEndTheMessage)
{
    setVersion(1098, {});
    const auto protocol = ProtocolGame::create();
    struct Case
    {
        const char* body;
        const char* warning;
    };
    const std::vector<Case> cases {
        { "00", "[1098] Unhandled opcode 0x00 (0) with 0 unread bytes; previous opcode: 0x-1 (-1); next bytes: " },
        { "1a 01 ff 01 02",
            "[1098] Unhandled opcode 0xFF (255) with 2 unread bytes; previous opcode: 0x1A (26); "
            "next bytes: 01 02 " },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto input = message(c.body);
        protocol->dispatchServerMessage(input);
        EXPECT_EQ(input->getUnreadSize(), 0);
        const auto logged = m_log.messages();
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].message.find(c.warning), std::string::npos) << logged[0].message;
        EXPECT_EQ(logged[0].level, Fw::LogWarning);
        m_log.restart();
    }
    // The warning's dump stops at 32 bytes.
    std::string forty = "00";
    for (int i = 0; i < 40; ++i)
        forty += " 11";
    protocol->dispatchServerMessage(message(forty));
    ASSERT_EQ(m_log.messages().size(), 1u);
    const std::string text = m_log.messages()[0].message;
    EXPECT_NE(text.find("with 40 unread bytes"), std::string::npos);
    EXPECT_EQ(text.substr(text.find("next bytes: ") + 12), [] {
        std::string bytes;
        for (int i = 0; i < 32; ++i)
            bytes += "11 ";
        return bytes;
    }());
}

TEST_F(ProtocolGameTest, AnExceptionDropsTheRestOfTheMessageAfterTheFirstTwoTookEffect)
{
    setVersion(1098, {});
    const auto protocol = ProtocolGame::create();
    // 0x1A sets the bug-report flag, 0x15 raises its advice, 0x16 promises 9 bytes of text and has 2.
    const auto input = message("1a 01 15 0200 6869 16 0900 6162");
    // The position counts in the buffer, behind the header reserve.
    const uint32_t pos = input->getHeaderPos() + 10;
    protocol->dispatchServerMessage(input);
    EXPECT_TRUE(g_game.canReportBugs());
    EXPECT_EQ(events(), "onLoginAdvice hi");
    const std::string line = fmt::format("ProtocolGame parse message exception (12 bytes, 2 unread at pos {}, last "
                                         "opcode: 0x16 (22), prev opcode: 0x15 (21), protocol: 1098): InputMessage "
                                         "eof reached\nNext unread bytes: 61 62 \n",
        pos);
    EXPECT_TRUE(m_log.containsErrorExactly(line)) << (m_log.messages().empty() ? "" : m_log.messages()[0].message);

    std::ifstream file(PacketLog::getPath());
    std::stringstream record;
    record << file.rdbuf();
    EXPECT_EQ(record.str(),
        fmt::format("[EXCEPTION] 2 unread bytes at pos: {}, protocol: 1098, current: 0x16 (22), "
                    "prev: 0x15 (21), error: InputMessage eof reached\nBytes: 61 62 \n",
            pos));

    // The next message is read as usual.
    protocol->dispatchServerMessage(message("15 0200 6f6b"));
    EXPECT_EQ(events(), "onLoginAdvice hi; onLoginAdvice ok");
}

TEST_F(ProtocolGameTest, ThePacketLogMovesAsideOnceFull)
{
    PacketLog::setLimit(200);
    setVersion(1098, {});
    const auto protocol = ProtocolGame::create();
    for (int i = 0; i < 5; ++i)
        protocol->dispatchServerMessage(message("16 0900 6162"));
    PacketLog::setLimit(PacketLog::DefaultLimit);
    const auto size = std::filesystem::file_size(PacketLog::getPath());
    EXPECT_LE(size, 200u);
    EXPECT_GT(size, 0u);
    EXPECT_LE(std::filesystem::file_size(PacketLog::getPath() + ".1"), 200u);
}

TEST_F(ProtocolGameTest, TheScriptHookKeepsOrUndoesItsReads)
{
    setVersion(1098, {});
    struct Case
    {
        const char* hook; // the body of onOpcode for 0x19
        bool bugsFlag; // whether 0x1A 01 was read as a message of its own
        bool unknown; // whether an opcode 0x01 came up
    };
    const std::vector<Case> cases {
        { "return true", true, false }, // reads nothing: the fields are read as the next opcodes
        { "msg:getU8() msg:getU8() return false", false, false }, // undone: 0x19 reads its two bytes itself
        { "msg:getU8() msg:getU8()", false, false }, // nothing returned counts as not handled
        { "msg:getU8() return true", false, true }, // 0x1A read by the hook, 0x01 is next
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hook);
        g_game.setCanReportBugs(false);
        const auto protocol = ProtocolGame::create();
        g_lua.pushObject(protocol);
        g_lua.setGlobal("protocol");
        run(std::string("function protocol:onOpcode(opcode, msg) if opcode == 0x19 then ") + c.hook + " end end");
        protocol->dispatchServerMessage(message("19 1a 01"));
        EXPECT_EQ(g_game.canReportBugs(), c.bugsFlag);
        EXPECT_EQ(m_log.contains("Unhandled opcode 0x01"), c.unknown);
        m_log.restart();
    }
    g_lua.pushNil();
    g_lua.setGlobal("protocol");
}

TEST_F(ProtocolGameTest, LoginPhaseMessages)
{
    setVersion(1098, {});
    const auto protocol = ProtocolGame::create();
    // 0x0A without the pending-game state is a login: player id, beat 100, the bug-report flag and
    // the two bytes from 1054 and 1058; then 0x19 takes two bytes and 0x0B twenty from 850.
    protocol->dispatchServerMessage(message("0a 01000010 6400 01 00 00 19 aa bb 0b"
                                            " 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 1a 00"));
    EXPECT_EQ(g_game.getServerBeat(), 100);
    EXPECT_FALSE(g_game.canReportBugs());
    EXPECT_EQ(events(), "onLogin; onGMActions 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    EXPECT_TRUE(g_game.isGM());
    EXPECT_TRUE(m_log.messages().empty());

    // Features in order; one past the set is passed over with a warning.
    protocol->dispatchServerMessage(message("43 0300 0501 0500 c801"));
    EXPECT_FALSE(g_game.getFeature(static_cast<Qrv::GameFeature>(5)));
    EXPECT_TRUE(m_log.contains("feature 200 is outside the feature set", Fw::LogWarning));

    // The extended opcode 0 turns the outgoing ones on; another goes to the script.
    g_lua.pushObject(protocol);
    g_lua.setGlobal("protocol");
    run("function protocol:onExtendedOpcode(opcode, buffer) events[#events + 1] = 'ext ' .. opcode .. buffer end");
    EXPECT_FALSE(protocol->isExtendedOpcodesEnabled());
    protocol->dispatchServerMessage(message("32 00 0000 32 07 0200 6869"));
    EXPECT_TRUE(protocol->isExtendedOpcodesEnabled());
    EXPECT_NE(events().find("ext 7hi"), std::string::npos);
    g_lua.pushNil();
    g_lua.setGlobal("protocol");
}

TEST_F(ProtocolGameTest, TheFirstInGameOpcodeStartsTheGameOnce)
{
    setVersion(1098, {});
    g_game.loginWorld("1", "p", "World", "127.0.0.1", 1, "Hero", "", "", "");
    const ProtocolGamePtr protocol = g_game.getProtocolGame();
    protocol->dispatchServerMessage(message("64 00"));
    EXPECT_TRUE(g_game.isOnline());
    protocol->dispatchServerMessage(message("0f"));
    EXPECT_EQ(events(), "onGameStart; onEnterGame");

    // With the pending-game state only 0x0F starts it.
    g_game.cancelLogin();
    g_game.enableFeature(Qrv::GameLoginPending);
    run("events = {}");
    g_game.loginWorld("1", "p", "World", "127.0.0.1", 1, "Hero", "", "", "");
    g_game.getProtocolGame()->dispatchServerMessage(message("0a 64 00"));
    EXPECT_FALSE(g_game.isOnline());
    g_game.getProtocolGame()->dispatchServerMessage(message("0f 0f"));
    EXPECT_EQ(events(), "onPendingGame; onEnterGame; onGameStart; onEnterGame");
}

TEST_F(ProtocolGameTest, ALogoutFromAHandlerEndsParsingSafely)
{
    setVersion(1098, {});
    g_game.loginWorld("1", "p", "World", "127.0.0.1", 1, "Hero", "", "", "");
    g_game.processGameStart();
    run("g_game.onLoginAdvice = function() g_game.forceLogout() end");
    const auto input = message("15 0000 14 0300 657272");
    // No reference but the session's: the handler drops the last one mid-message.
    g_game.getProtocolGame()->dispatchServerMessage(input);
    EXPECT_EQ(g_game.getProtocolGame(), nullptr);
    EXPECT_FALSE(g_game.isOnline());
    EXPECT_EQ(events(), "onGameStart; onGameEnd");
}

} // namespace
