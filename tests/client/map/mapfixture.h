// Shared set-up of the map tests: the game-object fixture's thing types plus an elevated item, a
// wall and the invisible look, a clean map sized from the configuration, and makers of the things
// that stand on tiles.
#pragma once

#include <memory>

#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>

#include "../objects/objectsfixture.h"
#include "client/game/sessionstate.h"

namespace maptest {

constexpr uint16_t Elevated = 111; // elevation 30
constexpr uint16_t Blocking = 112; // not walkable
constexpr uint16_t FullGroundId = 113; // a ground that hides what lies below it
constexpr uint16_t SouthHookWall = 114;
constexpr uint16_t EastHookWall = 115;
constexpr uint16_t InvisibleLook = 13;

inline fixtures::DatSpec mapSpec()
{
    fixtures::DatSpec spec = objectstest::datSpec();
    auto& items = spec.categories[0];
    items[Elevated - 100] = objectstest::thing({ { 25, { 30 }, {} } });
    items[Blocking - 100] = objectstest::thing({ { 12, {}, {} } });
    items[FullGroundId - 100] = objectstest::thing({ { 0, { 100 }, {} }, { 30, {}, {} } });
    // Walls stand on the bottom of a stack.
    items[SouthHookWall - 100] = objectstest::thing({ { 2, {}, {} }, { 18, {}, {} } });
    items[EastHookWall - 100] = objectstest::thing({ { 2, {}, {} }, { 19, {}, {} } });
    auto& effects = spec.categories[2];
    while (effects.size() < InvisibleLook)
        effects.push_back(objectstest::thing({}));
    return spec;
}

// A thing in flight: the map keeps it in its floor's list, never on a tile.
class TestMissile : public Thing
{
public:
    bool isMissile() const override { return true; }
    const ThingTypePtr& getThingType() const override { return m_type; }

private:
    ThingTypePtr m_type;
};

class MapTest : public objectstest::ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        ASSERT_TRUE(thingstest::loadSpec(mapSpec()));
        g_map.clean();
        g_map.init();
        m_log.restart();
    }
    void TearDown() override
    {
        g_game.enableTileThingLuaCallback(false);
        g_map.setMinimapHook(nullptr);
        g_map.setTileSoundHook(nullptr);
        g_map.setCentralPosition(Position());
        g_map.clean();
        run("T = nil EVENTS = nil collectgarbage()");
        ObjectsTest::TearDown();
    }

    static ItemPtr item(const uint16_t id) { return Item::create(id); }
    template <class T = Monster> static std::shared_ptr<T> creature(const uint32_t id, const bool invisible = false)
    {
        auto made = std::make_shared<T>();
        made->setId(id);
        Outfit outfit;
        if (invisible) {
            outfit.setCategory(ThingCategoryEffect);
            outfit.setAuxId(InvisibleLook);
        } else {
            outfit.setCategory(ThingCategoryCreature);
            outfit.setId(objectstest::PlainOutfit);
        }
        made->setOutfit(outfit, false);
        return made;
    }

    SavedSessionState m_saved;
};

} // namespace maptest
