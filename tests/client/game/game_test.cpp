// The session's versions and features, the operating system it reports, and the message-mode
// table it keeps for its protocol version.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <framework/stdext/exception.h>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/game/messagemodetable.h>

#include "sessionstate.h"
#include "testsupport.h"

namespace {

// The tests change g_game and g_gameConfig, which outlive a single test, so a fresh m_saved goes
// around each of them.
class GameTest : public testing::Test
{
protected:
    SavedSessionState m_saved;
};

TEST_F(GameTest, VersionsWithinTheSupportedRange)
{
    // With the last version at 740 the range shrinks to that one version: 739 lies below it and
    // 741 above. 0 is accepted besides.
    g_gameConfig.setLastSupportedVersion(740);
    struct Case
    {
        uint16_t version;
        bool accepted;
    };
    // 740 comes before the refused 741, 1098 and 65535, so the getters can show at the end that a
    // refusal changed nothing.
    for (const Case& c : { Case { 0, true }, Case { 739, false }, Case { 740, true }, Case { 741, false },
             Case { 1098, false }, Case { 65535, false } }) {
        const std::string protocolError = errorOf([&] { g_game.setProtocolVersion(c.version); });
        const std::string clientError = errorOf([&] { g_game.setClientVersion(c.version); });
        if (c.accepted) {
            EXPECT_EQ(protocolError, "") << c.version;
            EXPECT_EQ(clientError, "") << c.version;
            EXPECT_EQ(g_game.getProtocolVersion(), c.version);
            EXPECT_EQ(g_game.getClientVersion(), c.version);
        } else {
            EXPECT_EQ(protocolError, "Protocol version " + std::to_string(c.version) + " not supported");
            EXPECT_EQ(clientError, "Client version " + std::to_string(c.version) + " not supported");
        }
    }
    // The refused ones left the last accepted version in place.
    EXPECT_EQ(g_game.getClientVersion(), 740);
    EXPECT_EQ(g_game.getProtocolVersion(), 740);
}

TEST_F(GameTest, ANewClientVersionClearsTheFeatures)
{
    g_gameConfig.setLastSupportedVersion(1098);
    g_game.setClientVersion(740);
    g_game.enableFeature(Qrv::GameSpritesU32);
    g_game.enableFeature(static_cast<Qrv::GameFeature>(137));
    // Setting the same version again keeps the features, and so does the new protocol version
    // below; the change to client version 1098 is what clears them.
    g_game.setClientVersion(740);
    EXPECT_TRUE(g_game.getFeature(Qrv::GameSpritesU32));
    g_game.setProtocolVersion(1098);
    EXPECT_TRUE(g_game.getFeature(Qrv::GameSpritesU32));
    g_game.setClientVersion(1098);
    EXPECT_FALSE(g_game.getFeature(Qrv::GameSpritesU32));
    EXPECT_FALSE(g_game.getFeature(static_cast<Qrv::GameFeature>(137)));
}

TEST_F(GameTest, FeaturesPastTheSetAreRefused)
{
    const auto messageOf = [](auto&& call) -> std::string {
        try {
            call();
        } catch (const std::out_of_range& e) {
            return e.what();
        }
        return {};
    };
    const auto past = static_cast<Qrv::GameFeature>(Qrv::LastGameFeature);
    // The text shows the kind of access: reading says test, while set, enable and disable say set.
    // LastGameFeature is itself refused, but 137 still lies inside the set.
    EXPECT_EQ(messageOf([&] { (void)g_game.getFeature(past); }), "bitset test argument out of range");
    EXPECT_EQ(messageOf([&] { g_game.setFeature(past, true); }), "bitset set argument out of range");
    EXPECT_EQ(messageOf([&] { g_game.enableFeature(static_cast<Qrv::GameFeature>(255)); }),
        "bitset set argument out of range");
    EXPECT_EQ(messageOf([&] { g_game.disableFeature(past); }), "bitset set argument out of range");
    EXPECT_EQ(messageOf([&] { (void)g_game.getFeature(static_cast<Qrv::GameFeature>(137)); }), "");
}

TEST_F(GameTest, OperatingSystemOfTheLogin)
{
    EXPECT_EQ(g_game.getOs(), Qrv::OsLinux);
    // A custom system takes priority over the default until it is set back to OsNone.
    g_game.setCustomOs(static_cast<Qrv::OperatingSystem_t>(2));
    EXPECT_EQ(g_game.getOs(), 2);
    g_game.setCustomOs(Qrv::OsNone);
    EXPECT_EQ(g_game.getOs(), 10);
}

TEST_F(GameTest, NamesAreShownWithCapitalWordsUnderFeature22)
{
    EXPECT_EQ(g_game.formatCreatureName("old sage"), "old sage");
    g_game.enableFeature(Qrv::GameFormatCreatureName);
    struct Case
    {
        const char* name;
        const char* shown;
    };
    // A letter is raised at the start and after a blank; the others stay as they are, so ALL keeps
    // its capitals. A hyphen, an apostrophe and a tab do not start a word, and two blanks stay
    // two. The accented first letter is left alone.
    for (const Case& c : { Case { "old sage", "Old Sage" }, Case { "", "" }, Case { " two  blanks", " Two  Blanks" },
             Case { "x-ray o'neil", "X-ray O'neil" }, Case { "\u00e9clair 9lives", "\u00e9clair 9lives" },
             Case { "ALL up", "ALL Up" }, Case { "tab\there", "Tab\there" } })
        EXPECT_EQ(g_game.formatCreatureName(c.name), c.shown) << c.name;
}

// The session fills the table for its protocol version, not its client version.
TEST_F(GameTest, TheProtocolVersionChoosesTheMessageModes)
{
    // Raised first, or 1098 would be refused. The client version of 800 then differs from the
    // protocol version, so a table filled from the wrong one can show.
    g_gameConfig.setLastSupportedVersion(1098);
    g_game.setClientVersion(800);
    g_game.setProtocolVersion(1098);
    EXPECT_EQ(g_messageModes.toByte(static_cast<Qrv::MessageMode>(41)), 43);
    // Version 0 has no modes, so setting it must empty the table that 1098 filled.
    g_game.setProtocolVersion(0);
    EXPECT_EQ(g_messageModes.toByte(Qrv::MessageNone), 255);
    EXPECT_EQ(g_messageModes.fromByte(0), Qrv::MessageInvalid);
}

TEST(MessageModeTable, BytesByProtocolVersion)
{
    struct Case
    {
        uint16_t version;
        int mode;
        int byte;
    };
    // One table serves the rows in turn, so fill() has to drop the entries of the version before:
    // mode 41 has a byte at 1098 but none at 1054. Version 65535 gives mode 56 the same byte as
    // 1098.
    MessageModeTable table;
    // Mode to byte; 255 is no byte.
    for (const Case& c : { Case { 1098, 41, 43 }, Case { 1098, 50, 20 }, Case { 1098, 51, 10 }, Case { 1098, 56, 52 },
             Case { 1098, 18, 19 }, Case { 1098, 19, 21 }, Case { 1098, 57, 255 }, Case { 1098, 200, 255 },
             Case { 1040, 10, 10 }, Case { 1040, 11, 12 }, Case { 1040, 43, 255 }, Case { 1054, 38, 49 },
             Case { 1054, 39, 40 }, Case { 1054, 41, 255 }, Case { 1000, 42, 42 }, Case { 800, 6, 255 },
             Case { 800, 5, 4 }, Case { 850, 51, 5 }, Case { 870, 10, 5 }, Case { 739, 0, 255 }, Case { 0, 1, 255 },
             Case { 65535, 56, 52 } }) {
        table.fill(c.version);
        EXPECT_EQ(table.toByte(static_cast<Qrv::MessageMode>(c.mode)), c.byte) << c.version << " mode " << c.mode;
    }
    // Byte to mode: the first mode of the version's list with that byte; 255 is none.
    for (const Case& c : { Case { 1098, 41, 43 }, Case { 1098, 50, 20 }, Case { 1098, 255, 45 }, Case { 1040, 11, 12 },
             Case { 1040, 255, 11 }, Case { 800, 7, 5 }, Case { 800, 4, 4 }, Case { 800, 14, 11 }, Case { 850, 4, 6 },
             Case { 850, 14, 14 }, Case { 900, 255, 43 }, Case { 0, 255, 0 } }) {
        // The two directions are not inverses: at version 800 mode 5 is sent as byte 4, but byte 4
        // reads back as mode 4.
        table.fill(c.version);
        EXPECT_EQ(table.fromByte(static_cast<uint8_t>(c.byte)), c.mode) << c.version << " byte " << c.byte;
    }
}

TEST(MessageModeTable, EveryRangeHasItsNumberOfModes)
{
    struct Case
    {
        uint16_t from;
        uint16_t to;
        int entries;
    };
    MessageModeTable table;
    // Both ends of a range are tried, so a bound shifted by one shows where the counts differ, as
    // between 1054 with 42 modes and 1055 with 50. On both sides of 1036 there are 43, so the
    // count cannot tell those two ranges apart.
    for (const Case& c : { Case { 740, 839, 25 }, Case { 840, 860, 28 }, Case { 861, 899, 25 }, Case { 900, 1035, 43 },
             Case { 1036, 1040, 43 }, Case { 1041, 1054, 42 }, Case { 1055, 1055, 50 } }) {
        for (const uint16_t version : { c.from, c.to }) {
            table.fill(version);
            int entries = 0;
            // Entries left over from the range before would raise the count, for example at 861,
            // where 28 modes drop to 25.
            for (int mode = 0; mode < Qrv::LastMessageMode; ++mode)
                entries += table.toByte(static_cast<Qrv::MessageMode>(mode)) != 255 ? 1 : 0;
            EXPECT_EQ(entries, c.entries) << version;
        }
    }
}

} // namespace
