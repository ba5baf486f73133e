// The forge messages and the wheel window's message through the dispatcher, with hand-built bodies at the
// versions and features where their layouts change and with the stand-in's catalogue bodies at every
// profile; the Lua form of the forge records as the handlers of a script see it, and the wheel gem read
// back from a script's table.
#include <gtest/gtest.h>

#include <client/game/forgerecords.h>

#include "client/game/gameeventtest.h"

namespace {

class ProtocolGameForgeTest : public GameEventTest
{
protected:
    ProtocolGameForgeTest()
        : GameEventTest(
            { "forgeData", "onOpenForge", "onBrowseForgeHistory", "onCloseForgeCloseWindows", "forgeResultData" })
    { }
};

TEST_F(ProtocolGameForgeTest, ForgeResultsByActionAndBonus)
{
    setVersion(1281, {});
    const auto protocol = ProtocolGame::create();
    struct Case
    {
        const char* body;
        const char* result; // actionType, convergence, success, left id and tier, right id and tier, bonus, cores
    };
    const std::vector<Case> cases {
        // A transfer reads the bonus byte and reports no bonus, whatever it says.
        { "8a 01 01 00 6400 02 6500 03 02", "1,true,false,100,2,101,3,0,0" },
        { "8a 00 00 01 6400 02 6500 03 02 05", "0,false,true,100,2,101,3,2,5" },
        { "8a 00 00 01 6400 02 6500 03 04 c800 07", "0,false,true,200,7,101,3,4,0" },
        { "8a 00 00 01 6400 02 6500 03 08 c800 07", "0,false,true,200,7,101,3,8,0" },
        { "8a 00 02 01 6400 02 6500 03 09", "0,false,true,100,2,101,3,9,0" },
        { "8a 00 00 01 6400 02 6500 03 03", "0,false,true,100,2,101,3,3,0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_TRUE(consumedExactly(protocol, wire(c.body)));
        run("r = args.forgeResultData[1]");
        EXPECT_EQ(lua("table.concat({ r.actionType, tostring(r.convergence), tostring(r.success), r.leftItemId, "
                      "r.leftTier, r.rightItemId, r.rightTier, r.bonus, r.coreCount }, ',')"),
            c.result);
        EXPECT_EQ(lua("type(r.bonus) .. type(r.coreCount) .. type(r.convergence)"), "numbernumberboolean");
        EXPECT_EQ(
            keys("r"), "actionType,bonus,convergence,coreCount,leftItemId,leftTier,rightItemId,rightTier,success");
    }
}

TEST_F(ProtocolGameForgeTest, ForgeDataByVersionAndFeatures)
{
    // Feature 93 and 119 at 1316: fusion grades, the convergence prices (one of 2^40), the maximum dust
    // values as u16 and both convergence dust bytes.
    setVersion(1316, { 93, 119 });
    const auto protocol = ProtocolGame::create();
    ASSERT_TRUE(consumedExactly(protocol,
        wire("86 01 02 01 01 e803000000000000 01 01 02 01 03 0000000000010000 00 0a 0b 0c 0d 3412 7856 01 02 03 04 "
             "05 06 07")));
    run("c = args.forgeData[1]");
    EXPECT_EQ(lua("c.classPrices[1].classId .. ' ' .. c.classPrices[1].tiers[1].tier .. ' ' .. "
                  "c.classPrices[1].tiers[1].price"),
        "2 1 1000");
    EXPECT_EQ(lua("c.convergenceFusionPrices[1].price == 2^40"), "true");
    EXPECT_EQ(lua("table.concat({ c.fusionGrades[1].tier, c.fusionGrades[1].exaltedCores, c.dustPercent, "
                  "c.dustToSliver, c.sliverToCore, c.dustPercentUpgrade, c.maxDustLevel, c.maxDustCap, "
                  "c.normalDustFusion, c.convergenceDustFusion, c.normalDustTransfer, c.convergenceDustTransfer, "
                  "c.fusionChanceBase, c.fusionChanceImproved, c.fusionReduceTierLoss, tostring(c.hasConvergence), "
                  "#c.convergenceTransferPrices }, ',')"),
        "1,2,10,11,12,13,4660,22136,1,2,3,4,5,6,7,true,0");

    // Without feature 93 the values' bytes are skipped and the record keeps zeros: 11, plus 2 with
    // feature 119, plus 2 from 1316.
    struct Case
    {
        uint16_t version;
        std::vector<int> features;
        int skipped;
    };
    const std::vector<Case> cases {
        { 1316, { 119 }, 15 },
        { 1315, { 119 }, 13 },
        { 1316, {}, 13 },
        { 1281, {}, 11 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        setVersion(c.version, c.features);
        std::string body = "86 00";
        for (int i = 0; i < c.skipped; ++i)
            body += " ff";
        ASSERT_TRUE(consumedExactly(protocol, wire(body)));
        run("c = args.forgeData[1]");
        EXPECT_EQ(keys("c"),
            "classPrices,convergenceFusionPrices,convergenceTransferPrices,dustPercent,dustPercentUpgrade,"
            "dustToSliver,fusionChanceBase,fusionChanceImproved,fusionGrades,fusionReduceTierLoss,hasConvergence,"
            "maxDustCap,maxDustLevel,normalDustFusion,normalDustTransfer,sliverToCore");
        EXPECT_EQ(lua("c.maxDustCap + c.dustPercent + c.fusionReduceTierLoss .. tostring(c.hasConvergence)"), "0false");
    }

    // Feature 93 without 119 at 1315: no convergence lists on the wire, u8 dust maxima, no convergence keys.
    setVersion(1315, { 93 });
    ASSERT_TRUE(consumedExactly(protocol, wire("86 00 00 0a 0b 0c 0d 12 34 01 03 05 06 07")));
    run("c = args.forgeData[1]");
    EXPECT_EQ(lua("c.maxDustLevel .. ' ' .. c.maxDustCap .. ' ' .. c.normalDustTransfer .. ' ' .. "
                  "type(c.convergenceFusionPrices) .. #c.convergenceFusionPrices"),
        "18 52 3 table0");
    EXPECT_EQ(lua("tostring(c.convergenceDustFusion) .. tostring(c.convergenceDustTransfer)"), "nilnil");
}

TEST_F(ProtocolGameForgeTest, TheForgeWindowHistoryAndClose)
{
    setVersion(1281, {});
    const auto protocol = ProtocolGame::create();
    // One fusion item; two convergence groups, the first empty; one transfer whose receiver has no tier on
    // the wire; no convergence transfers; dust level 10.
    ASSERT_TRUE(consumedExactly(protocol,
        wire("87 0100 09 6400 03 0100 0200 00 02 6500 01 0100 6600 02 0200 01 0100 6700 05 0100 0100 6800 0300 00 "
             "0a00")));
    run("w = args.onOpenForge[1] t = w.transfers[1]");
    EXPECT_EQ(keys("w"), "convergenceFusion,convergenceTransfers,dustLevel,fusionItems,transfers");
    EXPECT_EQ(lua("w.fusionItems[1].id .. ' ' .. w.fusionItems[1].tier .. ' ' .. w.fusionItems[1].count"), "100 3 1");
    EXPECT_EQ(lua("#w.convergenceFusion .. ' ' .. type(w.convergenceFusion[1]) .. #w.convergenceFusion[1] .. ' ' .. "
                  "#w.convergenceFusion[2] .. ' ' .. w.convergenceFusion[2][2].id"),
        "2 table0 2 102");
    EXPECT_EQ(lua("t.donors[1].tier .. ' ' .. t.receivers[1].id .. ' ' .. t.receivers[1].tier .. ' ' .. "
                  "t.receivers[1].count"),
        "5 104 0 3");
    EXPECT_EQ(lua("#w.convergenceTransfers .. ' ' .. w.dustLevel"), "0 10");
    ASSERT_TRUE(consumedExactly(protocol, wire("87 0000 0000 00 00 0000")));
    EXPECT_EQ(lua("type(args.onOpenForge[1].convergenceFusion) .. #args.onOpenForge[1].convergenceFusion"), "table0");

    // The history: page, last page and count, then the entries; a time of 2^31 stays unsigned.
    run("events = {}");
    ASSERT_TRUE(consumedExactly(protocol, wire("88 0100 0200 01 00000080 02 0100 78 03 89")));
    EXPECT_EQ(events(), "onBrowseForgeHistory 1 2 1; onCloseForgeCloseWindows");
    run("e = args.onBrowseForgeHistory[4][1]");
    EXPECT_EQ(lua("table.concat({ e.createdAt, e.actionType, e.description, e.bonus }, ',')"), "2147483648,2,x,3");
}

TEST_F(ProtocolGameForgeTest, BelowTheForgeVersionTheOpcodesAreOtherMessages)
{
    setVersion(1280, {});
    const auto protocol = ProtocolGame::create();
    // 0x8A reads nothing; 0x86 is the creature mark and 0x87 the trappers, no forge message.
    ASSERT_TRUE(consumedExactly(protocol, wire("8a")));
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(consumedExactly(protocol, wire("86 01000040 1e")));
    EXPECT_TRUE(consumedExactly(protocol, wire("87 01 01000040")));
    EXPECT_TRUE(m_log.messages().empty());
    EXPECT_EQ(events(), "");
}

TEST_F(ProtocolGameForgeTest, TheWheelWindowSkipsTheRestOfTheMessageWithOneWarning)
{
    setVersion(1340, {});
    EXPECT_FALSE(consumedExactly(ProtocolGame::create(), wire("5f 00 01 02")));
    const auto logged = m_log.messages();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, Fw::LogWarning);
    // What follows its first byte: two of its own and the 0x1A 01 that was never run.
    EXPECT_NE(logged[0].message.find("ProtocolGame::parseOpenWheelWindow: no layout for the wheel window, 4 bytes "
                                     "skipped"),
        std::string::npos)
        << logged[0].message;
    EXPECT_EQ(events(), "");
}

TEST_F(ProtocolGameForgeTest, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    std::vector<gameserver::Profile> profiles = gameserver::Profile::named();
    for (const uint16_t version : { 1315, 1316 }) {
        gameserver::Profile profile = gameserver::Profile::byName("1340");
        profile.name = std::to_string(version);
        profile.clientVersion = profile.protocolVersion = version;
        profiles.push_back(profile);
        profile.features.set(93, false);
        profile.name += " without 93";
        profiles.push_back(profile);
    }
    // 0x88 and 0x89 at every profile, 0x86, 0x87 and 0x8A from 1281.
    expectCatalogueBodiesConsumed(profiles,
        { "parseForgeData", "parseOpenForge", "parseForgeBrowseHistory", "parseCloseForgeWindow", "parseForgeResult" },
        2 * profiles.size() + 3 * (profiles.size() - 2));
}

// The wheel gem read back from a script's value.
TEST_F(ProtocolGameForgeTest, AWheelGemReadsFromATableCutToItsWidths)
{
    struct Case
    {
        const char* value;
        bool read;
        const char* gem; // the seven fields after the cast, from a gem that held 1 to 7
    };
    const std::vector<Case> cases {
        { "{ gemID = 70000 }", true, "4464,0,0,0,0,0,0" },
        { "{ gemID = 5, locked = 1, gemDomain = 2, gemType = '3', lesserBonus = 260, regularBonus = 'x', "
          "supremeBonus = 6 }",
            true, "5,1,2,3,4,0,6" },
        { "42", false, "1,2,3,4,5,6,7" },
        { "'gem'", false, "1,2,3,4,5,6,7" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        WheelGem gem { 1, 2, 3, 4, 5, 6, 7 };
        g_lua.evaluateExpression(c.value);
        const int top = g_lua.stackSize();
        EXPECT_EQ(luavalue_cast(-1, gem), c.read);
        EXPECT_EQ(g_lua.stackSize(), top);
        g_lua.pop();
        EXPECT_EQ(fmt::format("{},{},{},{},{},{},{}", gem.gemID, gem.locked, gem.gemDomain, gem.gemType,
                      gem.lesserBonus, gem.regularBonus, gem.supremeBonus),
            c.gem);
    }
    // And its push: "locked" is a number.
    g_lua.callGlobalField("g_game", "forgeData", WheelGem { 4464, 1, 2, 3, 4, 5, 6 });
    EXPECT_EQ(keys("args.forgeData[1]"), "gemDomain,gemID,gemType,lesserBonus,locked,regularBonus,supremeBonus");
    EXPECT_EQ(lua("type(args.forgeData[1].locked) .. args.forgeData[1].gemID"), "number4464");
}

} // namespace
