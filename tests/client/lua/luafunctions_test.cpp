// The game layer's Lua API as scripts see it after both registrations: every name built so far in
// place with nothing extra, and the features, versions, configuration and positions as scripts use
// them.
#include <fstream>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include <client/core/gameconfig.h>
#include <client/core/luavaluecasts.h>
#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/messagemodetable.h>
#include <framework/app/graphicalapplication.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>

#include "client/game/sessionstate.h"
#include "framework/lua/luaapicheck.h"
#include "framework/lua/luaapifixture.h"
#include "testsupport.h"

namespace {

class ClientLuaFunctions : public LuaApiTest
{
protected:
    void SetUp() override
    {
        LuaApiTest::SetUp();
        g_client.registerLuaFunctions();
        m_log.restart();
    }

    SavedSessionState m_saved;
    LogCapture m_log;
};

TEST_F(ClientLuaFunctions, RegistrationHoldsEveryBuiltNameAndNothingElse)
{
    const LuaApiCheck check { { QUARVEL_SOURCE_DIR "/tests/framework/lua/luaapi_expected.lua",
                                  QUARVEL_SOURCE_DIR "/tests/client/lua/luaapi_expected.lua" },
        QUARVEL_SOURCE_DIR "/tests/client/lua/luaapi_notbuilt.lua" };
    const LuaApiCheck::Result result = check.run();

    EXPECT_EQ(result.missing, "");
    EXPECT_EQ(result.surplus, "");
    EXPECT_EQ(result.stale, "");
    EXPECT_EQ(result.unknown, "");
    // The framework's names with the interface, mouse, sound and particle services and g_atlas, then
    // g_game's features and versions, g_gameConfig, getOutfitColor and the two position functions,
    // g_game's session functions, ProtocolGame's two and g_game's plain requests; g_attachedEffects,
    // AttachableObject, Thing, Creature, Item and AttachedEffect.
    EXPECT_EQ(result.checked,
        280 + 54 + 227 + 9 + 46 + 20 + 1 + 92 + 6 + 4 + 11 + 12 + 1 + 2 + 29 + 2 + 105 + 5 + 11 + 55 + 49 + 31 + 34);
    std::cout << "checked " << result.checked << " names; " << result.notBuilt << " not built yet" << std::endl;
}

// The check itself: a name bound although the not-built set lists it, a listed name that is not
// bound, a function nobody listed, and a not-built entry that names nothing are all reported.
TEST_F(ClientLuaFunctions, CompletenessCheckReportsEveryKindOfMismatch)
{
    const std::string folder = testing::TempDir();
    const std::string list = folder + "/quarvel-luaapi-list.lua";
    const std::string notBuilt = folder + "/quarvel-luaapi-notbuilt.lua";
    std::ofstream(list) << "return { bases = { Probe = 'LuaObject' },\n"
                           " {'table', 'g_game', 'getFeature'}, {'table', 'g_game', 'setFeature'},\n"
                           " {'table', 'g_game', 'walk'}, {'class', 'Probe', 'run'} }\n";
    std::ofstream(notBuilt) << "return { 'g_game.setFeature', 'Probe', 'Probe.run', 'g_game.noSuchName' }\n";
    run("g_game.extraName = function() end");

    const LuaApiCheck::Result result = LuaApiCheck { { list }, notBuilt }.run();
    EXPECT_EQ(result.checked, 2);
    EXPECT_EQ(result.missing, "g_game.walk");
    EXPECT_NE(result.surplus.find("g_game.extraName"), std::string::npos);
    EXPECT_EQ(result.stale, "g_game.setFeature");
    EXPECT_EQ(result.unknown, "g_game.noSuchName");
}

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
    EXPECT_TRUE(m_log.contains("The game's fonts cannot be loaded: there is no font manager"));
}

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
    for (const Case& c : { Case { Position(), "nil" }, Case { Position(65535, 65535, 7), "65535 65535 7" },
             Case { Position(-5, 70000, 0), "-5 70000 0" } }) {
        push_luavalue(c.position);
        g_lua.setGlobal("P");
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
    for (const Read& c : { Read { "{ x = 100, y = 200 }", true, Position(100, 200, 0) },
             Read { "{ x = 100, y = 200, z = 263 }", true, Position(100, 200, 7) },
             Read { "{ x = '12', y = 3.0, z = 1 }", true, Position(12, 3, 1) },
             Read { "nil", false, Position(1, 2, 3) }, Read { "42", false, Position(1, 2, 3) } }) {
        run(std::string("V = ") + c.lua);
        g_lua.getGlobal("V");
        Position position(1, 2, 3);
        EXPECT_EQ(luavalue_cast(-1, position), c.ok) << c.lua;
        g_lua.pop();
        EXPECT_EQ(position, c.expected) << c.lua;
    }
}

} // namespace
