// The game layer's Lua registration as a whole: the order in which it makes its owners and the Lua
// base of every class, watched while it runs; and what scripts see of the game objects through it:
// each object of its own class answering its bases' methods, the overrides, the type flags, the
// speech text, the information widget and the typing message, and the accessors' edge values.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <client/game/client.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/objects/creature.h>
#include <client/objects/localplayer.h>
#include <client/objects/statictext.h>
#include <client/objects/thingworld.h>
#include <client/things/thingtypemanager.h>
#include <client/ui/uimapanchorlayout.h>
#include <framework/luaengine/luabinder.h>
#include <framework/ui/uiwidget.h>

#include "../objects/objectsfixture.h"
#include "client/game/sessionstate.h"
#include "framework/lua/luaapifixture.h"
#include "programrun.h"
#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

// Every owner the registration makes, in its order: singleton tables and classes by name, global
// functions and the one function added to the framework's g_sounds as "owner.name".
const char* const ExpectedOrder = R"lua(return {
  'g_things', 'g_sprites', 'g_spriteAppearances', '_G.setDrawViewportEdge', '_G.isDrawingViewportEdge',
  'g_map', 'g_minimap', 'g_satelliteMap', 'g_game', 'g_gameConfig', 'g_client', 'g_attachedEffects',
  'g_paperdolls', '_G.getOutfitColor', '_G.getAngleFromPos', '_G.getDirectionFromPos',
  'ProtocolGame', 'Container', 'AttachableObject', 'Thing', 'Creature', 'ThingType', 'Item', 'Effect',
  'Missile', 'AttachedEffect', 'Paperdoll', 'StaticText', 'AnimatedText', 'Player', 'Npc', 'Monster',
  'LocalPlayer', 'Tile', 'UIItem', 'UIEffect', 'UIMissile', 'UISprite', 'UICreature', 'UIMap',
  'g_sounds.getDebugSnapshot', 'UIMinimap', 'UIProgressRect', 'UIGraph', 'UIMapAnchorLayout',
}
)lua";

// Installed before the registration: every new global, every field of a new singleton table and of
// g_sounds is noted in order; when an owner starts, the function count of the class before it is
// kept, so a class that gains a function later shows as split.
const char* const WatchRegistration = R"lua(
WATCH = { order = {}, countAtNext = {}, restore = {} }
local function functions(t)
  local n = 0
  for _, v in pairs(t) do if type(v) == 'function' then n = n + 1 end end
  return n
end
local lastClass
local function note(owner)
  local order = WATCH.order
  if order[#order] == owner then return end
  if lastClass then WATCH.countAtNext[lastClass] = functions(rawget(_G, lastClass)) end
  lastClass = nil
  order[#order + 1] = owner
end
local function watchFields(name, t)
  WATCH.restore[#WATCH.restore + 1] = { t, getmetatable(t) }
  setmetatable(t, { __newindex = function(tt, k, v) rawset(tt, k, v) note(name .. '.' .. tostring(k)) end })
end
WATCH.restore[#WATCH.restore + 1] = { _G, getmetatable(_G) }
watchFields('g_sounds', g_sounds)
setmetatable(_G, { __newindex = function(t, k, v)
  rawset(t, k, v)
  if type(k) ~= 'string' or k:find('_fieldmethods$') or k:find('_mt$') then return end
  if type(v) == 'function' then note('_G.' .. k) return end
  note(k)
  if k:sub(1, 2) == 'g_' then
    -- One owner for all its fields.
    setmetatable(v, { __newindex = function(tt, kk, vv) rawset(tt, kk, vv) note(k) end })
    WATCH.restore[#WATCH.restore + 1] = { v, nil }
  elseif type(v) == 'table' then
    lastClass = k
  end
end })
)lua";

// Takes three arguments: the expected owner list, the entries left out of this build, and the
// table holding the bases. It first puts the watched metatables back, so nothing done later is
// noted. A class's function count now is compared with the count kept when the next owner started:
// 2 now against 1 then reads as "bound 1 after the next owner". The base is checked on all three
// tables of a class: the plain one, _fieldmethods and _mt. Because pairs() has no fixed order, the
// problems are sorted before they are joined; an empty string means none were found.
const char* const CheckRegistration = R"lua(
for i = #WATCH.restore, 1, -1 do setmetatable(WATCH.restore[i][1], WATCH.restore[i][2]) end
local expected, notBuiltList, list = ...
local notBuilt = {}
for _, entry in ipairs(notBuiltList) do notBuilt[entry] = true end
local want = {}
for _, owner in ipairs(expected) do
  if not notBuilt[owner] then want[#want + 1] = owner end
end
local problems = {}
local seen = table.concat(WATCH.order, ' ')
if seen ~= table.concat(want, ' ') then problems[#problems + 1] = 'order: ' .. seen end
for class, count in pairs(WATCH.countAtNext) do
  local n = 0
  for _, v in pairs(rawget(_G, class)) do if type(v) == 'function' then n = n + 1 end end
  if n ~= count then problems[#problems + 1] = class .. ' bound ' .. (n - count) .. ' after the next owner' end
end
for class, base in pairs(list.bases) do
  if not notBuilt[class] then
    for _, suffix in ipairs({ '', '_fieldmethods', '_mt' }) do
      local t = rawget(_G, class .. suffix)
      if type(t) ~= 'table' or rawget(t, '__baseName') ~= base then
        problems[#problems + 1] = class .. suffix .. ' base ' .. tostring(type(t) == 'table' and rawget(t, '__baseName'))
      end
    end
  end
end
table.sort(problems)
return table.concat(problems, '\n')
)lua";

// Reads the whole file as text. A path that cannot be opened gives an empty string and no error at
// this point.
std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs the chunk with no arguments and leaves its one result on top of the Lua stack, so
// successive calls build up the arguments of a function that was loaded before them.
void pushChunkValue(const std::string& chunk, const std::string& name)
{
    g_lua.loadBuffer(chunk, name);
    g_lua.safeCall(0, 1);
}

// Adds no setup of its own. Each test decides when the registration runs, since the watch has to
// be installed before it.
class ClientLuaRegistration : public LuaApiTest
{
};

TEST_F(ClientLuaRegistration, RunsInItsFixedOrderWithEachClassOnItsBase)
{
    // The watch works through __newindex, which fires only for keys a table does not have yet.
    // Installed after the registration, it would note nothing.
    run(WatchRegistration);
    g_client.registerLuaFunctions();

    // The function goes on the stack first, then its three arguments in the order in which the
    // chunk unpacks them: expected, notBuiltList, list.
    g_lua.loadBuffer(CheckRegistration, "registration check");
    pushChunkValue(ExpectedOrder, "expected order");
    pushChunkValue(readFile(QUARVEL_SOURCE_DIR "/tests/client/lua/luaapi_notbuilt.lua"), "not built");
    pushChunkValue(readFile(QUARVEL_SOURCE_DIR "/tests/client/lua/luaapi_expected.lua"), "expected");
    // One result is required here, because the next line pops it as the text of the problems.
    ASSERT_EQ(g_lua.safeCall(3, 1), 1);
    EXPECT_EQ(g_lua.popString(), "");
    // The check chunk has to undo the watch completely. g_map stands for the singleton tables that
    // got their watching metatable when they were created.
    run("assert(getmetatable(_G) == nil and getmetatable(g_sounds) == nil and getmetatable(g_map) == nil)");
}

// The watch itself: a class split by another owner, a base other than the given one and a step out
// of its place are all reported.
TEST_F(ClientLuaRegistration, OrderCheckReportsSplitsWrongBasesAndMovedSteps)
{
    // The steps below make the owners g_b, Probe, g_a, while the expected list has g_a, Probe,
    // g_b. The helper tables Probe_fieldmethods and Probe_mt are globals too, but the watch passes
    // over their suffixes.
    run(WatchRegistration);
    g_lua.registerSingletonTable("g_b");
    g_lua.bindSingletonFunction("g_b", "f", [] {});
    // The base given here is LuaObject and the expected table says UIWidget, so each of the
    // class's three tables yields its own base line.
    g_lua.registerClass("Probe", "LuaObject");
    g_lua.bindClassStaticFunction("Probe", "one", [](LuaInterface*) { return 0; });
    // A new owner starts here, which is when the watch counts Probe's functions, with "one" bound
    // and "late" still to come.
    g_lua.registerSingletonTable("g_a");
    // Probe's own table is not watched, so this adds no entry to the order. It shows only as one
    // function more than was counted when g_a started.
    g_lua.bindClassStaticFunction("Probe", "late", [](LuaInterface*) { return 0; });

    g_lua.loadBuffer(CheckRegistration, "registration check");
    pushChunkValue("return { 'g_a', 'Probe', 'g_b' }", "expected order");
    pushChunkValue("return {}", "not built");
    pushChunkValue("return { bases = { Probe = 'UIWidget' } }", "expected");
    ASSERT_EQ(g_lua.safeCall(3, 1), 1);
    // The lines are in sorted order, not in the order the checks ran: the owner order is tested
    // first, yet its line comes last.
    EXPECT_EQ(g_lua.popString(),
        "Probe base LuaObject\nProbe bound 1 after the next owner\nProbe_fieldmethods base LuaObject\n"
        "Probe_mt base LuaObject\norder: g_b Probe g_a");
}

// A game protocol of a class of its own: the methods Lua finds on Protocol run its overrides.
class ProbeProtocol : public ProtocolGame
{
public:
    // Keeps the message and the flag instead of passing them on, so the test needs no connection.
    void send(const OutputMessagePtr& message, const bool raw) override
    {
        sentRaw = raw;
        sent = message;
    }
    // Counts the calls and reads nothing.
    void recv() override { ++received; }

    OutputMessagePtr sent;
    bool sentRaw { false };
    int received { 0 };
};

TEST_F(ClientLuaRegistration, GameProtocolMethodsRunTheOverrides)
{
    g_client.registerLuaFunctions();
    // The base has to be registered already, which registerLuaFunctions did. No method is bound
    // for ProbeProtocol itself, so the send and recv that the script calls are the inherited
    // bindings, and they must still end in the overrides above.
    g_lua.registerClass<ProbeProtocol, ProtocolGame>();
    const auto probe = std::make_shared<ProbeProtocol>();
    g_lua.pushObject(probe);
    g_lua.setGlobal("probe");
    // MESSAGE stays a global so that it can be compared after the script. sendExtendedOpcode must
    // be the very function found on ProtocolGame, which shows the lookup going through the base.
    // Setting probe to nil drops the script's reference to the object.
    run(R"lua(
MESSAGE = OutputMessage.create()
probe:send(MESSAGE, true)
probe:recv()
probe:recv()
assert(probe:isConnected() == false and probe.sendExtendedOpcode == ProtocolGame.sendExtendedOpcode)
probe = nil
)lua");
    g_lua.getGlobal("MESSAGE");
    // Compares the objects, not their contents: the override must receive the same message the
    // script created.
    EXPECT_EQ(g_lua.popObject(), probe->sent);
    EXPECT_TRUE(probe->sentRaw);
    EXPECT_EQ(probe->received, 2);
}

// The saved state is a member, so it is taken before SetUp and given back after TearDown. A
// feature that a script here switches on, such as 44, does not stay on for other tests.
class ClientLuaObjects : public objectstest::ObjectsTest
{
protected:
    SavedSessionState m_saved;
};

TEST_F(ClientLuaObjects, ObjectsAreOfTheirOwnClassesAndAnswerTheirBases)
{
    g_lua.pushObject(std::make_shared<Player>());
    g_lua.setGlobal("player");
    g_lua.pushObject(std::make_shared<Npc>());
    g_lua.setGlobal("npc");
    g_lua.pushObject(std::make_shared<Monster>());
    g_lua.setGlobal("monster");
    g_lua.pushObject(std::make_shared<LocalPlayer>());
    g_lua.setGlobal("me");
    // Held until the test ends, so the layout's owner is alive while the script uses the layout.
    const auto owner = std::make_shared<UIWidget>();
    g_lua.pushObject(std::make_shared<UIMapAnchorLayout>(owner));
    g_lua.setGlobal("layout");
    // class() reads the name from the object's own metatable, so an object pushed as one of its
    // bases would fail. The third value of each case is what isPlayer must answer: true for Player
    // and LocalPlayer, false for Npc and Monster. StaticText must lack getPosition and getId
    // altogether, not merely answer nil from them.
    run(R"lua(
local function class(o) return getmetatable(o).__name end
local cases = { { player, 'Player', true }, { npc, 'Npc', false }, { monster, 'Monster', false },
                { me, 'LocalPlayer', true } }
for _, c in ipairs(cases) do
  local o, name = c[1], c[2]
  assert(class(o) == name, class(o))
  assert(o:isCreature() and o:isPlayer() == c[3] and o:getName() == '' and not o:isDead(), name)
  assert(o:getAttachedEffects() ~= nil and #o:getIcons() == 0 and o:getPosition() == nil, name)
end
assert(npc:isNpc() and monster:isMonster() and me:isLocalPlayer() and not player:isLocalPlayer())
assert(class(layout) == 'UIMapAnchorLayout' and layout:isUIAnchorLayout())
layout:removeAnchors(UIWidget.create())
local text = StaticText.create()
assert(class(text) == 'StaticText' and text.getPosition == nil and text.getId == nil and text.getColor ~= nil)
local protocol = ProtocolGame.create()
assert(class(protocol) == 'ProtocolGame' and protocol:isConnected() == false)
protocol:setXteaKey(1, 2, 3, 4)
local key = protocol:getXteaKey()
assert(#key == 4 and key[1] == 1 and key[4] == 4)
player, npc, monster, me, layout = nil, nil, nil, nil, nil
)lua");
}

TEST_F(ClientLuaObjects, OverridesFlagsAndAccessorsAnswerAsTheirTypesSay)
{
    // The flag is set on the thing type, not on an item, and the items the script creates with id
    // 106 read it from there.
    const ThingTypePtr& ammo = g_things.getThingType(objectstest::Sword, ThingCategoryItem);
    ammo->setFlagBit(ThingFlagAmmo, true);
    const auto player = std::make_shared<LocalPlayer>();
    // Two separate balances, so that getTotalMoney has something to add: 1000 + 250 = 1250.
    player->setResourceBalance(0, 1000);
    player->setResourceBalance(1, 250);
    g_lua.pushObject(player);
    g_lua.setGlobal("me");
    // Item 0 must answer false to the flag questions instead of failing. The sword does not stack:
    // after setCount(9) its count is 1, while getCountOrSubType still gives 9. Feature 300 answers
    // as 300 - 256 = 44, the one just enabled. Inventory slots 16 and 255 answer nil just as the
    // empty slot 1 does. select('#') counts the values findPath returns, which must be exactly
    // two.
    run(R"lua(
local item = Item.create(106)
assert(item:getId() == 106)
assert(item:isAmmo() == true and item:hasWearout() == false and item:hasExpireStop() == false)
local none = Item.create(0)
assert(none:isAmmo() == false and none:hasWearout() == false and none:hasExpireStop() == false)
local creature = Creature.create()
creature:setId(77)
assert(creature:getId() == 77)
assert(type(creature:getIcons()) == 'table' and next(creature:getIcons()) == nil)
local sword = Item.create(106)
sword:setCount(9)
assert(sword:getCount() == 1 and sword:getCountOrSubType() == 9)
assert(me:getTotalMoney() == 1250)
assert(me:getInventoryItem(16) == nil and me:getInventoryItem(255) == nil and me:getInventoryItem(1) == nil)
assert(g_game.getContainer(5) == nil)
g_game.enableFeature(44)
assert(g_game.getFeature(300) == true)
local steps, result = g_map.findPath({ x = 1, y = 1, z = 7 }, { x = 3, y = 1, z = 7 }, 100, 0)
assert(type(steps) == 'table' and type(result) == 'number')
assert(select('#', g_map.findPath({ x = 1, y = 1, z = 7 }, { x = 3, y = 1, z = 7 }, 100, 0)) == 2)
me = nil
)lua");
    // A player that was never given a balance totals 0.
    EXPECT_EQ(std::make_shared<LocalPlayer>()->getTotalMoney(), 0u);
}

TEST_F(ClientLuaObjects, NameShaderSpeechTextAndNilCreatures)
{
    // Passing nil as the shader name clears it, as an empty name would. Passing nil as the
    // creature is another matter: the call is skipped, and the getter answers an empty string
    // instead of raising an error.
    run(R"lua(
local c = Creature.create()
assert(c:getNameShader() == '')
c:setNameShader('Outfit - Rainbow')
assert(c:getNameShader() == 'Outfit - Rainbow')
c:setNameShader(nil)
assert(c:getNameShader() == '')
assert(c:getText() == '')
c:setText('hello', '#ff0000')
assert(c:getText() == 'hello')
c:clearText()
assert(c:getText() == '')
assert(Creature.getNameShader(nil) == '')
Creature.setNameShader(nil, 'x')
Creature.getText(nil)
)lua");
    // One warning for each of the three calls at the script's end that have nil in place of the
    // creature. The earlier c:setNameShader(nil) has a creature and does not count.
    EXPECT_EQ(m_log.count("Lua warning: member function call skipped because the passed object is nil"), 3);

    const auto creature = std::make_shared<Creature>();
    creature->setText("hi", Color::red);
    ASSERT_NE(creature->getSpeechText(), nullptr);
    EXPECT_EQ(creature->getSpeechText()->getColor(), Color::red);
    // Clearing keeps the speech text object, but empties its text and sets its color back to
    // white, so the red of one message does not carry over to the next.
    creature->clearText();
    EXPECT_EQ(creature->getSpeechText()->getColor(), Color::white);
    EXPECT_EQ(creature->getText(), "");
}

// The information widget is pinned in the map's table for its creature; the one it replaces, or a
// clean of the map, lets it go destroyed.
TEST_F(ClientLuaObjects, InformationWidgetIsPinnedInTheMapForItsCreature)
{
    // The table the widgets are pinned in belongs to the map, so the map has to be up before the
    // first widget is set.
    g_map.init();
    const auto creature = std::make_shared<Creature>();
    g_lua.pushObject(creature);
    g_lua.setGlobal("c");
    // FIRST is made draggable beforehand so that the script can see setWidgetInformation turn
    // dragging off.
    run(R"lua(
assert(c:getWidgetInformation() == nil)
FIRST = UIWidget.create()
FIRST:setDraggable(true)
c:setWidgetInformation(FIRST)
assert(c:getWidgetInformation() == FIRST and not FIRST:isDraggable())
)lua");
    g_lua.getGlobal("FIRST");
    // castValue leaves the value on the stack, hence the pop after it. The pointer kept here lets
    // the test ask about the widget after the map has let it go.
    const UIWidgetPtr first = g_lua.castValue<UIWidgetPtr>(-1);
    g_lua.pop();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(g_map.isWidgetAttached(first));

    // SECOND is set twice on purpose. Replacing destroys the widget that was there, and setting
    // the same one again must not count as a replacement.
    run(R"lua(
SECOND = UIWidget.create()
c:setWidgetInformation(SECOND)
c:setWidgetInformation(SECOND)
assert(c:getWidgetInformation() == SECOND and FIRST:isDestroyed() and not SECOND:isDestroyed())
)lua");
    EXPECT_FALSE(g_map.isWidgetAttached(first));
    g_lua.getGlobal("SECOND");
    const UIWidgetPtr second = g_lua.castValue<UIWidgetPtr>(-1);
    g_lua.pop();
    EXPECT_TRUE(g_map.isWidgetAttached(second));

    // Nil takes the widget away with nothing in its place: it is unpinned and destroyed like a
    // replaced one.
    run("c:setWidgetInformation(nil)");
    EXPECT_FALSE(g_map.isWidgetAttached(second));
    EXPECT_TRUE(second->isDestroyed());
    // Drops the script's references to the creature and both widgets before the map is terminated.
    run("c, FIRST, SECOND = nil, nil, nil");
    g_map.terminate();
    // Without a map nothing is pinned, and nothing fails.
    const auto widget = std::make_shared<UIWidget>();
    // The creature itself still answers with the widget, so the getter does not depend on the
    // map's table.
    creature->setWidgetInformation(widget);
    EXPECT_EQ(creature->getWidgetInformation(), widget);
    creature->setWidgetInformation(nullptr);
}

// The typing message goes through the game session, which sends nothing while it cannot act.
TEST_F(ClientLuaObjects, TypingIsSentThroughTheGameSession)
{
    std::vector<bool> sent;
    // The hook refers to the local vector, so it must be taken out again before the test ends.
    ThingWorld::setSendTyping([&sent](const bool typing) { sent.push_back(typing); });
    run(R"lua(
local c = Creature.create()
c:setTyping(true)
c:sendTyping()
assert(c:getTyping())
c:setTyping(false)
c:sendTyping()
)lua");
    ThingWorld::setSendTyping(nullptr);
    // Two entries from four calls: setTyping alone only changes the state, and sendTyping passes
    // on the state at that moment.
    EXPECT_EQ(sent, (std::vector<bool> { true, false }));

    // Now the real session is up but nobody is logged in, so the call must pass without a log line
    // that mentions Lua.
    g_game.init();
    run("Creature.create():sendTyping()");
    g_game.terminate();
    EXPECT_EQ(m_log.count("Lua"), 0);
}

// What a script of the running program sees right after the start-up: the client's registration
// has run before init.lua.
TEST(ClientLuaProgram, InitScriptSeesTheWholeGameApi)
{
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose over the X
    // characters in place.
    char pattern[] = "/tmp/quarvel-client-api-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "work");
    fs::create_directories(root / "home");
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before the program starts. The script checks g_sounds both ways: an unlisted name fails in
    // the loop, and a missing one fails the count. Feature 138 must raise the range error, which
    // pcall catches. The marker is logged after every check, and the exit is scheduled 100 ms
    // later.
    std::ofstream(root / "work" / "init.lua") << R"lua(
local framework = { 'preload', 'play', 'getChannel', 'stopAll', 'enableAudio', 'disableAudio', 'setAudioEnabled',
  'isAudioEnabled', 'getAudioDevices', 'getAudioDevice', 'setAudioDevice', 'setPosition', 'createSoundEffect',
  'isEaxEnabled', 'loadClientFiles', 'getAudioFileNameById', 'getRandomSoundIds', 'getSoundEffectType',
  'refreshProtocolSoundSettings', 'toggleDebugMode', 'isDebugMode', 'getDebugSnapshot' }
local want, n = {}, 0
for _, name in ipairs(framework) do want[name] = true end
for name, f in pairs(g_sounds) do
  assert(type(f) == 'function' and want[name], 'g_sounds.' .. name)
  n = n + 1
end
assert(n == #framework, 'g_sounds holds ' .. n)
local bases = { Player = 'Creature', Npc = 'Creature', Monster = 'Creature', LocalPlayer = 'Player',
  StaticText = 'LuaObject', AnimatedText = 'LuaObject', ProtocolGame = 'Protocol',
  UIMapAnchorLayout = 'UIAnchorLayout', Tile = 'AttachableObject' }
for class, base in pairs(bases) do assert(_G[class].__baseName == base, class) end
assert(Player.getName and Monster.getPosition and LocalPlayer.getOutfit and UIMapAnchorLayout.centerIn)
assert(ProtocolGame.isConnected and ProtocolGame.send and ProtocolGame.recv)
local text = StaticText.create()
assert(text.getPosition == nil)
assert(select('#', g_map.findPath({ x = 1, y = 1, z = 7 }, { x = 2, y = 1, z = 7 }, 10, 0)) == 2)
local creature = Creature.create()
creature:setId(12)
assert(creature:getId() == 12 and next(creature:getIcons()) == nil)
assert(creature:getNameShader() == '')
creature:setNameShader(nil)
assert(Item.create(0):isAmmo() == false and Item.create(0):hasWearout() == false)
g_game.enableFeature(44)
assert(g_game.getFeature(300) and g_game.getContainer(5) == nil)
local ok, err = pcall(g_game.getFeature, 138)
assert(not ok and tostring(err):find('bitset test argument out of range', 1, true))
g_logger.info('CLIENT API SEEN')
EXIT_SOON = function() g_app.exit() end
g_dispatcher.scheduleEvent(EXIT_SOON, 100)
)lua";
    {
        // The inner block destroys the program run and its display before the directory they used
        // is removed.
        PrivateDisplay display;
        if (display.missing())
            GTEST_SKIP() << "needs Xvfb to give the program a display";
        ASSERT_FALSE(display.name().empty()) << display.failure();
        ProgramRun run(root / "work", { "--user-dir=" + (root / "user").string() }, root / "home", display.name());
        // A clean exit alone would not show that the script got through its checks, so the marker
        // is looked for in the output as well.
        EXPECT_EQ(run.wait(), 0) << run.output();
        EXPECT_NE(run.output().find("CLIENT API SEEN"), std::string::npos) << run.output();
    }
    // With an error code remove_all reports a failure without throwing, so a leftover directory
    // does not fail the test.
    std::error_code error;
    fs::remove_all(root, error);
}

} // namespace
