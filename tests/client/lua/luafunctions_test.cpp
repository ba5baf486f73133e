// The game layer's Lua API as scripts see it after both registrations: every name built so far in
// place with nothing extra, and the features, versions, configuration and positions as scripts use
// them.
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/displaysettings.h>
#include <client/core/gameconfig.h>
#include <client/core/luavaluecasts.h>
#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/messagemodetable.h>
#include <client/lua/soundluavaluecasts.h>
#include <client/objects/creature.h>
#include <client/objects/thingworld.h>
#include <client/things/thingluavaluecasts.h>
#include <framework/app/graphicalapplication.h>
#include <framework/core/clock.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/painter.h>
#include <framework/luaengine/luainterface.h>
#include <framework/sound/soundchannel.h>
#include <framework/sound/soundmanager.h>

#include "client/game/sessionstate.h"
#include "framework/lua/luaapicheck.h"
#include "framework/lua/luaapifixture.h"
#include "testsupport.h"

namespace {

// Each test runs on a fresh instance of this fixture, whose setup adds the client's Lua names on
// top of what the base fixture sets up. Tests then drive the API from both sides: scripts passed
// to run() assert inside Lua, while native code moves values over the Lua stack or reads the
// global objects the scripts changed. Those globals, among them g_game, g_gameConfig,
// g_displaySettings and g_sounds, outlive a test, so some tests put back by hand what they change.
class ClientLuaFunctions : public LuaApiTest
{
protected:
    // The base setup must come first, because the client's names are registered into the Lua state
    // it prepares. The log capture is restarted last, so a test that searches the log looks at
    // messages from its own scripts and not at those from registration.
    void SetUp() override
    {
        LuaApiTest::SetUp();
        g_client.registerLuaFunctions();
        m_log.restart();
    }

    // GoogleTest builds the fixture's members before SetUp and destroys them after TearDown, so
    // this object spans both registrations and the whole test body. Being declared first, it is
    // also destroyed after the log capture.
    SavedSessionState m_saved;
    LogCapture m_log;
};

TEST_F(ClientLuaFunctions, RegistrationHoldsEveryBuiltNameAndNothingElse)
{
    // The first group of files lists the names a finished API has, the second the names that may
    // still be absent. Each group joins the framework's lists with the client's, since one Lua
    // state holds both registrations. A newly bound name has to be in the first group and must
    // leave the second, or it is reported as surplus or stale.
    const LuaApiCheck check { { QUARVEL_SOURCE_DIR "/tests/framework/lua/luaapi_expected.lua",
                                  QUARVEL_SOURCE_DIR "/tests/framework/lua/luaapi_flexlayout.lua",
                                  QUARVEL_SOURCE_DIR "/tests/client/lua/luaapi_expected.lua" },
        { QUARVEL_SOURCE_DIR "/tests/framework/lua/luaapi_notbuilt.lua",
            QUARVEL_SOURCE_DIR "/tests/client/lua/luaapi_notbuilt.lua" } };
    const LuaApiCheck::Result result = check.run();

    // The four results are lists of names in text form, so comparing them with an empty string
    // makes a failure print the offending names. The total below adds a second guard: a name
    // dropped from the expected list and from the binding at once upsets none of the four lists,
    // but it does change the count. The terms add up to 1841, and a newly built name has to raise
    // one of them or add another.
    EXPECT_EQ(result.missing, "");
    EXPECT_EQ(result.surplus, "");
    EXPECT_EQ(result.stale, "");
    EXPECT_EQ(result.unknown, "");
    // The framework's names with the interface, mouse, sound, particle and font services, g_atlas, g_html,
    // the widgets' HTML methods, the widget text names, the text editor and the QR code widget, then
    // g_game's features and versions, g_gameConfig, getOutfitColor and the two position functions,
    // g_game's session functions,
    // ProtocolGame's two and g_game's plain requests; g_attachedEffects, AttachableObject, Thing,
    // Creature, Item and AttachedEffect; g_game's targets and local player; g_map's tile and position
    // functions, Thing.getTile and Tile; g_things' two race lookups; UIGraph; Creature's walking and
    // LocalPlayer's own state; g_sounds.getDebugSnapshot; g_game.getUnjustifiedPoints; the widget
    // accessors and the grid's own isUIGridLayout; g_map's two path searches and g_minimap;
    // AttachableObject's particle effects and Thing.getParentContainer; the rest of g_things,
    // g_sprites, g_spriteAppearances and ThingType; g_game's walking, fight-mode, thing and equip
    // actions and LocalPlayer's walking; Container and g_game's container functions; g_paperdolls,
    // Paperdoll and Creature's paperdolls; Effect, Missile, the two text classes and g_map's texts,
    // spectators, item search and minimap colour; g_client, the ghost mode, Creature.canShoot and the
    // received-message counters; g_satelliteMap, UIMinimap and UIMapAnchorLayout; g_game's VIP list;
    // Creature's typing, information widget and speech text; UIItem, UIEffect, UIMissile, UISprite,
    // UICreature and UIProgressRect; UIMap and the two viewport-edge functions.
    EXPECT_EQ(result.checked,
        280 + 54 + 227 + 9 + 46 + 20 + 1 + 92 + 6 + 4 + 40 + 4 + 5 + 9 + 21 + 47 + 5 + 11 + 12 + 1 + 2 + 29 + 2 + 112
            + 5 + 11 + 55 + 49 + 31 + 34 + 10 + 22 + 1 + 38 + 2 + 15 + 7 + 52 + 1 + 1 + 33 + 2 + 5 + 4 + 6 + 4 + 109
            + 20 + 10 + 22 + 44 + 25 + 11 + 32 + 5 + 6 + 71 + 59);
    std::cout << "checked " << result.checked << " names; " << result.notBuilt << " not built yet" << std::endl;
}

// The check itself: a name bound although the not-built set lists it, a listed name that is not
// bound, a function nobody listed, and a not-built entry that names nothing are all reported.
TEST_F(ClientLuaFunctions, CompletenessCheckReportsEveryKindOfMismatch)
{
    // The check reads its lists from files, so this test writes two small ones of its own to the
    // temporary folder, where every kind of mismatch can be arranged without touching the real
    // lists.
    const std::string folder = testing::TempDir();
    const std::string list = folder + "/quarvel-luaapi-list.lua";
    const std::string notBuilt = folder + "/quarvel-luaapi-notbuilt.lua";
    // The stream is a temporary, destroyed at the end of the statement, which flushes and closes
    // the file before the check opens it. The same holds for the second list.
    std::ofstream(list) << "return { bases = { Probe = 'LuaObject' },\n"
                           " {'table', 'g_game', 'getFeature'}, {'table', 'g_game', 'setFeature'},\n"
                           " {'table', 'g_game', 'neverBound'}, {'class', 'Probe', 'run'} }\n";
    // Each entry plays its own part. g_game.setFeature is bound, so listing it here is stale;
    // Probe.run is listed and really absent, so it is accepted; Probe names a class from the bases
    // table and so counts as known; g_game.noSuchName matches nothing in the list.
    std::ofstream(notBuilt) << "return { 'g_game.setFeature', 'Probe', 'Probe.run', 'g_game.noSuchName' }\n";
    // Binding a function from a script is enough to make it surplus, because the check looks at
    // what the Lua state holds when it runs.
    run("g_game.extraName = function() end");

    const LuaApiCheck::Result result = LuaApiCheck { { list }, { notBuilt } }.run();
    // Of the four listed names, setFeature and Probe.run are set aside by the not-built list,
    // which leaves getFeature and neverBound to be checked. The first is bound and the second is
    // reported as missing.
    EXPECT_EQ(result.checked, 2);
    EXPECT_EQ(result.missing, "g_game.neverBound");
    // This one searches for the name instead of comparing the whole text, since the short list
    // above leaves the rest of the registered API surplus too.
    EXPECT_NE(result.surplus.find("g_game.extraName"), std::string::npos);
    EXPECT_EQ(result.stale, "g_game.setFeature");
    EXPECT_EQ(result.unknown, "g_game.noSuchName");
}

// Valid numbers run from 0 to 137, so 137 and 138 test both sides of the limit. Cutting to 8 bits
// comes before the range check: 300 - 256 = 44 passes, while 138, 200 and 255 fit in 8 bits and
// are refused. Disabling reports the same text as setting, and a refusal reaches the script as an
// error that pcall can catch. The messages are searched as plain text, not as Lua patterns.
TEST_F(ClientLuaFunctions, FeaturesHold138BitsAndRefuseNumbersPastThem)
{
    run(R"lua(
g_game.setFeature(137, true)
assert(g_game.getFeature(137) == true)
g_game.disableFeature(137)
assert(g_game.getFeature(137) == false)
g_game.enableFeature(44)
-- The number is taken in 8 bits first: 300 is feature 44.
assert(g_game.getFeature(300) == true)
local cases = {
  { function() return g_game.getFeature(138) end, 'bitset test argument out of range' },
  { function() return g_game.setFeature(138, true) end, 'bitset set argument out of range' },
  { function() return g_game.enableFeature(255) end, 'bitset set argument out of range' },
  { function() return g_game.disableFeature(200) end, 'bitset set argument out of range' },
}
for i, case in ipairs(cases) do
  local ok, err = pcall(case[1])
  assert(not ok and tostring(err):find(case[2], 1, true), i .. ': ' .. tostring(err))
end
)lua");
}

// With 740 as the last supported version, 739 lies below the accepted range and 741 and 1098 above
// it, and both setters refuse all three. Protocol version 0 is accepted all the same. The
// callbacks append to SEEN, and the final comparison proves the quiet cases as well: refused
// versions and repeats of the current one leave no entry, so the two calls with protocol 740 give
// a single 'protocol 740'.
TEST_F(ClientLuaFunctions, VersionsFollowTheLastSupportedVersionAndTellScripts)
{
    run(R"lua(
SEEN = {}
function g_game.onClientVersionChange(v) SEEN[#SEEN + 1] = 'client ' .. v end
function g_game.onProtocolVersionChange(v) SEEN[#SEEN + 1] = 'protocol ' .. v end
g_gameConfig.setLastSupportedVersion(740)
for _, v in ipairs({ 739, 741, 1098 }) do
  local ok, err = pcall(g_game.setProtocolVersion, v)
  assert(not ok and tostring(err):find('Protocol version ' .. v .. ' not supported', 1, true), tostring(err))
  ok, err = pcall(g_game.setClientVersion, v)
  assert(not ok and tostring(err):find('Client version ' .. v .. ' not supported', 1, true), tostring(err))
end
g_game.setClientVersion(740)
g_game.setProtocolVersion(740)
g_game.setProtocolVersion(740)
g_game.enableFeature(5)
g_game.setClientVersion(740)
assert(g_game.getFeature(5), 'the same client version keeps the features')
g_gameConfig.setLastSupportedVersion(1098)
g_game.setClientVersion(1098)
assert(not g_game.getFeature(5), 'a new client version clears them')
g_game.enableFeature(5)
g_game.setProtocolVersion(1098)
assert(g_game.getFeature(5), 'a new protocol version keeps them')
assert(g_game.getClientVersion() == 1098 and g_game.getProtocolVersion() == 1098)
g_game.setProtocolVersion(0)
assert(g_game.getProtocolVersion() == 0)
assert(table.concat(SEEN, ',') == 'client 740,protocol 740,client 1098,protocol 1098,protocol 0', table.concat(SEEN, ','))
)lua");
}

// A custom system number replaces the platform's own until 0 is set, which brings back 10. The
// last supported version is raised to 1340 first, so that protocol versions 1280 and 1281 both lie
// in the accepted range. The switch to protobuf falls between those two, and feature 100 turns it
// off again without a version change.
TEST_F(ClientLuaFunctions, OperatingSystemAndCatalogueChoice)
{
    run(R"lua(
assert(g_game.getOs() == 10, 'the platform is Linux')
g_game.setCustomOs(2)
assert(g_game.getOs() == 2)
g_game.setCustomOs(0)
assert(g_game.getOs() == 10)
g_gameConfig.setLastSupportedVersion(1340)
g_game.setProtocolVersion(1280)
assert(not g_game.isUsingProtobuf())
g_game.setProtocolVersion(1281)
assert(g_game.isUsingProtobuf())
g_game.enableFeature(100)
assert(not g_game.isUsingProtobuf())
)lua");
}

TEST_F(ClientLuaFunctions, ConfigurationAnswersScripts)
{
    // The size is set from native code and read back by the script, which shows that the Lua
    // functions work on this same global object and not on a copy. The last supported version goes
    // the opposite way: the script sets it and native code reads it.
    g_gameConfig.setSpriteSize(64);
    run(R"lua(
assert(g_gameConfig.getSpriteSize() == 64)
assert(g_gameConfig.getShieldBlinkTicks() == 500)
assert(g_gameConfig.isUseCropSizeForUIDraw() == true and g_gameConfig.isExtendedViewUI() == false)
assert(g_gameConfig.isDrawingInformationByWidget() == false)
assert(g_gameConfig.isAdjustCreatureInformationBasedCropSize() == false)
-- No font is loaded yet, so no font has a name.
for _, f in ipairs({ 'getCreatureNameFontName', 'getAnimatedTextFontName', 'getStaticTextFontName',
                     'getWidgetTextFontName' }) do
  assert(g_gameConfig[f]() == '', f)
end
g_gameConfig.setLastSupportedVersion(1098)
g_game.setClientVersion(1098)
g_gameConfig.loadFonts()
)lua");
    EXPECT_EQ(g_gameConfig.getLastSupportedVersion(), 1098);
    // Loading fonts without a font manager is reported in the log and raises no Lua error, so the
    // script above runs to its end.
    EXPECT_TRUE(m_log.contains("The game's fonts cannot be loaded: there is no font manager"));
}

// g_app's display names set the game view's settings, and nothing else of the application.
TEST_F(ClientLuaFunctions, TheApplicationsDisplayNamesReachTheGameView)
{
    // The settings are one global object that other tests use as well, so a full copy is taken
    // here and put back after the loop.
    const DisplaySettings saved = g_displaySettings;
    // Each case pairs a script with a native test that is evaluated after the script has run. The
    // scales 2.5, 0.5 and 1.5 have exact binary forms, so they can be compared with == after
    // passing through Lua's numbers.
    struct Case
    {
        const char* script;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        { "g_app.optimize(false)", [] { return !g_displaySettings.isOptimized(); } },
        { "g_app.forceEffectOptimization(false)", [] { return !g_displaySettings.isForcedEffectOptimization(); } },
        { "g_app.setDrawEffectOnTop(true)", [] { return g_displaySettings.isDrawingEffectsOnTop(); } },
        { "g_app.setDrawTexts(false) assert(g_app.isDrawingTexts() == false)",
            [] { return !g_displaySettings.isDrawingTexts(); } },
        { "g_app.setCreatureInformationScale(2.5)",
            [] { return g_displaySettings.getCreatureInformationScale() == 2.5f; } },
        { "g_app.setAnimatedTextScale(0.5)", [] { return g_displaySettings.getAnimatedTextScale() == 0.5f; } },
        { "g_app.setStaticTextScale(1.5)", [] { return g_displaySettings.getStaticTextScale() == 1.5f; } },
    };
    for (const Case& test : cases) {
        // Every case starts from the default settings, so a value left behind by an earlier script
        // cannot make a later check pass.
        g_displaySettings = DisplaySettings();
        run(test.script);
        EXPECT_TRUE(test.holds()) << test.script;
    }
    g_displaySettings = saved;
}

// Graph indices start at 1, and createGraph returns the index of the graph it made. Using an index
// that does not exist is logged and otherwise ignored, so the script carries on after its first
// addValue on an empty widget and after setGraphVisible(3). Clearing removes the graphs themselves
// and not just their values, which is why the count returns to 0.
TEST_F(ClientLuaFunctions, GraphsAreFedFromScripts)
{
    run(R"lua(
local graph = UIGraph.create()
graph:setId('ping')
assert(graph:getGraphsCount() == 0)
graph:addValue(1, 5)
assert(graph:createGraph() == 1 and graph:getGraphsCount() == 1)
graph:setLineWidth(1, 2)
graph:setLineColor(1, '#FF0000')
graph:setCapacity(2)
graph:addValue(1, 5)
graph:addValue(1, 1, true)
graph:setGraphVisible(3, false)
graph:clear()
assert(graph:getGraphsCount() == 0)
)lua");
    // The log line carries the widget's id, which the script sets to 'ping' before the first
    // failing call. For addValue the message goes on with a hint showing how to create the graph
    // first.
    EXPECT_TRUE(m_log.contains("[UIGraph::addValue (ping)] Graph of index 1 out of bounds. Use:\n"
                               "    if graph:getGraphsCount() == 0 then\n"));
    EXPECT_TRUE(m_log.contains("[UIGraph::setGraphVisible (ping)] Graph of index 3 out of bounds."));
}

// Angles are in radians from 0 at greater x, growing towards smaller y: one step up is 1.5708, one
// step down 4.7124. Another floor gives -1 for the angle, but the direction ignores z, and equal x
// and y give 1. Directions fall into eight sectors: an offset of (2, 1) is 26.6 degrees off the x
// axis and gives the diagonal 5, while (5, 2) is 21.8 degrees off and stays 1, with the halfway
// line at 22.5. Arguments that are not tables raise an error naming the type.
TEST_F(ClientLuaFunctions, PositionsAsTables)
{
    run(R"lua(
local function near(a, b) return math.abs(a - b) < 1e-4 end
local p = { x = 100, y = 100, z = 7 }
local angles = {
  { { x = 100, y = 100, z = 3 }, -1 },
  { { x = 101, y = 100, z = 7 }, 0 },
  { { x = 100, y = 99, z = 7 }, 1.5708 },
  { { x = 99, y = 100, z = 7 }, 3.1416 },
  { { x = 100, y = 101, z = 7 }, 4.7124 },
  { { x = 101, y = 99, z = 7 }, 0.7854 },
}
for i, case in ipairs(angles) do
  local a = getAngleFromPos(p, case[1])
  assert(near(a, case[2]), i .. ': ' .. a)
end
local directions = {
  { p, { x = 100, y = 99, z = 7 }, 0 },
  { p, { x = 101, y = 100, z = 7 }, 1 },
  { p, { x = 99, y = 101, z = 7 }, 6 },
  { p, { x = 101, y = 99, z = 7 }, 4 },
  { p, { x = 100, y = 100, z = 8 }, 1 },
  { { x = 0, y = 0, z = 0 }, { x = 2, y = 1, z = 0 }, 5 },
  { { x = 0, y = 0, z = 0 }, { x = 5, y = 2, z = 0 }, 1 },
  { { x = 0, y = 0, z = 0 }, { x = 1, y = 1, z = 0 }, 5 },
  { { x = 1, y = 1, z = 0 }, { x = 0, y = 0, z = 0 }, 7 },
  -- Missing fields read as 0.
  { { x = 0 }, { x = 0, y = -3 }, 0 },
}
for i, case in ipairs(directions) do
  local d = getDirectionFromPos(case[1], case[2])
  assert(d == case[3], i .. ': ' .. d)
end
for i, call in ipairs({ function() return getDirectionFromPos(nil, p) end,
                        function() return getDirectionFromPos(p, 7) end,
                        function() return getAngleFromPos('x', p) end }) do
  local ok, err = pcall(call)
  assert(not ok and tostring(err):find("to 'Position'", 1, true), i .. ': ' .. tostring(err))
end
)lua");
}

// The conversions both ways, seen from native code: the invalid position is nil and nil is no
// position; z is read in 8 bits.
TEST_F(ClientLuaFunctions, PositionConversions)
{
    struct Case
    {
        Position position;
        const char* lua;
    };
    // Only the invalid position turns into nil: 65535 in both x and y is still passed on as a
    // table when z is 7. Values of x and y below 0 or above 65535 cross unchanged.
    for (const Case& c : { Case { Position(), "nil" }, Case { Position(65535, 65535, 7), "65535 65535 7" },
             Case { Position(-5, 70000, 0), "-5 70000 0" } }) {
        push_luavalue(c.position);
        g_lua.setGlobal("P");
        // The nil test comes first because indexing P would raise an error when the position was
        // pushed as nil. Joining the fields into one string lets a single comparison cover both
        // outcomes.
        run("R = P == nil and 'nil' or (P.x .. ' ' .. P.y .. ' ' .. P.z)");
        g_lua.getGlobal("R");
        EXPECT_EQ(g_lua.popString(), c.lua);
    }

    struct Read
    {
        const char* lua;
        bool ok;
        Position expected;
    };
    // A z of 263 becomes 263 - 256 = 7, and numbers given as text or as floats are converted. A
    // table succeeds even without z, while nil and a plain number are refused.
    for (const Read& c : { Read { "{ x = 100, y = 200 }", true, Position(100, 200, 0) },
             Read { "{ x = 100, y = 200, z = 263 }", true, Position(100, 200, 7) },
             Read { "{ x = '12', y = 3.0, z = 1 }", true, Position(12, 3, 1) },
             Read { "nil", false, Position(1, 2, 3) }, Read { "42", false, Position(1, 2, 3) } }) {
        run(std::string("V = ") + c.lua);
        g_lua.getGlobal("V");
        // The target starts with recognisable values. A refused read must leave 1, 2, 3 in place,
        // whereas a table without z must overwrite the 3 with 0.
        Position position(1, 2, 3);
        EXPECT_EQ(luavalue_cast(-1, position), c.ok) << c.lua;
        // The cast reads the value at the top of the stack but leaves it there, so each read has
        // to be followed by a pop.
        g_lua.pop();
        EXPECT_EQ(position, c.expected) << c.lua;
    }
}

// Outfits cross as tables whose keys follow the outfit features at the moment of the conversion.
TEST_F(ClientLuaFunctions, OutfitKeysFollowTheirFeatures)
{
    Outfit outfit;
    outfit.setId(128);
    outfit.setAuxId(7);
    outfit.setAddons(3);
    outfit.setHead(1);
    outfit.setBody(2);
    outfit.setLegs(3);
    outfit.setFeet(4);
    outfit.setMount(368);
    outfit.setFamiliar(11);
    outfit.setWing(2);
    outfit.setEffect(5);
    outfit.setAura(9);
    outfit.setShader("Outfit - Rainbow");

    struct Case
    {
        std::vector<Qrv::GameFeature> features;
        const char* keys;
    };
    // Type, auxType and the four colours cross under every setting, and a feature adds its own
    // keys to them; the last feature adds four at once. That case has to stay last, because the
    // checks after the loop read the table O that it leaves behind.
    const Case cases[] = {
        { {}, "auxType body feet head legs type" },
        { { Qrv::GamePlayerAddons }, "addons auxType body feet head legs type" },
        { { Qrv::GamePlayerMounts }, "auxType body feet head legs mount type" },
        { { Qrv::GameFamiliars }, "auxType body familiar feet head legs type" },
        { { Qrv::GameWingsAurasEffectsShader }, "auras auxType body effects feet head legs shaders type wings" },
    };
    for (const Case& c : cases) {
        // Features live in the global g_game and carry over between rounds, so all four are
        // switched off before a case enables its own. Without this the keys of earlier cases would
        // pile up.
        for (const auto f :
            { Qrv::GamePlayerAddons, Qrv::GamePlayerMounts, Qrv::GameFamiliars, Qrv::GameWingsAurasEffectsShader })
            g_game.setFeature(f, false);
        for (const auto f : c.features)
            g_game.enableFeature(f);
        push_luavalue(outfit);
        g_lua.setGlobal("O");
        // Lua's pairs visits keys in no fixed order, so they are sorted before being joined for
        // the comparison.
        run(R"lua(
local keys = {}
for k in pairs(O) do keys[#keys + 1] = k end
table.sort(keys)
R = table.concat(keys, ' ')
)lua");
        g_lua.getGlobal("R");
        EXPECT_EQ(g_lua.popString(), c.keys);
    }
    // The plural keys hold one value each, and effect and aura are not swapped.
    run(R"lua(
assert(O.type == 128 and O.auxType == 7 and O.head == 1 and O.body == 2 and O.legs == 3 and O.feet == 4)
assert(O.wings == 2 and O.effects == 5 and O.auras == 9 and O.shaders == 'Outfit - Rainbow')
)lua");
}

TEST_F(ClientLuaFunctions, OutfitReadsCutNumbersToTheirWidthAndSkipSwitchedOffKeys)
{
    struct Read
    {
        const char* lua;
        std::function<void(const Outfit&)> check;
    };
    // The colour numbers are read in 8 bits and the type in 16: 300 becomes 44 and 70000 becomes
    // 70000 - 65536 = 4464. A head of 140 keeps its number but takes the colour of entry 0. Text
    // is converted and fractions are dropped, so 3031.9 gives 3031, while a boolean or a table as
    // a field reads as 0 without failing the whole read. The first entry runs with the features
    // off, so its mount, addons, familiar and wings are skipped although the table holds them.
    const Read reads[] = {
        { "{ type = 128, mount = 368, addons = 3, familiar = 4, wings = 5 }",
            [](const Outfit& o) {
                EXPECT_EQ(o.getId(), 128);
                EXPECT_EQ(o.getMount(), 0);
                EXPECT_EQ(o.getAddons(), 0);
                EXPECT_EQ(o.getFamiliar(), 0);
                EXPECT_EQ(o.getWing(), 0);
            } },
        { "{ type = 128, head = 0 }", [](const Outfit& o) { EXPECT_EQ(o.getHeadColor(), Color::white); } },
        { "{ head = 140 }",
            [](const Outfit& o) {
                EXPECT_EQ(o.getHead(), 140);
                EXPECT_EQ(o.getHeadColor(), getOutfitColor(0));
            } },
        { "{ head = 300, feet = 19 }",
            [](const Outfit& o) {
                EXPECT_EQ(o.getHead(), 44);
                EXPECT_EQ(o.getHeadColor(), getOutfitColor(44));
                EXPECT_EQ(o.getFeetColor(), Color::from8bit(218, 218, 218));
            } },
        { "{ type = 70000 }", [](const Outfit& o) { EXPECT_EQ(o.getId(), 4464); } },
        { "{ type = '128', auxType = 3031.9 }",
            [](const Outfit& o) {
                EXPECT_EQ(o.getId(), 128);
                EXPECT_EQ(o.getAuxId(), 3031);
            } },
        { "{ type = true, body = {} }",
            [](const Outfit& o) {
                EXPECT_EQ(o.getId(), 0);
                EXPECT_EQ(o.getBody(), 0);
            } },
    };
    for (const Read& r : reads) {
        run(std::string("V = ") + r.lua);
        g_lua.getGlobal("V");
        // A new outfit for every read keeps fields set by one table from showing up in the checks
        // of the next.
        Outfit outfit;
        EXPECT_TRUE(luavalue_cast(-1, outfit)) << r.lua;
        g_lua.pop();
        r.check(outfit);
        EXPECT_EQ(outfit.getCategory(), ThingInvalidCategory) << "the category is never read";
    }

    // With the features on, the kinds of key that the first entry above skipped are now read. The
    // shader is kept as text, so the number 12 arrives as "12".
    g_game.enableFeature(Qrv::GamePlayerAddons);
    g_game.enableFeature(Qrv::GamePlayerMounts);
    g_game.enableFeature(Qrv::GameFamiliars);
    g_game.enableFeature(Qrv::GameWingsAurasEffectsShader);
    run("V = { addons = 3, mount = 368, familiar = 4, wings = 5, effects = 6, auras = 7, shaders = 12 }");
    g_lua.getGlobal("V");
    Outfit outfit;
    ASSERT_TRUE(luavalue_cast(-1, outfit));
    g_lua.pop();
    EXPECT_EQ(outfit.getAddons(), 3);
    EXPECT_EQ(outfit.getMount(), 368);
    EXPECT_EQ(outfit.getFamiliar(), 4);
    EXPECT_EQ(outfit.getWing(), 5);
    EXPECT_EQ(outfit.getEffect(), 6);
    EXPECT_EQ(outfit.getAura(), 7);
    EXPECT_EQ(outfit.getShader(), "12");

    // Anything but a table is refused and leaves the outfit alone; a bound function then fails.
    g_lua.pushInteger(5);
    // The outfit still holds the values from the read before, and the mount of 368 checked below
    // shows that the refusal left them untouched.
    EXPECT_FALSE(luavalue_cast(-1, outfit));
    g_lua.pop();
    EXPECT_EQ(outfit.getMount(), 368);
    run(R"lua(
local ok, err = pcall(function() Creature.create():setOutfit(nil) end)
assert(not ok and tostring(err):find("attempt to cast a 'nil' lua value to 'Outfit'", 1, true), tostring(err))
)lua");
}

TEST_F(ClientLuaFunctions, LightsAsTables)
{
    // The aggregate's first member is the intensity and the second the colour, which the script
    // confirms by reading 3 and 215 back under their names.
    push_luavalue(Light { 3, 215 });
    g_lua.setGlobal("L");
    run(R"lua(
local n = 0
for _ in pairs(L) do n = n + 1 end
assert(n == 2 and L.color == 215 and L.intensity == 3)
)lua");
    // An empty table is a valid light with both values 0, unlike nil, which is refused further
    // down. Both fields are read in 8 bits, so an intensity of 300 becomes 300 - 256 = 44, and a
    // colour given as text is converted.
    for (const auto& [lua, intensity, color] :
        { std::tuple { "{}", 0, 0 }, std::tuple { "{ intensity = 300, color = '20' }", 44, 20 } }) {
        run(std::string("V = ") + lua);
        g_lua.getGlobal("V");
        Light light;
        EXPECT_TRUE(luavalue_cast(-1, light)) << lua;
        g_lua.pop();
        EXPECT_EQ(light.intensity, intensity) << lua;
        EXPECT_EQ(light.color, color) << lua;
    }
    g_lua.pushNil();
    Light light;
    EXPECT_FALSE(luavalue_cast(-1, light));
    g_lua.pop();
    // The colour comes back as a table with its channels under r, g and b, so scripts can read
    // them one by one.
    run("assert(getOutfitColor(9).r == 191 and getOutfitColor(9).g == 255 and getOutfitColor(133).b == 255)");
}

// The script gives the five effect setters rising multiples of one eighth. This ties each setter
// to its own kind: kind 0 must hold 0.125 and kind 4 must hold 5 * 0.125 = 0.625, so two swapped
// setters would fail. Eighths are exact in binary, which is why the comparisons need no tolerance.
TEST_F(ClientLuaFunctions, EffectOpacitiesGhostModeAndShootingFromNowhere)
{
    run(R"lua(
g_client.setEffectAlpha(0.125)
g_client.setOwnSpellEffectAlpha(0.25)
g_client.setOtherPlayerSpellEffectAlpha(0.375)
g_client.setCreatureSpellEffectAlpha(0.5)
g_client.setBossAreaCreatureEffectAlpha(0.625)
g_client.setMissileAlpha(0.75)
g_map.beginGhostMode(0.5)
)lua");
    for (int kind = 0; kind < ThingWorld::EffectKinds; ++kind)
        EXPECT_EQ(ThingWorld::getEffectAlpha(kind), 0.125f * static_cast<float>(kind + 1)) << kind;
    EXPECT_EQ(ThingWorld::getMissileAlpha(), 0.75f);
    EXPECT_EQ(Painter::getGlobalOpacity(), 0.5f);
    // Ghost mode works through the painter's global opacity, so it has to be ended here, or
    // everything drawn afterwards would keep the 0.5.
    run("g_map.endGhostMode()");
    EXPECT_EQ(Painter::getGlobalOpacity(), 1.0f);
    // These opacities are static and shared by every test in the program, so they are put back to
    // fully opaque by hand.
    for (int kind = 0; kind < ThingWorld::EffectKinds; ++kind)
        ThingWorld::setEffectAlpha(kind, 1.0f);
    ThingWorld::setMissileAlpha(1.0f);

    // A creature on no tile cannot shoot at any distance.
    g_lua.pushObject(std::make_shared<Creature>());
    g_lua.setGlobal("nowhere");
    run("assert(nowhere:canShoot(0) == false and nowhere:canShoot(5) == false)");
    // Dropping the global lets Lua's collector release its hold on the creature.
    run("nowhere = nil");
}

TEST_F(ClientLuaFunctions, SoundDebugSnapshotAsTables)
{
    // Without a device audio is off whatever the switch says; the records keep their exact values.
    std::string master;
    // The callback keeps a reference to the local string, so changing master later changes the
    // setting without installing a new source. It must be replaced before this test returns, or
    // the sound manager would be left with a reference to a dead variable. Any other key reads as
    // empty.
    g_sounds.setSettingsSource([&master](const std::string& key) { return key == "soundMaster" ? master : ""; });
    // The clock is set in microseconds and the event reports milliseconds. Five billion is more
    // than 32 bits can hold, so the timestamp check would catch a value cut on its way to Lua. As
    // the clock does not move before the snapshot, the event's age is exactly 0.
    g_clock.set(int64_t { 5'000'000'000 } * 1000);
    // The file id 0xF0000001 is 4026531841, above the largest signed 32-bit number, so it would
    // turn negative in Lua if it were pushed as a signed int.
    g_sounds.recordPlayback(3, 7, 0xF0000001u, { .x = 100, .y = 200, .z = 7, .valid = true }, 12, 0.5f, 2.0f, true);
    // Only channel 2 gets a different gain, so the loop over the channels shows that each record
    // reports its own channel's value.
    g_sounds.getChannel(2)->setGain(0.25f);
    // Comparing the full sorted key list of each table catches an added field as well as a missing
    // one. The position's valid flag, for example, must not appear among its keys.
    run(R"lua(
local function keys(t)
  local list = {}
  for k in pairs(t) do list[#list + 1] = k end
  table.sort(list)
  return table.concat(list, ',')
end
local s = g_sounds.getDebugSnapshot()
assert(keys(s) == 'audioEnabled,channels,debugMode,events,items,masterActivity,masterVolume,sources,totalSources', keys(s))
assert(s.audioEnabled == false and s.debugMode == false and s.masterVolume == 100)
assert(s.masterActivity == 0 and s.totalSources == 0 and #s.sources == 0 and #s.items == 0)
assert(#s.channels == 12)
for id, c in ipairs(s.channels) do
  assert(keys(c) == 'activeSources,activity,enabled,gain,id,name', keys(c))
  assert(c.id == id and c.enabled == true and c.activeSources == 0 and c.activity == 0)
  assert(c.gain == (id == 2 and 0.25 or 1), id .. ' ' .. c.gain)
end
assert(s.channels[1].name == 'Music' and s.channels[10].name == 'UI' and s.channels[12].name == 'Secondary')
assert(#s.events == 1)
local e = s.events[1]
assert(keys(e) == 'ageMs,audioFileId,channelId,distance,fileName,gain,position,secondary,soundEffectId,soundSource,timestamp', keys(e))
assert(e.timestamp == 5000000000, string.format('%.0f', e.timestamp))
assert(e.audioFileId == 4026531841 and e.soundEffectId == 7 and e.soundSource == 3 and e.channelId == 12)
assert(e.ageMs == 0 and e.secondary == true and e.gain == 0.5 and e.distance == 2 and e.fileName == '')
assert(keys(e.position) == 'x,y,z' and e.position.x == 100 and e.position.y == 200 and e.position.z == 7)
)lua");
    // The volume is limited to 0 to 100, so -5 gives 0 and 250 gives 100, while an empty setting
    // counts as full volume. Each snapshot asks the settings source again, so assigning master is
    // enough.
    for (const auto& [value, volume] : { std::pair { "-5", 0 }, std::pair { "250", 100 }, std::pair { "", 100 } }) {
        master = value;
        run(std::string("assert(g_sounds.getDebugSnapshot().masterVolume == ") + std::to_string(volume) + ")");
    }

    // The element records and the catalogue's effects as the binder pushes them.
    SoundItemDebugInfo item;
    item.itemId = 5;
    item.effectId = 9;
    item.itemCount = 2;
    item.distance = 1.5f;
    push_luavalue(item);
    g_lua.setGlobal("ITEM");
    SoundSourceDebugInfo source;
    source.name = "/x.ogg";
    source.channelName = "UI";
    source.kind = "ui";
    source.channelId = 10;
    // A source's position is a two-dimensional point, so its table must hold x and y and no z. The
    // negative x checks that the sign survives.
    source.position = Point(-1, 0);
    source.relative = true;
    push_luavalue(source);
    g_lua.setGlobal("SOURCE");
    NumericSoundEffectInfo effect;
    effect.clientId = 12;
    // Scripts receive the enum value as a plain number, here 11.
    effect.type = NUMERIC_SOUND_TYPE_EVENT;
    // The range becomes a table with min and max. The volume range and the list of random sound
    // ids stay at their defaults, and the script expects zeros and an empty table for them, not
    // nil.
    effect.randomPitch = { 0.5f, 1.5f };
    effect.soundId = 4;
    push_luavalue(effect);
    g_lua.setGlobal("EFFECT");
    run(R"lua(
assert(ITEM.position == nil and ITEM.itemId == 5 and ITEM.effectId == 9 and ITEM.audioFileId == 0)
assert(ITEM.itemCount == 2 and ITEM.distance == 1.5 and ITEM.fileName == '')
local n = 0
for k in pairs(SOURCE.position) do n = n + 1 end
assert(n == 2 and SOURCE.position.x == -1 and SOURCE.position.y == 0)
assert(SOURCE.kind == 'ui' and SOURCE.channelId == 10 and SOURCE.relative and not SOURCE.looping)
assert(EFFECT.clientId == 12 and EFFECT.type == 11 and EFFECT.soundId == 4)
assert(EFFECT.randomPitch.min == 0.5 and EFFECT.randomPitch.max == 1.5 and EFFECT.randomVolume.max == 0)
assert(type(EFFECT.randomSoundId) == 'table' and next(EFFECT.randomSoundId) == nil)
)lua");
    g_sounds.resetGameSounds(1);
    g_sounds.getChannel(2)->setGain(1.0f);
    // This detaches the callback while the string it refers to is still alive. The calls around it
    // deal with the other state changed above, namely the recorded event, the gain of channel 2
    // and the clock, since the sound manager and the clock outlive this test.
    g_sounds.setSettingsSource({});
    g_clock.update();
}

} // namespace
