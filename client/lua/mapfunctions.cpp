// Lua registration of the map (g_map) and its tiles.
#include <client/core/luavaluecasts.h>
#include <client/core/position.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/objects/animatedtext.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <client/objects/statictext.h>

#include <framework/luaengine/luainterface.h>

#include "luaregistration.h"

namespace {

// findPath's two results, the steps and the answer, as two Lua values.
struct PathAndResult
{
    std::vector<Qrv::Direction> path;
    Qrv::PathFindResult result;
};

int push_luavalue(const PathAndResult& value)
{
    ::push_luavalue(value.path);
    ::push_luavalue(value.result);
    return 2;
}

} // namespace

// findItemsById's answer: a table keyed by position tables.
int push_luavalue(const Map::ItemsByPosition& items)
{
    g_lua.createTable(0, static_cast<int>(items.size()));
    for (const auto& [position, item] : items) {
        push_luavalue(position);
        push_luavalue(item);
        g_lua.rawSet(-3);
    }
    return 1;
}

namespace clientlua {

void registerMap()
{
    g_lua.registerSingletonTable("g_map");
    g_lua.bindSingletonMethod("g_map", "isLookPossible", &Map::isLookPossible, &g_map);
    g_lua.bindSingletonMethod("g_map", "addThing", &Map::addThing, &g_map);
    g_lua.bindSingletonMethod("g_map", "addStaticText", &Map::addStaticText, &g_map);
    g_lua.bindSingletonMethod("g_map", "addAnimatedText", &Map::addAnimatedText, &g_map);
    g_lua.bindSingletonMethod("g_map", "getThing", &Map::getThing, &g_map);
    g_lua.bindSingletonMethod("g_map", "removeThingByPos", &Map::removeThingByPos, &g_map);
    g_lua.bindSingletonMethod("g_map", "removeThing", &Map::removeThing, &g_map);
    g_lua.bindSingletonMethod("g_map", "removeThingColor", &Map::removeThingColor, &g_map);
    g_lua.bindSingletonMethod("g_map", "colorizeThing", &Map::colorizeThing, &g_map);
    g_lua.bindSingletonMethod("g_map", "clean", &Map::clean, &g_map);
    g_lua.bindSingletonMethod("g_map", "cleanTile", &Map::cleanTile, &g_map);
    g_lua.bindSingletonMethod("g_map", "cleanTexts", &Map::cleanTexts, &g_map);
    g_lua.bindSingletonFunction("g_map", "getTile", [](const Position& position) { return g_map.getTile(position); });
    g_lua.bindSingletonMethod("g_map", "getTiles", &Map::getTiles, &g_map);
    g_lua.bindSingletonMethod("g_map", "setCentralPosition", &Map::setCentralPosition, &g_map);
    g_lua.bindSingletonMethod("g_map", "getCentralPosition", &Map::getCentralPosition, &g_map);
    g_lua.bindSingletonMethod("g_map", "getCreatureById", &Map::getCreatureById, &g_map);
    g_lua.bindSingletonMethod("g_map", "removeCreatureById", &Map::removeCreatureById, &g_map);
    g_lua.bindSingletonMethod("g_map", "getSpectators", &Map::getSpectators, &g_map);
    g_lua.bindSingletonMethod("g_map", "getSpectatorsInRange", &Map::getSpectatorsInRange, &g_map);
    g_lua.bindSingletonMethod("g_map", "getSpectatorsInRangeEx", &Map::getSpectatorsInRangeEx, &g_map);
    g_lua.bindSingletonFunction(
        "g_map", "findPath", [](const Position& start, const Position& goal, const int maxComplexity, const int flags) {
            auto [path, result] = g_map.findPath(start, goal, maxComplexity, flags);
            return PathAndResult { std::move(path), result };
        });
    g_lua.bindSingletonFunction(
        "g_map", "createTile", [](const Position& position) { return g_map.createTile(position); });
    g_lua.bindSingletonMethod("g_map", "setWidth", &Map::setWidth, &g_map);
    g_lua.bindSingletonMethod("g_map", "setHeight", &Map::setHeight, &g_map);
    g_lua.bindSingletonMethod("g_map", "getSize", &Map::getSize, &g_map);
    g_lua.bindSingletonMethod("g_map", "findItemsById", &Map::findItemsById, &g_map);
    g_lua.bindSingletonMethod("g_map", "setFloatingEffect", &Map::setFloatingEffect, &g_map);
    g_lua.bindSingletonMethod("g_map", "isDrawingFloatingEffects", &Map::isDrawingFloatingEffects, &g_map);
    g_lua.bindSingletonMethod("g_map", "getMinimapColor", &Map::getMinimapColor, &g_map);
    g_lua.bindSingletonMethod("g_map", "isSightClear", &Map::isSightClear, &g_map);
    g_lua.bindSingletonMethod("g_map", "findEveryPath", &Map::findEveryPath, &g_map);
    g_lua.bindSingletonMethod("g_map", "getSpectatorsByPattern", &Map::getSpectatorsByPattern, &g_map);
    g_lua.bindSingletonFunction("g_map", "beginGhostMode", &Map::beginGhostMode);
    g_lua.bindSingletonFunction("g_map", "endGhostMode", &Map::endGhostMode);
}

void registerThingTile()
{
    g_lua.bindClassStaticFunction<Thing>(
        "getTile", [](const ThingPtr& thing) { return thing ? g_map.getTile(thing->getPosition()) : TilePtr(); });
}

void registerCreatureTile()
{
    // The creature's tile answers; without a tile nothing can be shot at.
    g_lua.bindClassStaticFunction<Creature>("canShoot", [](const CreaturePtr& creature, const int distance) {
        const TilePtr& tile = creature ? g_map.getTile(creature->getPosition()) : nullptr;
        return tile && tile->canShoot(distance);
    });
}

void registerTile()
{
    g_lua.registerClass<Tile, AttachableObject>();
    g_lua.bindClassMethod<Tile>("clean", &Tile::clean);
    g_lua.bindClassMethod<Tile>("addThing", &Tile::addThing);
    g_lua.bindClassMethod<Tile>("getThing", &Tile::getThing);
    g_lua.bindClassMethod<Tile>("getThings", &Tile::getThings);
    g_lua.bindClassMethod<Tile>("getItems", &Tile::getItems);
    g_lua.bindClassMethod<Tile>("getThingStackPos", &Tile::getThingStackPos);
    g_lua.bindClassMethod<Tile>("getThingCount", &Tile::getThingCount);
    g_lua.bindClassMethod<Tile>("getTopThing", &Tile::getTopThing);
    g_lua.bindClassMethod<Tile>("removeThing", &Tile::removeThing);
    g_lua.bindClassMethod<Tile>("getTopLookThing", &Tile::getTopLookThing);
    g_lua.bindClassMethod<Tile>("getTopUseThing", &Tile::getTopUseThing);
    g_lua.bindClassMethod<Tile>("getTopCreature", &Tile::getTopCreature);
    g_lua.bindClassMethod<Tile>("getTopMoveThing", &Tile::getTopMoveThing);
    g_lua.bindClassMethod<Tile>("getTopMultiUseThing", &Tile::getTopMultiUseThing);
    g_lua.bindClassMethod<Tile>("getPosition", &Tile::getPosition);
    g_lua.bindClassMethod<Tile>("getCreatures", &Tile::getCreatures);
    g_lua.bindClassMethod<Tile>("getGround", &Tile::getGround);
    g_lua.bindClassMethod<Tile>("isWalkable", &Tile::isWalkable);
    g_lua.bindClassMethod<Tile>("hasElevation", &Tile::hasElevation);
    g_lua.bindClassMethod<Tile>("hasFloorChange", &Tile::hasFloorChange);
    g_lua.bindClassMethod<Tile>("isCovered", &Tile::isCovered);
    g_lua.bindClassMethod<Tile>("isCompletelyCovered", &Tile::isCompletelyCovered);
    g_lua.bindClassMethod<Tile>("isFullGround", &Tile::isFullGround);
    g_lua.bindClassMethod<Tile>("isFullyOpaque", &Tile::isFullyOpaque);
    g_lua.bindClassMethod<Tile>("isLookPossible", &Tile::isLookPossible);
    g_lua.bindClassMethod<Tile>("isEmpty", &Tile::isEmpty);
    g_lua.bindClassMethod<Tile>("isClickable", &Tile::isClickable);
    g_lua.bindClassMethod<Tile>("isPathable", &Tile::isPathable);
    g_lua.bindClassMethod<Tile>("hasCreatures", &Tile::hasCreatures);
    g_lua.bindClassMethod<Tile>("select", &Tile::select);
    g_lua.bindClassMethod<Tile>("unselect", &Tile::unselect);
    g_lua.bindClassMethod<Tile>("isSelected", &Tile::isSelected);
    g_lua.bindClassMethod<Tile>("setText", &Tile::setText);
    g_lua.bindClassMethod<Tile>("getText", &Tile::getText);
    g_lua.bindClassMethod<Tile>("setTimer", &Tile::setTimer);
    g_lua.bindClassMethod<Tile>("getTimer", &Tile::getTimer);
    g_lua.bindClassMethod<Tile>("setFill", &Tile::setFill);
    g_lua.bindClassMethod<Tile>("canShoot", &Tile::canShoot);
}

} // namespace clientlua
