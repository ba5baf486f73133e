// What scripts pay for the game layer's most used calls, each with the syntax scripts use:
// g_map.getTile{x, y, z}, creature:getPosition() and tile:getThings() on a tile of ten things, each
// beside a hand-written lua_CFunction doing the same work, reached the same way (a field of g_map, a
// method of the class). The ratio counter is the bound form's time over the hand-written one's;
// heap_allocs is per call.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <bench/client/map/mapbenchtypes.h>
#include <bench/framework/luaengine/luacompare.h>
#include <bench/framework/ui/interfacefixture.h>
#include <client/game/client.h>
#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <framework/app/graphicalapplication.h>
#include <framework/luaengine/luainterface.h>

namespace {

// Puts one tile with a ground, items and a creature into the global map, then runs Lua loops over
// it that call either a bound function or its hand-written twin. compareGameLoops drives each
// benchmark: it has ensureGameApi prepare the map and the Lua side, wraps the two named loops with
// gameLoop and passes them to compareCalls. The map scene is built once and shared, so the
// benchmarks can run in any order or alone.
const Position Spot(1000, 1000, 7);

// Reads the object a method was called on from argument 1. The cast is not checked, so T must be a
// class that the object really has. The pointer is borrowed from Lua's reference and is only for
// use during the call.
template <typename T> T* handSelf(lua_State* L)
{
    const LuaObjectPtr* holder = LuaInterface::toObjectRef(L, 1);
    return holder ? static_cast<T*>(holder->get()) : nullptr;
}

int handIntegerField(lua_State* L, const int table, const char* name)
{
    lua_getfield(L, table, name);
    // A missing field or one that is no number reads as 0. The pop below restores the stack, so
    // the three reads in handGetTile can run in any order.
    const int value = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    return value;
}

int handGetTile(lua_State* L)
{
    if (!lua_istable(L, 1)) {
        lua_pushnil(L);
        return 1;
    }
    const Position position(
        handIntegerField(L, 1, "x"), handIntegerField(L, 1, "y"), static_cast<uint8_t>(handIntegerField(L, 1, "z")));
    if (const TilePtr& tile = g_map.getTile(position))
        g_lua.pushObject(tile);
    else
        lua_pushnil(L);
    return 1;
}

int handGetPosition(lua_State* L)
{
    const Thing* self = handSelf<Thing>(L);
    if (!self) {
        lua_pushnil(L);
        return 1;
    }
    const Position& position = self->getPosition();
    lua_createtable(L, 0, 3);
    lua_pushinteger(L, position.x);
    lua_setfield(L, -2, "x");
    lua_pushinteger(L, position.y);
    lua_setfield(L, -2, "y");
    lua_pushinteger(L, position.z);
    lua_setfield(L, -2, "z");
    return 1;
}

int handGetThings(lua_State* L)
{
    const Tile* self = handSelf<Tile>(L);
    // Without an object the answer is an empty table rather than the nil of handGetPosition, so a
    // script can still loop over the result.
    if (!self) {
        lua_newtable(L);
        return 1;
    }
    const auto& things = self->getThings();
    lua_createtable(L, static_cast<int>(things.size()), 0);
    int index = 1;
    for (const ThingPtr& thing : things) {
        g_lua.pushObject(thing);
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

CreaturePtr g_creature;

void ensureGameApi()
{
    ensureInterfaceCore();
    // The field doubles as the mark that the Lua side is set up. It is tested apart from
    // g_creature because the two can differ: with the field gone but the creature still there, the
    // functions and loops are registered again and the scene is kept.
    g_lua.getGlobalField("g_map", "handGetTile");
    const bool ready = g_lua.isFunction() && g_creature;
    g_lua.pop();
    if (ready)
        return;
    g_lua.getGlobalField("g_map", "getTile");
    const bool bound = g_lua.isFunction();
    g_lua.pop();
    if (!bound) {
        g_app.registerLuaFunctions();
        g_client.registerLuaFunctions();
    }
    if (!g_creature) {
        struct Release
        {
            ~Release()
            {
                g_creature.reset();
                g_map.clean();
            }
        };
        // Being a local static, this is built after g_creature and so destroyed before it at exit.
        // Its destructor can therefore still drop the creature and clean the map.
        static Release release;
        mapbench::loadTypes();
        g_map.clean();
        g_map.init();
        // Left, top, right and bottom around the centre: 8 + 1 + 9 columns by 6 + 1 + 7 rows,
        // which is 18 x 14.
        g_map.setAwareRange({ 8, 6, 9, 7 });
        g_map.setCentralPosition(Spot);
        const TilePtr& tile = g_map.getOrCreateTile(Spot);
        tile->addThing(Item::create(mapbench::GroundId), -1);
        // Eight items, four of each type in turn. With the ground before them and the creature
        // after them the tile holds 1 + 8 + 1 = 10 things.
        for (int i = 0; i < 8; ++i)
            tile->addThing(Item::create(i % 2 ? mapbench::CommonId : mapbench::OtherCommonId), -1);
        g_creature = std::make_shared<Creature>();
        g_map.addThing(g_creature, Spot, -1);
    }
    lua_State* L = g_lua.getState();
    lua_getglobal(L, "g_map");
    lua_pushcfunction(L, &handGetTile);
    lua_setfield(L, -2, "handGetTile");
    lua_pop(L, 1);
    // handGetPosition goes into Thing although the loop calls it on a creature, so the call finds
    // it through the parent class.
    for (const auto& [owner, name, function] :
        { std::tuple { "Thing", "handGetPosition", &handGetPosition }, { "Tile", "handGetThings", &handGetThings } }) {
        lua_getglobal(L, owner);
        lua_pushcfunction(L, function);
        lua_setfield(L, -2, name);
        lua_pop(L, 1);
    }
    g_lua.pushObject(g_creature);
    g_lua.setGlobal("benchCreature");
    g_lua.pushObject(g_map.getTile(Spot));
    g_lua.setGlobal("benchTile");
    // The loops run inside Lua, so one call from C++ covers n calls of the measured function. The
    // object is held in a local to keep a global lookup out of each pass, while both getTile loops
    // pay alike for finding g_map and building the position table.
    g_lua.runBuffer(R"(
        gameLoops = {
            getTile = function(n) for i = 1, n do g_map.getTile({ x = 1000, y = 1000, z = 7 }) end end,
            handGetTile = function(n) for i = 1, n do g_map.handGetTile({ x = 1000, y = 1000, z = 7 }) end end,
            getPosition = function(n) local c = benchCreature for i = 1, n do c:getPosition() end end,
            handGetPosition = function(n) local c = benchCreature for i = 1, n do c:handGetPosition() end end,
            getThings = function(n) local t = benchTile for i = 1, n do t:getThings() end end,
            handGetThings = function(n) local t = benchTile for i = 1, n do t:handGetThings() end end,
        }
    )",
        "=gamebench");
}

// The name is captured by copy, so the returned function does not depend on the caller's string.
// Each run looks the loop up once, passes n and takes no results, leaving the stack as it was.
std::function<void(int)> gameLoop(const std::string& name)
{
    return [name](const int n) {
        g_lua.getGlobalField("gameLoops", name);
        g_lua.pushInteger(n);
        g_lua.call(1, 0);
    };
}

void compareGameLoops(benchmark::State& state, const std::string& bound, const std::string& hand)
{
    // Must come first: the loops looked up by name and the tile read for the counter exist only
    // after it.
    ensureGameApi();
    bench::compareCalls(state, gameLoop(bound), gameLoop(hand));
    state.counters["things"] = static_cast<double>(g_map.getTile(Spot)->getThingCount());
}

// The names here and in the two benchmarks below must match keys of the gameLoops table.
void BM_LuaMapGetTile(benchmark::State& state)
{
    compareGameLoops(state, "getTile", "handGetTile");
}
void BM_LuaCreatureGetPosition(benchmark::State& state)
{
    compareGameLoops(state, "getPosition", "handGetPosition");
}
void BM_LuaTileGetThings(benchmark::State& state)
{
    compareGameLoops(state, "getThings", "handGetThings");
}

} // namespace

// Rounds of 2000 calls of each side, as many as the run's time asks for.
BENCHMARK(BM_LuaMapGetTile);
BENCHMARK(BM_LuaCreatureGetPosition);
BENCHMARK(BM_LuaTileGetThings);
