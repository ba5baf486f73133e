// The cost of handing the character sheet's offence page to Lua: a full page (60 keys, every list with
// entries) pushed through its conversion, as the offence event does, beside the same table built with
// a hand-written sequence of lua_setfield calls (the limit), in rounds of 1,000 pushes of each, as
// many rounds as the run's time asks for; the times are given per 10,000 pushes. The ratio counter
// is the conversion's time over the hand-written one's.
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <bench/alternatingpair.h>
#include <bench/luastate.h>
#include <client/game/characterrecords.h>
#include <framework/luaengine/luainterface.h>

namespace {

// Pushes per side in one round. Both sides loop this many times, so their totals divide by the
// same number.
constexpr int Pushes = 1000;

// Gives every list at least one entry so that the nested tables are part of the cost. By hand the
// page comes to 31 tables: the page itself, 9 lists and 21 element tables (7 accuracies, 2
// targets, 7 elementals and 5 bonuses). Changing the entries changes what both sides are measured
// on.
CharacterOffenceStats makePage()
{
    CharacterOffenceStats stats;
    stats.critChanceTotal = 12.5;
    stats.critDamageTotal = 30.25;
    stats.cleavePercent = 4.5;
    stats.weaponElementDamage = 7.75;
    stats.weaponAttack = 48;
    stats.perfectShotDamage = { 1, 2, 3, 4, 5, 6, 7 };
    stats.weaponAccuracy = { { 1, 0.9 }, { 2, 0.85 }, { 3, 0.8 }, { 4, 0.75 }, { 5, 0.7 }, { 6, 0.65 }, { 7, 0.6 } };
    stats.damageSpecificTargets = { { "Dragon", 5.5 }, { "Demon", 2.25 } };
    stats.damageElements = { { 1, 1.5 }, { 2, 2.5 }, { 3, 3.5 } };
    stats.critDamageElements = { { 4, 0.5 }, { 5, 1.5 } };
    stats.extraDamageSkills = { { 1, 0.5, 1 }, { 2, 0.25, 2 } };
    stats.extraDamageSpells = { { 3, 1.5, 3 } };
    stats.extraHealingSpells = { { 4, 2.5, 4 }, { 5, 3.5, 5 } };
    stats.elementalPierce = { { 6, 0.125 }, { 7, 0.375 } };
    return stats;
}

// Expects the table being filled on top of the stack. The pushed value moves that table to -2, and
// lua_setfield pops the value again, so the stack ends as it began and calls can follow one
// another.
void number(lua_State* L, const char* key, const double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void integer(lua_State* L, const char* key, const lua_Integer value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

// Builds the list above the page table and stores it last. Until that final lua_setfield the list
// is the table at -2, and afterwards the page is on top again.
void integers(lua_State* L, const char* key, const std::vector<uint16_t>& list)
{
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        lua_pushinteger(L, list[i]);
        // Lua arrays start at 1, so list[0] goes to index 1 and the seventh entry to index 7.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, key);
}

// An array of element tables, each made by the given filler.
template <typename T, typename Fill>
void array(lua_State* L, const char* key, const std::vector<T>& list, const int keys, const Fill& fill)
{
    // The array part is sized up front, so storing the elements does not make it grow. An empty
    // list still gives the page an empty table under its key.
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        // keys is the number of fields the filler sets, 2 or 3 below. Too low a number would make
        // the element table grow while it is filled and add time to the limit.
        lua_createtable(L, 0, keys);
        // The filler finds the element table on top and must leave it there, since the next line
        // pops the top value into the array at -2.
        fill(list[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, key);
}

void accuracies(lua_State* L, const char* key, const std::vector<WeaponAccuracyEntry>& list)
{
    // Inside the filler the same helpers write to the element table, as that is now the top of the
    // stack.
    array(L, key, list, 2, [L](const WeaponAccuracyEntry& entry) {
        integer(L, "range", entry.range);
        number(L, "chance", entry.chance);
    });
}

void targets(lua_State* L, const char* key, const std::vector<SpecificTargetDamage>& list)
{
    array(L, key, list, 2, [L](const SpecificTargetDamage& entry) {
        // Passing the length spares Lua a search for the terminating zero.
        lua_pushlstring(L, entry.name.data(), entry.name.size());
        lua_setfield(L, -2, "name");
        number(L, "value", entry.value);
    });
}

void elementals(lua_State* L, const char* key, const std::vector<ElementalValue>& list)
{
    array(L, key, list, 2, [L](const ElementalValue& entry) {
        integer(L, "element", entry.element);
        number(L, "value", entry.value);
    });
}

void bonuses(lua_State* L, const char* key, const std::vector<SkillBonusValues>& list)
{
    array(L, key, list, 3, [L](const SkillBonusValues& entry) {
        integer(L, "skillId", entry.skillId);
        number(L, "valueA", entry.valueA);
        number(L, "valueB", entry.valueB);
    });
}

// Leaves exactly one new value on the stack, the finished page, which the timing loop pops. It is
// kept out of line so that the compiler cannot merge it into that loop.
[[gnu::noinline]] void handPage(lua_State* L, const CharacterOffenceStats& stats)
{
    // Room for all 60 keys set below, one per line, so the table never rehashes while it fills.
    // Keep the number in step when a key is added or removed.
    lua_createtable(L, 0, 60);
    number(L, "critChanceTotal", stats.critChanceTotal);
    number(L, "critChanceFlat", stats.critChanceFlat);
    number(L, "critChanceEquipament", stats.critChanceEquipament);
    number(L, "critChanceImbuement", stats.critChanceImbuement);
    number(L, "critChanceWheel", stats.critChanceWheel);
    number(L, "critChanceConcoction", stats.critChanceConcoction);
    number(L, "critDamageTotal", stats.critDamageTotal);
    number(L, "critDamageFlat", stats.critDamageFlat);
    number(L, "critDamageEquipament", stats.critDamageEquipament);
    number(L, "critDamageImbuement", stats.critDamageImbuement);
    number(L, "critDamageWheel", stats.critDamageWheel);
    number(L, "critDamageConcoction", stats.critDamageConcoction);
    number(L, "lifeLeechTotal", stats.lifeLeechTotal);
    number(L, "lifeLeechEquipament", stats.lifeLeechEquipament);
    number(L, "lifeLeechImbuement", stats.lifeLeechImbuement);
    number(L, "lifeLeechWheel", stats.lifeLeechWheel);
    number(L, "lifeLeechEventBonus", stats.lifeLeechEventBonus);
    number(L, "manaLeechTotal", stats.manaLeechTotal);
    number(L, "manaLeechEquipament", stats.manaLeechEquipament);
    number(L, "manaLeechImbuement", stats.manaLeechImbuement);
    number(L, "manaLeechWheel", stats.manaLeechWheel);
    number(L, "manaLeechEventBonus", stats.manaLeechEventBonus);
    number(L, "onslaught", stats.onslaught);
    number(L, "onslaughtBase", stats.onslaughtBase);
    number(L, "onslaughtBonus", stats.onslaughtBonus);
    number(L, "onslaughtEventBonus", stats.onslaughtEventBonus);
    number(L, "cleavePercent", stats.cleavePercent);
    // List helpers also return with the page on top, so they can stand between the scalar fields
    // in any order.
    integers(L, "perfectShotDamage", stats.perfectShotDamage);
    integer(L, "flatDamage", stats.flatDamage);
    integer(L, "flatDamageBase", stats.flatDamageBase);
    integer(L, "flatDamageWheel", stats.flatDamageWheel);
    integer(L, "weaponAttack", stats.weaponAttack);
    integer(L, "weaponFlatModifier", stats.weaponFlatModifier);
    integer(L, "weaponDamage", stats.weaponDamage);
    integer(L, "weaponSkillType", stats.weaponSkillType);
    integer(L, "weaponSkillLevel", stats.weaponSkillLevel);
    integer(L, "weaponSkillModifier", stats.weaponSkillModifier);
    integer(L, "weaponElement", stats.weaponElement);
    number(L, "weaponElementDamage", stats.weaponElementDamage);
    integer(L, "weaponElementType", stats.weaponElementType);
    accuracies(L, "weaponAccuracy", stats.weaponAccuracy);
    number(L, "damagePowerfulFoes", stats.damagePowerfulFoes);
    targets(L, "damageSpecificTargets", stats.damageSpecificTargets);
    elementals(L, "damageElements", stats.damageElements);
    number(L, "offensiveRuneDamage", stats.offensiveRuneDamage);
    number(L, "autoAttackDamage", stats.autoAttackDamage);
    elementals(L, "critDamageElements", stats.critDamageElements);
    number(L, "critDamageOffensiveRunes", stats.critDamageOffensiveRunes);
    number(L, "critDamageAutoAttack", stats.critDamageAutoAttack);
    integer(L, "lifeGainHit", stats.lifeGainHit);
    integer(L, "manaGainHit", stats.manaGainHit);
    integer(L, "lifeGainKill", stats.lifeGainKill);
    integer(L, "manaGainKill", stats.manaGainKill);
    bonuses(L, "extraDamageSkills", stats.extraDamageSkills);
    bonuses(L, "extraDamageSpells", stats.extraDamageSpells);
    bonuses(L, "extraHealingSpells", stats.extraHealingSpells);
    number(L, "damageHighHp", stats.damageHighHp);
    number(L, "damageLowHp", stats.damageLowHp);
    number(L, "armorPenetration", stats.armorPenetration);
    elementals(L, "elementalPierce", stats.elementalPierce);
}

// Each benchmark iteration is one round: 1,000 pushes by the conversion and 1,000 by hand, with
// the side that goes first changing every time.
void BM_PushOffenceStats(benchmark::State& state)
{
    // Made before the state pointer is read below and, being declared first, destroyed after
    // everything that uses it.
    const bench::ScopedLuaState lua;
    const CharacterOffenceStats page = makePage();
    // The loop pops from this state, so both forms have to push onto it.
    lua_State* L = g_lua.getState();

    // The garbage of each form is collected outside its measured time.
    const auto timed = [L](const auto& push) {
        // Returned as a double, which makes AlternatingPair take it as the side's own time.
        // Without that the pair would time the whole call, the collection included.
        const double elapsed = bench::secondsOf([&] {
            for (int i = 0; i < Pushes; ++i) {
                push();
                // Drops the page just pushed. Without it the stack would grow by one value a push,
                // 1,000 in a single loop.
                lua_pop(L, 1);
            }
        });
        // A full collection after each side means the next one does not start with the other's
        // dead tables on the heap.
        lua_gc(L, LUA_GCCOLLECT, 0);
        return elapsed;
    };
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] { return timed([&] { push_luavalue(page); }); }, [&] { return timed([&] { handPage(L, page); }); });
    }
    // Pushes of one side only, which is what each side's total has to be divided by.
    const double pushes = static_cast<double>(pair.rounds()) * Pushes;
    // The scale turns seconds per push into milliseconds per 10,000 pushes: 0.01 s over 2 rounds
    // is 0.01 * 1e7 / 2000 = 50.
    pair.report(state, "ms_per_10000", "limit_ms", 1e3 * 10000, pushes);
    state.SetItemsProcessed(static_cast<int64_t>(pushes));
}
// The unit applies to the time of a whole iteration, which covers both sides and their
// collections. The cost of each form is in the counters.
BENCHMARK(BM_PushOffenceStats)->Unit(benchmark::kMillisecond);

} // namespace
