// Trading and the market through the dispatcher: every catalogue body at every profile read to its last
// byte, the widths where they change, prices the NPC does not trade at, forged offer counts, and the Lua
// forms of the trade records.
#include <gtest/gtest.h>

#include <client/game/traderecords.h>
#include <client/objects/localplayer.h>
#include <client/things/thingluavaluecasts.h>

#include "client/things/thingsfixture.h"
#include "gameeventtest.h"

namespace {

using gameserver::Profile;

gameserver::Bytes bytes(const std::vector<uint64_t>& fields, const std::vector<int>& sizes)
{
    gameserver::Bytes out;
    for (size_t i = 0; i < fields.size(); ++i)
        for (int b = 0; b < sizes[i]; ++b)
            out.push_back(static_cast<uint8_t>(fields[i] >> (8 * b)));
    return out;
}

class TradeMessages : public GameEventTest
{
protected:
    TradeMessages()
        : GameEventTest(
            { "onOpenNpcTrade", "onPlayerGoods", "onCloseNpcTrade", "onCloseTrade", "onUnjustifiedPointsChange",
                "onMarketEnter", "onMarketDetail", "onMarketBrowse", "onOwnTrade", "onCounterTrade" })
    { }

    void TearDown() override
    {
        g_things.terminate();
        GameEventTest::TearDown();
    }

    bool consumed(const uint16_t version, const std::vector<int>& features, const gameserver::Bytes& body)
    {
        setVersion(version, features);
        run("events = {}");
        const auto protocol = ProtocolGame::create();
        protocol->setLocalPlayer(m_player);
        return consumedExactly(protocol, body);
    }

    std::shared_ptr<LocalPlayer> m_player { std::make_shared<LocalPlayer>() };
    thingstest::ScopedVfs m_vfs;
};

TEST_F(TradeMessages, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    const std::vector<std::string> parsers { "parseOpenNpcTrade", "parsePlayerGoods", "parseCloseNpcTrade",
        "parseCloseTrade", "parseOwnTrade", "parseCounterTrade", "parseUnjustifiedStats", "parseMarketEnter",
        "parseMarketEnterOld", "parseMarketDetail", "parseMarketBrowse" };
    for (const Profile& profile : Profile::named()) {
        SCOPED_TRACE(profile.name);
        setVersion(profile.clientVersion, profile.featureList());
        ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
        expectCatalogueBodiesConsumed({ profile }, parsers, parsers.size() - 1);
    }
}

TEST_F(TradeMessages, NpcTradeCountsAndPrices)
{
    // One entry: id, sub-type, name "ab", weight, buy price, sell price.
    const auto entry = [](const uint32_t buy) {
        return bytes({ 3031, 2, 2, 'a', 'b', 100, buy, 5 }, { 2, 1, 2, 1, 1, 4, 4, 4 });
    };
    gameserver::Bytes at899 { 0x7A, 1 };
    gameserver::Bytes body = entry(0xFFFFFFFF);
    at899.insert(at899.end(), body.begin(), body.end());
    ASSERT_TRUE(consumed(899, {}, at899));
    EXPECT_EQ(events(), "onOpenNpcTrade");
    EXPECT_EQ(lua("args.onOpenNpcTrade[1][1][2]"), "ab");
    EXPECT_EQ(lua("args.onOpenNpcTrade[1][1][4]"), "0") << "a price the NPC does not trade at";
    EXPECT_EQ(lua("args.onOpenNpcTrade[1][1][5]"), "5");

    gameserver::Bytes at900 { 0x7A, 1, 0 };
    body = entry(7);
    at900.insert(at900.end(), body.begin(), body.end());
    ASSERT_TRUE(consumed(900, {}, at900));
    EXPECT_EQ(lua("args.onOpenNpcTrade[1][1][4]"), "7");
}

TEST_F(TradeMessages, PlayerGoodsMoneyByVersion)
{
    m_player->setResourceBalance(0, 300);
    m_player->setResourceBalance(1, 45);
    // From 1281 no money is sent: the bank and the inventory's gold are summed; from 1334 the count is wide.
    ASSERT_TRUE(consumed(1281, {}, { 0x7B, 1, 0x10, 0x00, 3 }));
    EXPECT_EQ(events(), "onPlayerGoods 345");
    ASSERT_TRUE(consumed(1334, {}, { 0x7B, 2, 0, 0x10, 0x00, 3, 0x11, 0x00, 4 }));
    EXPECT_EQ(lua("#args.onPlayerGoods[2]"), "2");
    EXPECT_EQ(lua("args.onPlayerGoods[2][2][2]"), "4");
    ASSERT_TRUE(consumed(1098, {}, { 0x7B, 10, 0, 0, 0, 0 }));
    EXPECT_EQ(events(), "onPlayerGoods 10");
}

TEST_F(TradeMessages, MarketDetailAttributesByVersion)
{
    struct Case
    {
        uint16_t version;
        std::vector<int> features;
        int attributes;
    };
    for (const Case& test : std::vector<Case> { { 1098, {}, 15 }, { 1100, {}, 16 },
             { 1100, { Qrv::GameMarketDetailFields }, 17 }, { 1281, { Qrv::GameMarketDetailFields }, 22 },
             { 1282, { Qrv::GameMarketDetailFields }, 23 }, { 1500, { Qrv::GameMarketDetailFields }, 25 } }) {
        SCOPED_TRACE(test.version);
        // Item 5, then every attribute as "x" except the second, which is empty; two empty statistics.
        gameserver::Bytes body { 0xF8, 5, 0 };
        for (int i = 1; i <= test.attributes; ++i) {
            if (i == 2) {
                body.insert(body.end(), { 0, 0 });
                continue;
            }
            body.insert(body.end(), { 1, 0, 'x' });
        }
        body.insert(body.end(), { 0, 0 });
        ASSERT_TRUE(consumed(test.version, test.features, body));
        EXPECT_EQ(lua("args.onMarketDetail[2][2]"), "nil") << "an empty attribute leaves no entry";
        EXPECT_EQ(lua("args.onMarketDetail[2][1]"), "x");
    }
    // Below 981 the old market enter carries a four-byte balance.
    ASSERT_TRUE(consumed(980, {}, { 0xF6, 0x10, 0, 0, 0, 2, 1, 0, 7, 0, 9, 0 }));
    EXPECT_EQ(events(), "onMarketEnter 2 16 0");
}

TEST_F(TradeMessages, ForgedOfferCountsEndInTheEndOfMessageError)
{
    // Four thousand million offers announced in a short message: read until the message ends, nothing
    // reserved for them.
    ASSERT_FALSE(consumed(1098, {}, { 0xF9, 5, 0, 0x00, 0x28, 0x6B, 0xEE, 1, 2, 3 }));
    EXPECT_TRUE(m_log.contains("eof", Fw::LogError));
    EXPECT_EQ(events(), "");

    // One buy offer of the browsed item, then none for sale: the holder's name in the offer and beside it.
    ASSERT_TRUE(consumed(
        1098, {}, { 0xF9, 5, 0, 1, 0, 0, 0, 0x10, 0, 0, 0, 2, 0, 3, 0, 50, 0, 0, 0, 2, 0, 'B', 'o', 0, 0, 0, 0 }));
    EXPECT_EQ(lua("#args.onMarketBrowse[1]"), "1");
    EXPECT_EQ(lua("table.concat(args.onMarketBrowse[1][1], ',')"), "16,2,0,5,0,3,50,0,Bo");
    EXPECT_EQ(lua("args.onMarketBrowse[2][1]"), "Bo");
}

TEST_F(TradeMessages, UnjustifiedPointsOnlyWhenTheyChange)
{
    ASSERT_TRUE(consumed(1098, { Qrv::GameUnjustifiedPoints }, { 0xB7, 1, 2, 3, 4, 5, 6, 255 }));
    // The first in-game opcode started the game, so the player may act only from now on.
    EXPECT_EQ(events(), "");
}

TEST_F(TradeMessages, RecordsInLua)
{
    NpcChatWindowData window;
    push_luavalue(window);
    g_lua.setGlobal("W");
    EXPECT_EQ(lua("#W.npcIds .. ',' .. #W.buttons"), "0,0");
    window.npcIds = { 4000000000u };
    window.buttons = { { 3, "yes" } };
    push_luavalue(window);
    g_lua.setGlobal("W");
    EXPECT_EQ(lua("W.npcIds[1]"), "4000000000");
    EXPECT_EQ(lua("W.buttons[1].text .. W.buttons[1].id"), "yes3");

    UnjustifiedPoints points { 255, 255, 255, 255, 255, 255, 255 };
    push_luavalue(points);
    g_lua.setGlobal("U");
    EXPECT_EQ(lua("U.killsDay + U.skullTime"), "510");
    run("U.killsWeek = 300 U.skullTime = nil");
    g_lua.getGlobal("U");
    UnjustifiedPoints read;
    EXPECT_TRUE(luavalue_cast(-1, read));
    g_lua.pop();
    EXPECT_EQ(read.killsWeek, 44);
    EXPECT_EQ(read.skullTime, 0);

    run("M = {category = 300}");
    g_lua.getGlobal("M");
    MarketData market;
    market.name = "kept?";
    EXPECT_TRUE(luavalue_cast(-1, market));
    g_lua.pop();
    EXPECT_EQ(market.category, 44);
    EXPECT_EQ(market.name, "");

    run("L = { {name = 'a'}, 5, {name = 'b', salePrice = 10} }");
    g_lua.getGlobal("L");
    std::vector<NPCData> list;
    EXPECT_TRUE(luavalue_cast(-1, list));
    g_lua.pushNumber(5);
    EXPECT_FALSE(luavalue_cast(-1, list));
    g_lua.pop(2);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].salePrice, 0u);
    EXPECT_EQ(list[1].salePrice, 10u);
}

} // namespace
