// The VIP list, the outfit window, the Exiva options, server errors and modal dialogs through the
// dispatcher: the stand-in's bodies at every profile read to their last byte, the fields that versions
// and features move, the session's VIP list as scripts read it, the outfit window's preview creatures,
// and the session's forwarded events in one table, each driven through its message.
#include <gtest/gtest.h>

#include <client/objects/attachedeffect.h>
#include <client/objects/attachedeffectmanager.h>
#include <client/objects/localplayer.h>

#include "client/game/standinrequests.h"
#include "client/things/thingsfixture.h"
#include "gameeventtest.h"

namespace {

using gameserver::Profile;

const std::vector<std::string> VipParsers { "parseAddVip", "parseVipState", "parseVipGroupData",
    "parseOpenOutfitWindow", "parseExivaOptions", "parseServerError", "parseModalDialog" };

// Every event of the session that only forwards what its message carried, and those of this file.
const std::vector<std::string> ForwardedEvents { "onCloseChannel", "onRuleViolationChannel", "onRuleViolationRemove",
    "onRuleViolationCancel", "onRuleViolationLock", "onTutorialHint", "onAddAutomapFlag", "onRemoveAutomapFlag",
    "onOpenNpcTrade", "onPlayerGoods", "onCloseNpcTrade", "onOwnTrade", "onCounterTrade", "onCloseTrade", "onEditText",
    "onEditList", "onQuestLog", "onQuestLine", "onModalDialog", "onParseItemDetail", "onInspectionState",
    "onParseSendBosstiary", "onParseBosstiarySlots", "onParseBestiaryRaces", "onParseBestiaryOverview",
    "onUpdateBestiaryMonsterData", "onUpdateBestiaryCharmsData", "onProcessHighscores", "onPlayerHelpersUpdate",
    "onOpenOutfitWindow", "onAddVip", "onVipStateChange", "onVipGroupChange", "onReceiveExivaOptions",
    "onServerError" };

// The values of an array from i to j (all by default) as text, joined by commas.
constexpr const char* JoinAll = R"lua(
    function joinAll(t, i, j)
        local out = {}
        for k = i or 1, j or #t do out[#out + 1] = tostring(t[k]) end
        return table.concat(out, ',')
    end
)lua";

class VipMessages : public GameEventTest
{
protected:
    VipMessages()
        : GameEventTest(ForwardedEvents)
    { }

    void SetUp() override
    {
        GameEventTest::SetUp();
        run(JoinAll);
        // Beside what the recorder keeps: how often each event came and the Lua types of its arguments.
        run(R"lua(
            counts, types = {}, {}
            for _, name in ipairs({ ')lua"
            + joined(ForwardedEvents, "', '") + R"lua(' }) do
                local record = g_game[name]
                g_game[name] = function(...)
                    local list = {}
                    for i = 1, select('#', ...) do list[i] = type((select(i, ...))) end
                    types[name] = table.concat(list, ",")
                    counts[name] = (counts[name] or 0) + 1
                    record(...)
                end
            end
        )lua");
    }

    void TearDown() override
    {
        m_player.reset();
        g_things.terminate();
        GameEventTest::TearDown();
    }

    static std::string joined(const std::vector<std::string>& names, const std::string& separator)
    {
        std::string out;
        for (const std::string& name : names)
            out += (out.empty() ? "" : separator) + name;
        return out;
    }

    bool consumed(const uint16_t version, const std::vector<int>& features, const std::string_view hex)
    {
        setVersion(version, features);
        run("events, counts, types = {}, {}, {}");
        const auto protocol = ProtocolGame::create();
        protocol->setLocalPlayer(m_player);
        return consumedExactly(protocol, wire(hex));
    }

    std::shared_ptr<LocalPlayer> m_player { std::make_shared<LocalPlayer>() };
    thingstest::ScopedVfs m_vfs;
};

TEST_F(VipMessages, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    for (const Profile& profile : Profile::named()) {
        SCOPED_TRACE(profile.name);
        setVersion(profile.clientVersion, profile.featureList());
        ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
        expectCatalogueBodiesConsumed({ profile }, VipParsers, VipParsers.size());
    }
}

TEST_F(VipMessages, VipFieldsByFeature)
{
    struct Case
    {
        std::vector<int> features;
        const char* body;
        const char* events;
    };
    const std::vector<Case> cases {
        // Without descriptions: an empty one, icon 0 and no notification.
        { {}, "d2 07000000 0300 626f62 01", "onAddVip 7 bob 1  0 false" },
        // Names as shown, then description, icon, notification, state and groups.
        { { Qrv::GameFormatCreatureName, Qrv::GameAdditionalVipInfo, Qrv::GameVipGroups },
            "d2 07000000 0300 626f62 0200 6869 05000000 01 02 02 03 04", "onAddVip 7 Bob 2 hi 5 true" },
        // The state byte comes only with feature 35; else the player came online.
        { {}, "d3 07000000", "onVipStateChange 7 1" },
        { { Qrv::GameLoginPending }, "d3 07000000 02", "onVipStateChange 7 2" },
        // Without groups 0xD4 is a player gone offline.
        { {}, "d4 07000000", "onVipStateChange 7 0" },
        { { Qrv::GameVipGroups }, "d4 02 03 0100 46 01 04 0000 00 05", "onVipGroupChange 5" },
        { {}, "ed 03 0400 64656164", "onServerError 3 dead" },
        { {}, "ca 01 00 01 00 00 01 0100 0100 41 0000 0200 0100 42 0100 43 0000",
            "onReceiveExivaOptions true false true false false true" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.body);
        ASSERT_TRUE(consumed(1098, test.features, test.body));
        EXPECT_EQ(events(), test.events);
    }
    EXPECT_EQ(lua("#args.onAddVip[7]"), "2");
    EXPECT_EQ(lua("args.onAddVip[7][2]"), "4");
    EXPECT_EQ(lua("joinAll(args.onVipGroupChange[1][1])"), "3,F,true");
    EXPECT_EQ(lua("joinAll(args.onVipGroupChange[1][2])"), "4,,false");
    EXPECT_EQ(lua("#args.onReceiveExivaOptions[9]"), "2");
    EXPECT_EQ(lua("args.onReceiveExivaOptions[9][2]"), "C");
    EXPECT_EQ(lua("#args.onReceiveExivaOptions[10]"), "0");

    // A forged group count ends in the end-of-message error, with nothing reserved for it.
    EXPECT_FALSE(consumed(1098, { Qrv::GameVipGroups }, "d4 ff 01 0000"));
    EXPECT_TRUE(m_log.contains("eof", Fw::LogError));
    EXPECT_EQ(events(), "");
}

TEST_F(VipMessages, TheListAsScriptsReadIt)
{
    EXPECT_EQ(lua("next(g_game.getVips())"), "nil");
    setVersion(1281, { Qrv::GameAdditionalVipInfo, Qrv::GameVipGroups });
    const auto protocol = ProtocolGame::create();
    ASSERT_TRUE(consumedExactly(protocol, wire("d2 07000000 0300 426f62 0200 6869 05000000 01 00 02 03 04")));
    EXPECT_EQ(lua("joinAll(g_game.getVips()[7], 1, 5)"), "Bob,0,hi,5,true");
    EXPECT_EQ(lua("joinAll(g_game.getVips()[7][6])"), "3,4");
    // A state change keeps the rest of the entry and passes its groups.
    ASSERT_TRUE(consumedExactly(protocol, wire("d3 07000000")));
    EXPECT_EQ(lua("g_game.getVips()[7][1]"), "Bob");
    EXPECT_EQ(lua("g_game.getVips()[7][2]"), "1");
    EXPECT_EQ(lua("joinAll(args.onVipStateChange[3])"), "3,4");
    // An id never added gets an entry of its state alone.
    ASSERT_TRUE(consumedExactly(protocol, wire("d3 09000000")));
    EXPECT_EQ(lua("g_game.getVips()[9][1]"), "");
    EXPECT_EQ(lua("g_game.getVips()[9][2]"), "1");
    EXPECT_EQ(lua("#g_game.getVips()[9][6]"), "0");
    // The same id again replaces the entry.
    ASSERT_TRUE(consumedExactly(protocol, wire("d2 09000000 0300 416e6e 0000 00000000 00 00 00")));
    EXPECT_EQ(lua("g_game.getVips()[9][1]"), "Ann");
    EXPECT_EQ(lua("g_game.getVips()[9][2]"), "0");
    EXPECT_EQ(lua("g_game.getVips()[7][1]"), "Bob");
    // Every reset of the session empties it.
    g_game.init();
    EXPECT_EQ(lua("next(g_game.getVips())"), "nil");
}

TEST_F(VipMessages, ModalDialogButtonsByVersion)
{
    // Title "T", message "M", one button "Y" of id 1, no choices, the two button bytes 1 and 2, priority.
    const char* body = "fa 05000000 0100 54 0100 4d 01 0100 59 01 00 01 02 01";
    ASSERT_TRUE(consumed(970, {}, body));
    EXPECT_EQ(events(), "onModalDialog 5 T M 1 2 true");
    EXPECT_EQ(lua("joinAll(args.onModalDialog[4][1])"), "1,Y");
    EXPECT_EQ(lua("#args.onModalDialog[7]"), "0");
    ASSERT_TRUE(consumed(971, {}, body));
    EXPECT_EQ(events(), "onModalDialog 5 T M 2 1 true");
}

TEST_F(VipMessages, OutfitWindowLists)
{
    const Profile& profile = Profile::byName("1098");
    setVersion(profile.clientVersion, profile.featureList());
    ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
    // Without the new outfit list and with the narrow range: 5 to 3 is no outfit at all; no mount
    // list and no mount creature without mounts.
    ASSERT_TRUE(consumed(1098, {}, "c8 02 01 02 03 04 05 03"));
    EXPECT_EQ(lua("counts.onOpenOutfitWindow"), "1");
    EXPECT_EQ(lua("#args.onOpenOutfitWindow[2]"), "0");
    EXPECT_EQ(lua("types.onOpenOutfitWindow"), "userdata,table,nil,table,table,table,table,table,table");
    ASSERT_TRUE(consumed(1098, { Qrv::GameLooktypeU16 }, "c8 0200 01 02 03 04 0200 0400"));
    EXPECT_EQ(lua("#args.onOpenOutfitWindow[2]"), "3");
    EXPECT_EQ(lua("joinAll(args.onOpenOutfitWindow[2][3])"), "4,,0,0");
}

// Each event of the session that forwards its message's values, driven through that message: raised
// once, with its arguments in order (the plain ones by value, every one by its Lua type).
TEST_F(VipMessages, EveryForwardedEventOnceWithItsArgumentsInOrder)
{
    struct Row
    {
        const char* event;
        const char* profile;
        // The message as hex, or the stand-in's body of the parser named after "catalogue:".
        std::string body;
        const char* types;
        const char* line; // the event's plain arguments as the recorder joins them, or nullptr
    };
    const std::vector<Row> rows {
        { "onCloseChannel", "1098", "b3 0500", "number", "onCloseChannel 5" },
        { "onRuleViolationChannel", "1098", "ae 0300", "number", "onRuleViolationChannel 3" },
        { "onRuleViolationRemove", "1098", "af 0200 4162", "string", "onRuleViolationRemove Ab" },
        { "onRuleViolationCancel", "1098", "b0 0200 4162", "string", "onRuleViolationCancel Ab" },
        { "onRuleViolationLock", "1098", "b1", "", "onRuleViolationLock" },
        { "onTutorialHint", "1098", "dc 07", "number", "onTutorialHint 7" },
        { "onAddAutomapFlag", "1098", "dd 6400 c800 07 01 0400 686f6d65 00", "table,number,string",
            "onAddAutomapFlag 1 home" },
        { "onRemoveAutomapFlag", "1098", "dd 6400 c800 07 02 0000 01", "table,number,string",
            "onRemoveAutomapFlag 2 " },
        { "onOpenNpcTrade", "1098", "catalogue:parseOpenNpcTrade", "table", nullptr },
        { "onPlayerGoods", "1098", "catalogue:parsePlayerGoods", "number,table", nullptr },
        { "onCloseNpcTrade", "1098", "7c", "", "onCloseNpcTrade" },
        { "onOwnTrade", "1098", "catalogue:parseOwnTrade", "string,table", nullptr },
        { "onCounterTrade", "1098", "catalogue:parseCounterTrade", "string,table", nullptr },
        { "onCloseTrade", "1098", "7f", "", "onCloseTrade" },
        { "onEditText", "1098", "catalogue:parseEditText", "number,number,number,string,string,string", nullptr },
        { "onEditList", "1098", "97 01 02000000 0400 6c697374", "number,number,string", "onEditList 2 1 list" },
        { "onQuestLog", "1098", "f0 0100 0100 0100 71 00", "table", "onQuestLog" },
        { "onQuestLine", "1098", "f1 0900 01 0100 6d 0100 64", "number,table", "onQuestLine 9" },
        { "onModalDialog", "1098", "fa 01000000 0100 54 0100 4d 00 00 01 02 00",
            "number,string,string,table,number,number,table,boolean", "onModalDialog 1 T M 2 1 false" },
        { "onParseItemDetail", "1281", "catalogue:parseInspectionList", "table", nullptr },
        { "onInspectionState", "1281", "77 05000000 01", "number,number", "onInspectionState 5 1" },
        { "onParseSendBosstiary", "1281", "catalogue:parseBosstiaryInfo", "table", nullptr },
        { "onParseBosstiarySlots", "1281", "catalogue:parseBosstiarySlots", "table", nullptr },
        { "onParseBestiaryRaces", "1281", "catalogue:parseBestiaryRaces", "table", nullptr },
        { "onParseBestiaryOverview", "1281", "catalogue:parseBestiaryOverview", "string,table,number", nullptr },
        { "onUpdateBestiaryMonsterData", "1281", "catalogue:parseBestiaryMonsterData", "table", nullptr },
        { "onUpdateBestiaryCharmsData", "1281", "catalogue:parseBestiaryCharmsData", "table", nullptr },
        { "onProcessHighscores", "1340", "catalogue:parseHighscores",
            "string,string,number,number,table,table,number,number,table,number", nullptr },
        { "onPlayerHelpersUpdate", "1281", "94 05000010 0300", "number", "onPlayerHelpersUpdate 3" },
        { "onOpenOutfitWindow", "1098", "catalogue:parseOpenOutfitWindow",
            "userdata,table,userdata,table,table,table,table,table,table", nullptr },
    };
    // The helper count is only of a player the map knows.
    const auto helped = std::make_shared<Creature>();
    helped->setId(0x10000005);
    g_map.addCreature(helped);
    const std::shared_ptr<void> forget(nullptr, [&helped](void*) { g_map.removeCreatureById(helped->getId()); });
    const std::string prefix = "catalogue:";
    std::string loaded;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.event);
        const Profile& profile = Profile::byName(row.profile);
        if (loaded != profile.name) {
            setVersion(profile.clientVersion, profile.featureList());
            ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
            loaded = profile.name;
        }
        std::string hex = row.body;
        if (hex.starts_with(prefix)) {
            gameserver::Scene scene(gameserver::World::standard(), profile);
            const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
            const std::string parser = row.body.substr(prefix.size());
            hex.clear();
            for (const gameserver::CatalogueEntry* entry : catalogue.entriesFor(scene))
                if (entry->parser == parser && hex.empty())
                    hex = gameserver::hex(catalogue.render(*entry, scene).bytes);
            ASSERT_FALSE(hex.empty());
        }
        ASSERT_TRUE(consumed(profile.clientVersion, profile.featureList(), hex));
        EXPECT_EQ(lua("counts." + std::string(row.event)), "1");
        EXPECT_EQ(lua("types." + std::string(row.event)), row.types);
        if (row.line)
            EXPECT_EQ(events(), row.line);
    }
    EXPECT_TRUE(m_log.messages().empty()) << m_log.messages().front().message;
}

// The list's requests as scripts make them in a session with the stand-in, which reads what they send.
class VipRequests : public StandInRequestsTest
{
protected:
    void SetUp() override
    {
        StandInRequestsTest::SetUp();
        run(JoinAll);
    }

    // A server message as the session's protocol receives it.
    static void deliver(const std::string_view hex)
    {
        const gameserver::Bytes bytes = wire(hex);
        const auto input = InputMessage::create();
        input->reset();
        input->setHeaderSize(0);
        input->fillBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        g_game.getProtocolGame()->dispatchServerMessage(input);
    }

    static std::string lua(const std::string& expression)
    {
        g_lua.evaluateExpression("tostring(" + expression + ")");
        return g_lua.popString();
    }
};

TEST_F(VipRequests, TheListChangesAtOnceAndSendsOnlyForKnownIds)
{
    // Descriptions but no groups at this profile.
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098")));
    deliver("d2 07000000 0300 426f62 0000 00000000 00 01");
    ASSERT_EQ(lua("g_game.getVips()[7][1]"), "Bob");

    EXPECT_EQ(
        sentBy("g_game.removeVip(8) g_game.editVip(8, 'x', 1, true, {}) g_game.addVip('')"), nlohmann::json::array());
    EXPECT_EQ(sentBy("g_game.addVip('Ann')"), nlohmann::json::parse(R"([["addVip",{"name":"Ann"}]])"));
    EXPECT_EQ(lua("g_game.getVips()[8]"), "nil") << "the entry comes with the server's answer";

    EXPECT_EQ(sentBy("g_game.editVip(7, 'pal', 3, true, {1, 2})"),
        nlohmann::json::parse(R"([["editVip",{"playerId":7,"description":"pal","icon":3,"notifyLogin":1}]])"));
    EXPECT_EQ(lua("joinAll(g_game.getVips()[7], 1, 5)"), "Bob,1,pal,3,true");
    EXPECT_EQ(lua("joinAll(g_game.getVips()[7][6])"), "1,2");
    // A server without descriptions keeps no edits: only the entry here changes.
    g_game.disableFeature(Qrv::GameAdditionalVipInfo);
    EXPECT_EQ(sentBy("g_game.editVip(7, 'x', 0, false, {})"), nlohmann::json::array());
    EXPECT_EQ(lua("g_game.getVips()[7][3]"), "x");
    g_game.enableFeature(Qrv::GameAdditionalVipInfo);

    EXPECT_EQ(sentBy("g_game.editVipGroups(1, 0, 'Pals') g_game.editVipGroups(3, 4, '')"),
        nlohmann::json::parse(
            R"([["editVipGroups",{"action":1,"name":"Pals"}],["editVipGroups",{"action":3,"groupId":4}]])"));
    EXPECT_EQ(sentBy("g_game.removeVip(7)"), nlohmann::json::parse(R"([["removeVip",{"playerId":7}]])"));
    EXPECT_EQ(lua("next(g_game.getVips())"), "nil");

    // The list goes with the session.
    deliver("d2 07000000 0300 426f62 0000 00000000 00 01");
    ASSERT_EQ(lua("next(g_game.getVips())"), "7");
    g_game.forceLogout();
    ASSERT_TRUE(sessiontest::pollUntil([] { return !g_game.isOnline(); }, std::chrono::seconds(15)));
    EXPECT_EQ(lua("next(g_game.getVips())"), "nil");
}

TEST_F(VipRequests, TheOutfitWindowPreviewsTheCurrentOutfit)
{
    // The outfit list with addons, and mounts, at this profile.
    ASSERT_NO_FATAL_FAILURE(startSession(Profile::byName("1098"), {}, true));
    const uint16_t lookType = 2;
    ASSERT_GE(gameserver::World::standard().outfitCount(), lookType);
    // The wearer's attached effects go with the preview as copies; the mount has a creature of its own.
    ASSERT_GE(gameserver::World::standard().effectCount(), 1);
    g_attachedEffects.registerByThing(77, "aura", 1, ThingCategoryEffect);
    const std::shared_ptr<void> forget(nullptr, [](void*) { g_attachedEffects.clear(); });
    g_game.getLocalPlayer()->attachEffect(g_attachedEffects.getById(77));
    const std::string outfit = fmt::format(
        "{:02x}{:02x} 01 02 03 04 00 {:02x}{:02x}", lookType & 0xFF, lookType >> 8, lookType & 0xFF, lookType >> 8);
    run("g_game.onOpenOutfitWindow = function(...) args = { ... } end");
    deliver("c8 " + outfit + " 01 " + fmt::format("{:02x}{:02x}", lookType & 0xFF, lookType >> 8)
        + " 0100 41 02 01 0200 0100 42");
    run(R"lua(
        local a = args
        creature, mountCreature = a[1], a[3]
        look = creature:getOutfit()
    )lua");
    EXPECT_EQ(lua("creature:getDirection()"), "2");
    EXPECT_EQ(lua("look.type"), std::to_string(lookType));
    EXPECT_EQ(lua("look.head .. look.body .. look.legs .. look.feet .. look.addons"), "12340");
    EXPECT_EQ(lua("look.mount"), std::to_string(lookType));
    EXPECT_EQ(lua("#creature:getAttachedEffects()"), "1");
    EXPECT_EQ(lua("creature:getAttachedEffects()[1]:getId()"), "77");
    g_lua.getGlobal("creature");
    CreaturePtr creature;
    ASSERT_TRUE(luavalue_cast(-1, creature) && creature);
    g_lua.pop();
    ASSERT_EQ(creature->getAttachedEffects().size(), 1u);
    EXPECT_NE(creature->getAttachedEffects().front(), g_game.getLocalPlayer()->getAttachedEffects().front())
        << "a copy, not the wearer's own";
    EXPECT_EQ(lua("mountCreature:getDirection()"), "2");
    EXPECT_EQ(lua("mountCreature:getOutfit().type"), std::to_string(lookType));
    EXPECT_EQ(lua("mountCreature:getOutfit().head"), "0");
    EXPECT_EQ(lua("joinAll(args[2][1])"), std::to_string(lookType) + ",A,2,0");
    EXPECT_EQ(lua("joinAll(args[4][1])"), "2,B,0");
}

} // namespace
