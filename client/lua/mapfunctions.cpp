// Lua registration of the map (g_map) and its tiles.
#include <client/core/luavaluecasts.h>
#include <client/core/position.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/objects/animatedtext.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <client/objects/statictext.h>

#include <framework/luaengine/luabinder.h>

#include "luaregistration.h"

namespace {

// findPath's two results, the steps and the answer, as two Lua values.
struct PathAndResult
{
    // Pushed before the answer, so it is the first value a script receives from findPath.
    std::vector<Qrv::Direction> path;
    // Pushed second; a script that takes a single value from findPath gets the steps and drops
    // this one.
    Qrv::PathFindResult result;
};

// The binder's templates find this overload through its argument, because the struct lives in the
// same unnamed namespace. Inside the body an unqualified call would stop at this function's own
// name, so the leading :: is needed to reach the global overloads for the steps and the answer.
int push_luavalue(const PathAndResult& value)
{
    ::push_luavalue(value.path);
    ::push_luavalue(value.result);
    // The number of Lua values left on the stack. A further field pushed above has to raise it
    // too.
    return 2;
}

} // namespace

// findItemsById's answer: a table keyed by position tables.
int push_luavalue(const Map::ItemsByPosition& items)
{
    // No array slots, and room for one keyed entry per item: 3 items ask for createTable(0, 3).
    // With no items the script still gets an empty table rather than nil and can loop over it
    // unchecked.
    g_lua.createTable(0, static_cast<int>(items.size()));
    for (const auto& [position, item] : items) {
        // Lua compares table keys by identity, so scripts have to walk the answer with pairs.
        // Indexing it with another table that holds the same coordinates finds nothing.
        push_luavalue(position);
        push_luavalue(item);
        // After the two pushes the item is at -1, its position at -2 and the result table at -3.
        // The call pops the first two and leaves the table on top for the next round, which works
        // because each push adds exactly one value.
        g_lua.rawSet(-3);
    }
    return 1;
}

namespace clientlua {

// Methods are bound together with the address of g_map, so a script calls them on the table
// without passing an object. Where the argument list or the result needs shaping, a lambda that
// names g_map itself is bound instead.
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
    // The lambda fixes the script's call to a single position. Its deduced return type is a plain
    // value, so the binder is handed a pointer of its own even if the map returns a reference.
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
            // The steps are moved out of the local result, not copied. Naming PathAndResult is
            // what selects the two-value push above, so a script can write: local path, result =
            // g_map.findPath(start, goal, maxComplexity, flags).
            return PathAndResult { std::move(path), result };
        });
    g_lua.bindSingletonFunction(
        "g_map", "createTile", [](const Position& position) { return g_map.createTile(position); });
    g_lua.bindSingletonMethod("g_map", "setWidth", &Map::setWidth, &g_map);
    g_lua.bindSingletonMethod("g_map", "setHeight", &Map::setHeight, &g_map);
    g_lua.bindSingletonMethod("g_map", "getSize", &Map::getSize, &g_map);
    // The answer reaches Lua through the ItemsByPosition push above.
    g_lua.bindSingletonMethod("g_map", "findItemsById", &Map::findItemsById, &g_map);
    g_lua.bindSingletonMethod("g_map", "setFloatingEffect", &Map::setFloatingEffect, &g_map);
    g_lua.bindSingletonMethod("g_map", "isDrawingFloatingEffects", &Map::isDrawingFloatingEffects, &g_map);
    g_lua.bindSingletonMethod("g_map", "getMinimapColor", &Map::getMinimapColor, &g_map);
    g_lua.bindSingletonMethod("g_map", "isSightClear", &Map::isSightClear, &g_map);
    g_lua.bindSingletonMethod("g_map", "findEveryPath", &Map::findEveryPath, &g_map);
    g_lua.bindSingletonMethod("g_map", "getSpectatorsByPattern", &Map::getSpectatorsByPattern, &g_map);
    // Bound without an instance, unlike the methods around them: beginGhostMode and endGhostMode
    // are static members of Map.
    g_lua.bindSingletonFunction("g_map", "beginGhostMode", &Map::beginGhostMode);
    g_lua.bindSingletonFunction("g_map", "endGhostMode", &Map::endGhostMode);
}

// Adds getTile to the Thing class, so registerThing has to run first. Classes derived from Thing,
// such as Item and Creature, find it through their base chain.
void registerThingTile()
{
    // Bound as a static function, so thing:getTile() passes the thing as the first argument. A
    // null thing is answered with an empty tile pointer before its position is read.
    g_lua.bindClassStaticFunction<Thing>(
        "getTile", [](const ThingPtr& thing) { return thing ? g_map.getTile(thing->getPosition()) : TilePtr(); });
}

// Adds to the class made by registerCreature and so runs after it.
void registerCreatureTile()
{
    // The creature's tile answers; without a tile nothing can be shot at.
    g_lua.bindClassStaticFunction<Creature>("canShoot", [](const CreaturePtr& creature, const int distance) {
        // The nullptr branch makes the whole expression a temporary TilePtr; binding it to a const
        // reference keeps it alive until the lambda returns.
        const TilePtr& tile = creature ? g_map.getTile(creature->getPosition()) : nullptr;
        return tile && tile->canShoot(distance);
    });
}

// Needs AttachableObject registered first. That base gives a tile the effect, particle and widget
// methods, while Thing's methods are not available on it.
void registerTile()
{
    g_lua.registerClass<Tile, AttachableObject>();
    g_lua.bindClassMethod<Tile, &Tile::clean>("clean");
    g_lua.bindClassMethod<Tile, &Tile::addThing>("addThing");
    g_lua.bindClassMethod<Tile, &Tile::getThing>("getThing");
    g_lua.bindClassMethod<Tile, &Tile::getThings>("getThings");
    g_lua.bindClassMethod<Tile, &Tile::getItems>("getItems");
    g_lua.bindClassMethod<Tile, &Tile::getThingStackPos>("getThingStackPos");
    g_lua.bindClassMethod<Tile, &Tile::getThingCount>("getThingCount");
    g_lua.bindClassMethod<Tile, &Tile::getTopThing>("getTopThing");
    g_lua.bindClassMethod<Tile, &Tile::removeThing>("removeThing");
    g_lua.bindClassMethod<Tile, &Tile::getTopLookThing>("getTopLookThing");
    g_lua.bindClassMethod<Tile, &Tile::getTopUseThing>("getTopUseThing");
    g_lua.bindClassMethod<Tile, &Tile::getTopCreature>("getTopCreature");
    g_lua.bindClassMethod<Tile, &Tile::getTopMoveThing>("getTopMoveThing");
    g_lua.bindClassMethod<Tile, &Tile::getTopMultiUseThing>("getTopMultiUseThing");
    g_lua.bindClassMethod<Tile, &Tile::getPosition>("getPosition");
    g_lua.bindClassMethod<Tile, &Tile::getCreatures>("getCreatures");
    g_lua.bindClassMethod<Tile, &Tile::getGround>("getGround");
    g_lua.bindClassMethod<Tile, &Tile::isWalkable>("isWalkable");
    g_lua.bindClassMethod<Tile, &Tile::hasElevation>("hasElevation");
    g_lua.bindClassMethod<Tile, &Tile::hasFloorChange>("hasFloorChange");
    g_lua.bindClassMethod<Tile, &Tile::isCovered>("isCovered");
    g_lua.bindClassMethod<Tile, &Tile::isCompletelyCovered>("isCompletelyCovered");
    g_lua.bindClassMethod<Tile, &Tile::isFullGround>("isFullGround");
    g_lua.bindClassMethod<Tile, &Tile::isFullyOpaque>("isFullyOpaque");
    g_lua.bindClassMethod<Tile, &Tile::isLookPossible>("isLookPossible");
    g_lua.bindClassMethod<Tile, &Tile::isEmpty>("isEmpty");
    g_lua.bindClassMethod<Tile, &Tile::isClickable>("isClickable");
    g_lua.bindClassMethod<Tile, &Tile::isPathable>("isPathable");
    g_lua.bindClassMethod<Tile, &Tile::hasCreatures>("hasCreatures");
    g_lua.bindClassMethod<Tile, &Tile::select>("select");
    g_lua.bindClassMethod<Tile, &Tile::unselect>("unselect");
    g_lua.bindClassMethod<Tile, &Tile::isSelected>("isSelected");
    g_lua.bindClassMethod<Tile, &Tile::setText>("setText");
    g_lua.bindClassMethod<Tile, &Tile::getText>("getText");
    g_lua.bindClassMethod<Tile, &Tile::setTimer>("setTimer");
    g_lua.bindClassMethod<Tile, &Tile::getTimer>("getTimer");
    g_lua.bindClassMethod<Tile, &Tile::setFill>("setFill");
    g_lua.bindClassMethod<Tile, &Tile::canShoot>("canShoot");
}

} // namespace clientlua
