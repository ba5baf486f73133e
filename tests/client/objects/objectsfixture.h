// Shared set-up of the game-object tests: a Lua state with the game layer's API over the main
// dispatcher, a settable frame clock, and a thing-type file of the fixture maker with the kinds of
// items and effects the tests use, loaded by client id.
#pragma once

#include <gtest/gtest.h>

#include <framework/core/clock.h>
#include <framework/events/eventdispatcher.h>

#include <client/game/client.h>
#include <client/objects/attachedeffectmanager.h>

#include "../../framework/lua/luaapifixture.h"
#include "../things/thingsfixture.h"

namespace objectstest {

// Client ids of the fixture's item types.
enum ItemId : uint16_t
{
    Ground = 100,
    Border = 101,
    Splash = 102,
    Coins = 103, // stackable, 4 × 2 patterns
    Fluid = 104, // fluid container, 4 × 2 patterns
    Wall = 105, // 2 × 2 × 1 patterns by position
    Sword = 106,
    Torch = 107, // 4 phases
    Vial = 108, // fluid container without patterns to spare: 1 × 1
    Bottom = 109,
    Top = 110,
    Hanging = 120, // hangable, 3 x patterns: plain, on a south hook, on an east hook
    HangingPair = 121, // hangable, 2 x patterns
    Rug = 122, // 3 × 5 × 2 patterns by position: counts that are no power of two
    Gold = 3035, // a coin of fixed worth
    LastItem = 3040,
};

// Client ids of the fixture's effect and outfit types.
constexpr uint16_t FourPhaseEffect = 1;
constexpr uint16_t PlainOutfit = 1;
// An outfit with mounted frames: two z patterns.
constexpr uint16_t MountableOutfit = 2;
// An outfit with a standing frame and two walking frames.
constexpr uint16_t WalkingOutfit = 3;

inline fixtures::FrameGroupSpec group(uint8_t patternX, uint8_t patternY, uint8_t phases = 1)
{
    fixtures::FrameGroupSpec spec;
    spec.patternX = patternX;
    spec.patternY = patternY;
    spec.phases = phases;
    spec.sprites.assign(static_cast<size_t>(patternX) * patternY * phases, 1);
    return spec;
}

inline fixtures::ThingSpec thing(std::vector<fixtures::AttrSpec> attrs, fixtures::FrameGroupSpec frames = group(1, 1))
{
    fixtures::ThingSpec spec = thingstest::itemWith(std::move(attrs));
    spec.groups = { std::move(frames) };
    return spec;
}

inline fixtures::DatSpec datSpec()
{
    fixtures::DatSpec spec;
    spec.format = fixtures::DatFormat::forVersion(1098);
    // Without animators in the file, items and effects run on the clock alone.
    spec.format.enhancedAnimations = false;
    auto& items = spec.categories[0];
    items = {
        thing({ { 0, { 100 }, {} } }), // ground
        thing({ { 1, {}, {} } }), // border
        thing({ { 11, {}, {} } }), // splash
        thing({ { 5, {}, {} } }, group(4, 2)), // stackable
        thing({ { 10, {}, {} } }, group(4, 2)), // fluid container
        thing({}, group(2, 2)), // by position
        thing({}), // sword
        thing({}, group(1, 1, 4)), // animated
        thing({ { 10, {}, {} } }), // fluid container, one pattern
        thing({ { 2, {}, {} } }), // on bottom
        thing({ { 3, {}, {} } }), // on top
    };
    while (items.size() < LastItem - 100 + 1)
        items.push_back(thing({}));
    items[Hanging - 100] = thing({ { 17, {}, {} } }, group(3, 1));
    items[HangingPair - 100] = thing({ { 17, {}, {} } }, group(2, 1));
    fixtures::FrameGroupSpec rug = group(3, 5);
    rug.patternZ = 2;
    rug.sprites.assign(3 * 5 * 2, 1);
    items[Rug - 100] = thing({}, rug);
    fixtures::FrameGroupSpec mounted = group(1, 1);
    mounted.patternZ = 2;
    mounted.sprites.assign(2, 1);
    spec.categories[1] = { thing({}), thing({}, mounted), thing({}, group(1, 1, 3)) };
    spec.categories[2] = { thing({}, group(1, 1, 4)) };
    spec.categories[3] = { thing({}) };
    return spec;
}

class ObjectsTest : public LuaApiTest
{
protected:
    void SetUp() override
    {
        LuaApiTest::SetUp();
        g_client.registerLuaFunctions();
        setMillis(0);
        g_things.init();
        ASSERT_TRUE(thingstest::loadSpec(datSpec()));
        m_log.restart();
    }
    void TearDown() override
    {
        g_attachedEffects.clear();
        g_things.terminate();
        LuaApiTest::TearDown();
    }

    static void setMillis(const int64_t millis) { g_clock.set(millis * 1000); }
    // What a test's script appended to its EVENTS list since the last call, in order.
    static std::string events()
    {
        run("R = table.concat(EVENTS, ',') EVENTS = {}");
        g_lua.getGlobal("R");
        return g_lua.popString();
    }
    // Moves the frame clock and runs what the main dispatcher has due by then.
    static void pollAt(const int64_t millis)
    {
        setMillis(millis);
        g_dispatcher.poll();
    }

    thingstest::LogWatch m_log;
};

} // namespace objectstest
