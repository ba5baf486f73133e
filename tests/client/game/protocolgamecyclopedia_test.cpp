// The cyclopedia's server messages through the dispatcher: every body the stand-in's catalogue has for
// them at every profile read to its last byte, the layouts at the versions where they change, the
// soulseal list merged with the races of the static data, and the pages as scripts receive them.
#include <gtest/gtest.h>

#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/things/thingtypemanager.h>
#include <framework/net/inputmessage.h>
#include <tools/fixturemaker/assetwriter.h>
#include <tools/gameserver/bytes.h>
#include <tools/gameserver/catalogue.h>

#include "client/game/sessionstate.h"
#include "client/things/thingsfixture.h"
#include "framework/lua/luaapifixture.h"
#include "testsupport.h"

namespace {

// The events of these messages, each recorded as its name and its arguments in a sorted, nested text
// form ({key=value,...}, array keys as [n], strings quoted).
constexpr const char* RecordEvents = R"lua(
function ser(v)
  if type(v) == 'string' then return string.format('%q', v) end
  if type(v) ~= 'table' then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b)
    if type(a) == type(b) then return a < b end
    return type(a) == 'number'
  end)
  local parts = {}
  for _, k in ipairs(keys) do
    parts[#parts + 1] = (type(k) == 'number' and ('[' .. k .. ']') or k) .. '=' .. ser(v[k])
  end
  return '{' .. table.concat(parts, ',') .. '}'
end
events = {}
for _, name in ipairs({ 'onProcessHighscores', 'onParseCyclopediaTracker', 'onSoulsealsData', 'onBossCooldown',
                        'onParseBestiaryRaces', 'onParseBestiaryOverview', 'onUpdateBestiaryMonsterData',
                        'onUpdateBestiaryCharmsData', 'onAddAutomapFlag', 'onRemoveAutomapFlag' }) do
  g_game[name] = function(...)
    local args = { ... }
    local line = name
    for i = 1, select('#', ...) do line = line .. ' ' .. ser(args[i]) end
    events[#events + 1] = line
  end
end
)lua";

// Drives server messages through the real dispatcher and records what Lua hears. A test calls
// setProfile first, because the layouts depend on version and features, then dispatch, which
// empties the Lua table "events", feeds the bytes to m_protocol and returns the recorded calls as
// text. The tests judge a message by that text, by the count of unread bytes and by the captured
// log. One protocol object and one Lua state serve the whole test, so what must not leak between
// cases is reset per case.
class CyclopediaMessages : public LuaApiTest
{
protected:
    // The order matters: RecordEvents assigns its handlers into g_game, so that Lua global must
    // exist before the script runs. The log is restarted last, so that anything logged during
    // set-up does not fail the tests that expect an empty log.
    void SetUp() override
    {
        LuaApiTest::SetUp();
        g_client.registerLuaFunctions();
        g_game.init();
        run(RecordEvents);
        m_log.restart();
    }

    // Undone in reverse: the game is terminated while the base fixture is still up.
    void TearDown() override
    {
        g_game.terminate();
        LuaApiTest::TearDown();
    }

    // Straight on the features: the first in-game opcode puts the session online, where g_game refuses
    // to change versions.
    static void setProfile(const uint16_t version, const std::vector<int>& features)
    {
        // Starts from a fresh object, so a feature switched on for one profile or case does not
        // stay on for the next one in the same test.
        g_gameFeatures = GameFeatures();
        g_gameFeatures.setClientVersion(version);
        g_gameFeatures.setProtocolVersion(version);
        // The features come as plain numbers, so a table of cases can write { 38 } where other
        // callers pass a Qrv name. Features not listed keep the state the fresh object and the
        // version calls gave them.
        for (const int f : features)
            g_gameFeatures.setFeature(static_cast<Qrv::GameFeature>(f), true);
    }

    // Wraps raw bytes as a received message. The header size is set to 0 because the test bodies
    // carry no frame: their first byte is already the opcode.
    static InputMessagePtr message(const gameserver::Bytes& bytes)
    {
        const auto input = InputMessage::create();
        input->reset();
        input->setHeaderSize(0);
        input->fillBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return input;
    }

    // Dispatches the bytes as one server message; what the scripts heard, one event per line.
    std::string dispatch(const gameserver::Bytes& bytes, int* unread = nullptr)
    {
        // The handlers look "events" up as a global at each call, so putting a new table in its
        // place is enough to make them record there. Without this the result would also hold the
        // events of earlier dispatches.
        run("events = {}");
        const auto input = message(bytes);
        m_protocol->dispatchServerMessage(input);
        // Read after the dispatcher has returned: 0 means that the parsers used the bytes up
        // exactly. Callers start their variable at -1, which cannot pass for that result.
        if (unread)
            *unread = input->getUnreadSize();
        // The doubled backslash leaves the escape for Lua to resolve, so the events are joined by
        // real newlines. The expression leaves its value on the Lua stack and popString takes it
        // off again, keeping the stack level across many dispatches.
        g_lua.evaluateExpression("table.concat(events, '\\n')");
        return g_lua.popString();
    }

    // Members are built in this order and destroyed in reverse, so the saved session state is the
    // first to be made and the last to go. All three exist before SetUp runs, the protocol object
    // therefore before g_game.init().
    SavedSessionState m_saved;
    LogCapture m_log;
    ProtocolGamePtr m_protocol { ProtocolGame::create() };
};

// Picks this test's entries out of the catalogue by parser name. The match is exact: an entry
// whose parser is spelled differently is skipped without a failure, and only the lower bound on
// the bodies at the end of the test can show it.
bool isCyclopediaParser(const std::string& parser)
{
    static const std::set<std::string> parsers { "parseHighscores", "parseCyclopediaTracker", "parseSoulseals",
        "parseBossCooldown", "parseBestiaryRaces", "parseBestiaryOverview", "parseBestiaryMonsterData",
        "parseBestiaryCharmsData", "parseAutomapFlag" };
    return parsers.contains(parser);
}

// Renders the catalogue's bodies for a scene of each named profile and dispatches them one at a
// time. The client version of the profile is used for the protocol version too, as setProfile
// takes just one.
TEST_F(CyclopediaMessages, EveryCatalogueBodyIsReadExactlyAtEveryProfile)
{
    const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
    int bodies = 0;
    for (const gameserver::Profile& profile : gameserver::Profile::named()) {
        gameserver::Scene scene(gameserver::World::standard(), profile);
        setProfile(profile.clientVersion, profile.featureList());
        for (const gameserver::CatalogueEntry* entry : catalogue.entriesFor(scene)) {
            if (!isCyclopediaParser(entry->parser))
                continue;
            SCOPED_TRACE(fmt::format("{} 0x{:02X} {}", profile.name, entry->opcode, entry->variant));
            const gameserver::Body body = catalogue.render(*entry, scene);
            int unread = -1;
            const std::string heard = dispatch(body.bytes, &unread);
            EXPECT_EQ(unread, 0);
            // Each page reaches the scripts; only the old soulseal layout is read past in silence.
            const bool silent = entry->opcode == 0xBA && !profile.feature(Qrv::GameSoulseals);
            // The events are joined by newlines, so their number is the newlines plus one, or 0
            // for empty text. A recorded line starts with the event's name and is thus not empty
            // itself.
            EXPECT_EQ(std::count(heard.begin(), heard.end(), '\n') + (heard.empty() ? 0 : 1), silent ? 0 : 1) << heard;
            // The streamed part is evaluated only when the check fails, and then the list has a
            // first message, so front() is not called on an empty list.
            EXPECT_TRUE(m_log.messages().empty()) << m_log.messages().front().message;
            m_log.restart();
            ++bodies;
        }
    }
    // Nine messages at five profiles, highscores only from 1310, some with several bodies.
    EXPECT_GE(bodies, 9 * 5 - 2);
}

// Hand-written bodies on both sides of the version and feature limits, compared with the exact
// text the scripts receive. A parser that reads a byte too few or too many shifts what follows,
// which shows in the text, the unread count or the log.
TEST_F(CyclopediaMessages, LayoutsAtTheirThresholds)
{
    struct Case
    {
        const char* name;
        uint16_t version;
        // Feature numbers as setProfile casts them; 38 is the one that adds the trailing remove
        // byte to the automap flag.
        std::vector<int> features;
        const char* body; // 0x19 with its two bytes after a message proves where the message ended
        // The text as "ser" writes it: keys sorted, numeric ones first, spelled just as the table
        // has them. Empty means that no handler was called.
        const char* heard;
    };
    // Numbers are little-endian and strings have a 16-bit length in front. So 0500000000010000 is
    // 5 + 2^40 = 1099511627781, and 0100 41 is "A". The mitigation is a precision byte and a
    // 32-bit value offset by 2^31 - 1: 01 7c000080 gives 2147483772 - 2147483647 = 125, divided by
    // 10 is 12.5, while 00 ffffff7f gives 0. Values such as 00000080 must arrive as 2147483648,
    // not negative. A race id of 70000, sent as 70110100, reaches the scripts cut to 16 bits:
    // 70000 - 65536 = 4464.
    const std::vector<Case> cases {
        { "highscores refused: one byte", 1310, {}, "b1 01 19 aabb", "" },
        { "highscores with one world: no list of them", 1310, {},
            "b1 00 00 0100 41 0100 42 03 04 01 00000000 0000 00000000 01 07 0100 47 00 0500 0600"
            " 01 2a000000 0100 4e 0100 56 09 0100 57 0800 01 0500000000010000 00 00 00 10000000 19 aabb",
            R"(onProcessHighscores "A" "B" 3 4 {} {[1]={[1]=7,[2]="G"}} 5 6 )"
            R"({[1]={[1]=42,[2]="N",[3]="V",[4]=9,[5]="W",[6]=8,[7]=1,[8]=1099511627781}} 16)" },
        { "highscores with three worlds", 1310, {},
            "b1 00 00 0000 0000 00 00 03 00000000 0000 01000000 0100 58 02000000 0100 59 00000000 00 00 0000 0000 00"
            " 00 00 00 00000000",
            R"(onProcessHighscores "" "" 0 0 {[1]={[1]=1,[2]="X"},[2]={[1]=2,[2]="Y"}} {} 0 0 {} 0)" },
        { "tracker before 1320", 1310, {}, "b9 01 0100 05000000 0200 0300 0400 06",
            "onParseCyclopediaTracker 0 {[1]={[1]=1,[2]=5,[3]=2,[4]=3,[5]=4,[6]=6}}" },
        { "tracker from 1320", 1320, {}, "b9 07 00", "onParseCyclopediaTracker 7 {}" },
        { "old soulseals read past", 1340, {}, "ba 0100 1500 01 01 01 02 0300 0400 0500 0600 19 aabb", "" },
        { "boss cooldowns whole", 1340, {}, "bd 0200 00000080 0500000000010000 01000000 0000000000000000",
            "onBossCooldown {[1]={bossRaceId=2147483648,cooldownTime=1099511627781},"
            "[2]={bossRaceId=1,cooldownTime=0}}" },
        { "bestiary classes numbered from 0", 1098, {}, "d5 0200 0100 41 0a00 0200 0100 42 0500 0000",
            R"(onParseBestiaryRaces {[1]={bestClass="A",count=10,race=0,unlockedCount=2},)"
            R"([2]={bestClass="B",count=5,race=1,unlockedCount=0}})" },
        { "overview: level 0 has no occurrence", 1098, {}, "d6 0100 4d 0200 1500 00 1600 02 05 19 aabb",
            R"(onParseBestiaryOverview "M" {[1]={creatureAnimusMasteryBonus=0,currentLevel=0,id=21,occurrence=0},)"
            R"([2]={creatureAnimusMasteryBonus=0,currentLevel=2,id=22,occurrence=5}} 0)" },
        { "overview from 1340", 1340, {}, "d6 0100 4d 0100 1500 00 0900 0400",
            R"(onParseBestiaryOverview "M" {[1]={creatureAnimusMasteryBonus=9,currentLevel=0,id=21,occurrence=0}} 4)" },
        { "monster level 1 stops after the loot", 1340, {},
            "d7 1500 0100 4d 01 0200 0300 32000000 0a00 1900 3200 01 02 02 0000 01 00 6c00 02 01 0100 78 03 19 aabb",
            R"(onUpdateBestiaryMonsterData {AnimusMasteryBonus=2,AnimusMasteryPoints=3,class="M",currentLevel=1,)"
            R"(difficulty=1,id=21,killCounter=50,lastProgressKillCount=50,loot={[1]={amount=0,diffculty=1,itemId=0,)"
            R"(name="",specialEvent=0},[2]={amount=3,diffculty=2,itemId=108,name="x",specialEvent=1}},ocorrence=2,)"
            R"(secondUnlock=25,thirdDifficulty=10})" },
        { "monster level 4 before 1410, flag 0", 1098, {},
            "d7 1500 0000 04 00000080 0000 0000 0000 00 00 00 0500 01 00 ffffffff 02000000 6400 0a00 01 7c000080"
            " 03 00 0700 04 0900 04 0a00 0100 0100 4c 00 00 19 aabb",
            R"(onUpdateBestiaryMonsterData {AnimusMasteryBonus=0,AnimusMasteryPoints=0,armor=10,attackMode=1,)"
            R"(charmValue=5,class="",combat={[1]=7,[5]=10},currentLevel=4,difficulty=0,experience=2,id=21,)"
            R"(killCounter=2147483648,lastProgressKillCount=0,location="L",loot={},maxHealth=4294967295,)"
            R"(mitigation=12.5,ocorrence=0,secondUnlock=0,speed=100,thirdDifficulty=0})" },
        { "monster level 4 before 1410, flag 1", 1098, {},
            "d7 1500 0000 04 00000000 0000 0000 0000 00 00 00 0000 00 00 00000000 00000000 0000 0000 00 ffffff7f"
            " 00 0000 01 02 03000000 19 aabb",
            R"(onUpdateBestiaryMonsterData {AnimusMasteryBonus=0,AnimusMasteryPoints=0,armor=0,attackMode=0,)"
            R"(charmValue=0,class="",combat={},currentLevel=4,difficulty=0,experience=0,id=21,killCounter=0,)"
            R"(lastProgressKillCount=0,location="",loot={},maxHealth=0,mitigation=0,ocorrence=0,secondUnlock=0,)"
            R"(speed=0,thirdDifficulty=0})" },
        { "monster level 4 from 1410 has no tail", 1410, {},
            "d7 1500 0000 04 0000 0000 00000000 0000 0000 0000 00 00 00 0000 00 00 00000000 00000000 0000 0000"
            " 00 ffffff7f 00 0000 19 aabb",
            R"(onUpdateBestiaryMonsterData {AnimusMasteryBonus=0,AnimusMasteryPoints=0,armor=0,attackMode=0,)"
            R"(charmValue=0,class="",combat={},currentLevel=4,difficulty=0,experience=0,id=21,killCounter=0,)"
            R"(lastProgressKillCount=0,location="",loot={},maxHealth=0,mitigation=0,ocorrence=0,secondUnlock=0,)"
            R"(speed=0,thirdDifficulty=0})" },
        { "charms before 1410", 1340, {},
            "d8 64000000 03 01 0100 43 0100 44 00 6400 01 01 1500 e8030000 02 0100 43 0100 44 00 6400 01 00"
            " 03 0100 43 0100 44 00 6400 00 00 09 0100 1500 19 aabb",
            R"(onUpdateBestiaryCharmsData {availableCharmSlots=0,charms={[1]={asignedStatus=true,)"
            R"(availableCharmSlots=0,description="D",id=1,name="C",raceId=21,removeRuneCost=1000,tier=1,unlockPrice=100,)"
            R"(unlocked=true},[2]={asignedStatus=false,availableCharmSlots=0,description="D",id=2,name="C",raceId=0,)"
            R"(removeRuneCost=0,tier=1,unlockPrice=100,unlocked=true},[3]={asignedStatus=false,availableCharmSlots=0,)"
            R"(description="D",id=3,name="C",raceId=0,removeRuneCost=0,tier=0,unlockPrice=100,unlocked=false}},)"
            R"(finishedMonsters={[1]=21},points=100,resetAllCharmsCost=0})" },
        { "charms from 1410 keep 16-bit race ids", 1410, {},
            "d8 0500000000010000 02 01 02 01 1500 e8030000 02 00 00 03 0200 70110100 15000000 19 aabb",
            R"(onUpdateBestiaryCharmsData {availableCharmSlots=3,charms={[1]={asignedStatus=true,)"
            R"(availableCharmSlots=0,description="",id=1,name="",raceId=21,removeRuneCost=1000,tier=2,unlockPrice=0,)"
            R"(unlocked=true},[2]={asignedStatus=false,availableCharmSlots=0,description="",id=2,name="",raceId=0,)"
            R"(removeRuneCost=0,tier=0,unlockPrice=0,unlocked=false}},finishedMonsters={[1]=4464,[2]=21},points=0,)"
            R"(resetAllCharmsCost=1099511627781})" },
        { "automap flag before 1200, added", 1098, {}, "dd 6400 c800 07 02 0100 68",
            R"(onAddAutomapFlag {x=100,y=200,z=7} 2 "h")" },
        { "automap flag with the remove flag", 1200, { 38 }, "dd 00 6400 c800 07 02 0100 68 01",
            R"(onRemoveAutomapFlag {x=100,y=200,z=7} 2 "h")" },
        { "automap flag with the remove flag clear", 1200, { 38 }, "dd 00 6400 c800 07 02 0100 68 00",
            R"(onAddAutomapFlag {x=100,y=200,z=7} 2 "h")" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setProfile(c.version, c.features);
        int unread = -1;
        EXPECT_EQ(dispatch(gameserver::fromHex(c.body), &unread), c.heard);
        EXPECT_EQ(unread, 0);
        EXPECT_TRUE(m_log.messages().empty()) << m_log.messages().front().message;
        // Restarted per case, so a message is reported under the case that caused it.
        m_log.restart();
    }
}

// At 1200 the byte after the opcode is a subtype, which the 1098 layout does not have. With 2
// there instead of 0 no flag may reach the scripts, although the rest of the body is a complete
// flag.
TEST_F(CyclopediaMessages, AnUnknownAutomapSubtypeEndsTheMessageWithItsError)
{
    setProfile(1200, {});
    EXPECT_EQ(dispatch(gameserver::fromHex("dd 02 6400 c800 07 02 0100 68")), "");
    EXPECT_TRUE(
        m_log.contains("ProtocolGame::parseAutomapFlag: unhandled cyclopedia map data subtype 2", Fw::LogError));
}

// A page that breaks off must not be handed over in part: the handlers stay uncalled and the read
// error is logged.
TEST_F(CyclopediaMessages, ShortMessagesEndWithTheReadError)
{
    // Each cut one byte short of complete.
    const std::vector<std::pair<uint16_t, const char*>> cases {
        { 1310, "b1 00 00 0100" },
        { 1098, "d7 1500 0100 4d 02 32000000 0a00 1900 3200 01 02 00 0500 01 00 ffffffff" },
        { 1410, "d8 0500000000010000 01 01 02 01 1500 e8030000 03 0100 701101" },
        { 1340, "bd 0100 00000080 05000000000100" },
    };
    // In the last body, for instance, the count announces one boss and its id is whole, but only
    // seven of the eight bytes of the cooldown follow.
    for (const auto& [version, body] : cases) {
        SCOPED_TRACE(body);
        setProfile(version, { Qrv::GameSoulseals });
        EXPECT_EQ(dispatch(gameserver::fromHex(body)), "");
        EXPECT_TRUE(m_log.contains("InputMessage eof reached", Fw::LogError));
        // Without the restart, the error of an earlier case would satisfy the check of a later
        // one.
        m_log.restart();
    }
}

// Adds static data with a few races and one boss to the message fixture, since the soulseal page
// is built from those races as well as from the ids in the message.
class SoulsealMessages : public CyclopediaMessages
{
protected:
    // The base runs first, so a test body can replace the recording handler it installed. The spec
    // has to be complete before it is written, and the folder written before g_things loads it.
    void SetUp() override
    {
        CyclopediaMessages::SetUp();
        fixtures::AssetFolderSpec spec;
        // The category is optional so that the field can be left unset, which is a different case
        // from a category of 0. The look type is the id modulo 1000: 21 stays 21, 70000 becomes 0.
        const auto monster = [&spec](const uint32_t id, const char* name, const std::optional<uint32_t> category) {
            auto* creature = spec.staticData.add_monsters();
            creature->set_raceid(id);
            creature->set_name(name);
            creature->mutable_outfit()->set_looktype(static_cast<int32_t>(id % 1000));
            if (category)
                creature->set_category(*category);
        };
        monster(21, "Rat", std::nullopt); // no category: no soulseal
        monster(15, "Troll", 3);
        monster(16, "", 300); // a category past 8 bits, a race without a name
        monster(70000, "Giant", 1); // past the message's 16-bit ids
        auto* boss = spec.staticData.add_bosses();
        boss->set_raceid(1200);
        boss->set_name("Rat King");
        boss->set_category(2);
        fixtures::writeAssetFolder(m_vfs.root() / "assets", spec);
        // Written below the root on disk, read back by its virtual path. A failure here ends SetUp
        // and gtest skips the test body, but TearDown still runs.
        ASSERT_TRUE(g_things.loadStaticData("/assets/"));
        setProfile(1510, { Qrv::GameSoulseals });
    }

    // g_things outlives the fixture, so static data from an empty spec is loaded over the races of
    // SetUp before the next test. This needs m_vfs, which is still alive here. EXPECT rather than
    // ASSERT lets a failure go on to the base TearDown, where the game is terminated.
    void TearDown() override
    {
        fixtures::writeAssetFolder(m_vfs.root() / "empty", {});
        EXPECT_TRUE(g_things.loadStaticData("/empty/"));
        CyclopediaMessages::TearDown();
    }

    thingstest::ScopedVfs m_vfs;
};

// Races with a category are listed whether sent or not, and "done" tells whether their id was in
// the message. Ids sent without such a race are added as done, and the list comes out in ascending
// id order.
TEST_F(SoulsealMessages, TheRaceListMergedWithTheIdsSent)
{
    struct Case
    {
        const char* name;
        const char* body;
        // Entries are separated by "; " and written by the handler below, not by the one
        // RecordEvents installed.
        const char* heard;
    };
    // Outfits carry their look type only at this profile; each entry is shown as name, id, points,
    // category, done and look type.
    run(R"lua(
        g_game.onSoulsealsData = function(list)
          local parts = {}
          for _, e in ipairs(list) do
            parts[#parts + 1] = table.concat({ e.name, e.raceId, e.soulsealPoints, e.category, tostring(e.done),
                                               e.outfit.type }, ' ')
          end
          events[#events + 1] = table.concat(parts, '; ')
        end
    )lua");
    // The points are ten times the category plus one: 3 gives 40, 2 gives 30 and 300 gives 3010,
    // although that category itself is shown as 255. A race without a name shows its id. In the
    // second body the ids are 0, 15, 999 and 15 again: 0 adds nothing, the repeated 15 gives one
    // entry, and 999, which no race has, appears with 0 points. The third sends 1200 before 21,
    // yet Rat comes first. Giant is in none of the lists.
    const std::vector<Case> cases {
        { "no ids", "ba 0000", "Troll 15 40 3 false 15; 16 16 3010 255 false 16" },
        { "ids of races and of none", "ba 0400 0000 0f00 e703 0f00",
            "Troll 15 40 3 true 15; 16 16 3010 255 false 16; 999 999 0 0 true 0" },
        { "a boss and a race without category stay done", "ba 0200 b004 1500",
            "Troll 15 40 3 false 15; 16 16 3010 255 false 16; Rat 21 0 0 true 21; Rat King 1200 30 2 true 0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int unread = -1;
        EXPECT_EQ(dispatch(gameserver::fromHex(c.body), &unread), c.heard);
        EXPECT_EQ(unread, 0);
        // The log was last restarted in the base SetUp, so this also covers the loading of the
        // static data.
        EXPECT_TRUE(m_log.messages().empty());
    }
}

} // namespace
