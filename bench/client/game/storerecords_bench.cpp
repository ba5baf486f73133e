// The cost of handing a large store page to Lua: an offers page of 500 offers with four sub-offers each,
// pushed through its conversion as the offers event does, beside the same tables built by hand with
// lua_createtable and lua_setfield (the limit). Client version 1309, where offers and sub-offers carry
// the most keys; every offer shows an outfit and every sub-offer is disabled and on sale. The ratio
// counter is the conversion's time over the hand-written one's.

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <bench/alternatingpair.h>
#include <bench/luastate.h>
#include <client/core/gamefeatures.h>
#include <client/game/storerecords.h>
#include <framework/luaengine/luainterface.h>

namespace {

// Builds one store page in memory and turns it into a Lua table in two ways, taken in turn:
// push_luavalue and the chain from handPage through handOffer to handSubOffer. The small helpers
// below write one key each into the table on top of the Lua stack and leave that table there,
// which is what lets the nested builders call them in sequence. The client version in
// g_gameFeatures decides which keys handPage writes, so it is set before the first round and put
// back after the last.
constexpr int Offers = 500;
constexpr int SubOffers = 4;

// The values are picked to open the optional branches of the builders: type 2 brings the outfit
// keys, state 2 brings validUntil and basePrice, and disabled brings the two reason keys. Changing
// one of them changes how many keys are measured.
StoreOffersPage makePage()
{
    StoreOffersPage page;
    page.categoryName = "Outfits";
    page.redirectId = 7;
    page.menuFilter = { "all", "new" };
    page.disableReasons = { "too many", "level" };
    for (int i = 0; i < Offers; ++i) {
        StoreOffer& offer = page.offers.emplace_back();
        offer.name = "offer " + std::to_string(i);
        offer.id = 1000 + i;
        offer.description = "an outfit for the store";
        offer.price = 250;
        offer.state = 2;
        offer.basePrice = 300;
        offer.type = 2;
        offer.outfitId = 128;
        offer.outfitHead = 1;
        offer.outfitBody = 2;
        offer.outfitLegs = 3;
        offer.outfitFeet = 4;
        for (int j = 0; j < SubOffers; ++j) {
            StoreSubOffer& sub = offer.subOffers.emplace_back();
            // Numbers the sub-offers without gaps or repeats across offers: offer 2, sub-offer 3
            // gets 10000 + 2 * 4 + 3 = 10011, and the last of the page gets 11999.
            sub.id = 10000 + i * SubOffers + j;
            sub.count = static_cast<uint16_t>(j + 1);
            sub.price = 250 * (j + 1);
            sub.coinType = 1;
            sub.disabled = true;
            sub.disabledReason = 1;
            sub.reasonIdDisable = 1;
            sub.state = 2;
            sub.validUntil = 1700000000;
            sub.basePrice = 300 * (j + 1);
            sub.name = "variant";
            sub.description = "one of the variants";
            sub.icons = { "icon.png" };
            sub.parent = offer.name;
        }
    }
    return page;
}

// The hand-written form: the same keys under the same conditions, straight on the Lua API.
void number(lua_State* L, const char* key, const uint32_t value)
{
    lua_pushinteger(L, static_cast<lua_Integer>(value));
    // With the value just pushed at -1, the table is at -2. lua_setfield pops the value, so the
    // table is on top again for the next key.
    lua_setfield(L, -2, key);
}

void text(lua_State* L, const char* key, const std::string& value)
{
    // The length is passed along, so the string is not scanned for its end and zero bytes inside
    // it are kept.
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

void boolean(lua_State* L, const char* key, const bool value)
{
    lua_pushboolean(L, value);
    lua_setfield(L, -2, key);
}

void texts(lua_State* L, const char* key, const std::vector<std::string>& list)
{
    lua_createtable(L, static_cast<int>(list.size()), 0);
    for (size_t i = 0; i < list.size(); ++i) {
        lua_pushlstring(L, list[i].data(), list[i].size());
        // Lua lists count from 1, hence i + 1. The call also pops the string, leaving the list on
        // top for the next element.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, key);
}

void handSubOffer(lua_State* L, const StoreSubOffer& sub, const bool old)
{
    // Fourteen is the full set of keys: six unconditional ones, two for a disabled sub-offer, two
    // for state 2 and four for an old client. The sub-offers of makePage fill all of them, so the
    // table never has to grow while it is filled.
    lua_createtable(L, 0, 14);
    number(L, "id", sub.id);
    number(L, "count", sub.count);
    number(L, "price", sub.price);
    number(L, "coinType", sub.coinType);
    boolean(L, "disabled", sub.disabled);
    if (sub.disabled) {
        number(L, "disabledReason", sub.disabledReason);
        number(L, "reasonIdDisable", sub.reasonIdDisable);
    }
    number(L, "state", sub.state);
    if (sub.state == 2) {
        number(L, "validUntil", sub.validUntil);
        number(L, "basePrice", sub.basePrice);
    }
    if (old) {
        text(L, "name", sub.name);
        text(L, "description", sub.description);
        texts(L, "icons", sub.icons);
        text(L, "parent", sub.parent);
    }
}

void handOffer(lua_State* L, const StoreOffer& offer, const bool old)
{
    // Room for an old client's disabled outfit offer, which has exactly twenty distinct keys. The
    // size is only a hint to Lua; an offer with fewer keys still works.
    lua_createtable(L, 0, 20);
    text(L, "name", offer.name);
    lua_createtable(L, static_cast<int>(offer.subOffers.size()), 0);
    for (size_t i = 0; i < offer.subOffers.size(); ++i) {
        // Leaves the finished sub-offer on top of the list, where lua_rawseti takes it off again.
        // The list is then back on top for the next one and, after the loop, for the lua_setfield
        // that stores it in the offer.
        handSubOffer(L, offer.subOffers[i], old);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, "subOffers");
    if (old) {
        text(L, "description", offer.description);
        number(L, "id", offer.id);
        number(L, "price", offer.price);
        number(L, "state", offer.state);
        number(L, "stateNewUntil", offer.stateNewUntil);
        number(L, "basePrice", offer.basePrice);
        boolean(L, "disabled", offer.disabled);
        if (offer.disabled)
            text(L, "reasonIdDisable", offer.reasonIdDisable);
    } else {
        boolean(L, "configurable", offer.configurable);
    }
    number(L, "type", offer.type);
    if (offer.type == 2) {
        number(L, "outfitId", offer.outfitId);
        number(L, "outfitHead", offer.outfitHead);
        number(L, "outfitBody", offer.outfitBody);
        number(L, "outfitLegs", offer.outfitLegs);
        number(L, "outfitFeet", offer.outfitFeet);
    }
    number(L, "tryOnType", offer.tryOnType);
    number(L, "collection", offer.collection);
    number(L, "popularityScore", offer.popularityScore);
    // On the old branch this key is already there and gets the same value again, so the table
    // gains a write but no key. For newer clients this is the only write.
    number(L, "stateNewUntil", offer.stateNewUntil);
    number(L, "productsCapacity", offer.productsCapacity);
}

void handPage(lua_State* L, const StoreOffersPage& page)
{
    // Read once per page and handed down, so all offers of a page take the same branch. At 1309 it
    // is true, at 1310 false.
    const bool old = g_gameFeatures.getClientVersion() < 1310;
    lua_createtable(L, 0, 8);
    text(L, "categoryName", page.categoryName);
    number(L, "redirectId", page.redirectId);
    texts(L, "menuFilter", page.menuFilter);
    texts(L, "disableReasons", page.disableReasons);
    lua_createtable(L, static_cast<int>(page.offers.size()), 0);
    for (size_t i = 0; i < page.offers.size(); ++i) {
        handOffer(L, page.offers[i], old);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    lua_setfield(L, -2, "offers");
}

void BM_PushStoreOffersPage(benchmark::State& state)
{
    // Comes before g_lua.getState() below, whose state both the pushes and the collection use.
    const bench::ScopedLuaState lua;
    const uint16_t savedVersion = g_gameFeatures.getClientVersion();
    g_gameFeatures.setClientVersion(1309);
    const StoreOffersPage page = makePage();
    lua_State* L = g_lua.getState();

    // The garbage of each form is collected outside its measured time.
    const auto timed = [L](const auto& push) {
        const double elapsed = bench::secondsOf([&] {
            // Each form must leave exactly one value, the page table. Popping it keeps the stack
            // level from round to round and makes the table unreachable, so that the collection
            // below can free it.
            push();
            lua_pop(L, 1);
        });
        lua_gc(L, LUA_GCCOLLECT, 0);
        return elapsed;
    };
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] { return timed([&] { push_luavalue(page); }); }, [&] { return timed([&] { handPage(L, page); }); });
    }
    const auto pages = static_cast<double>(pair.rounds());
    pair.report(state, "us_per_page", "hand_us", 1e6, pages);
    state.SetItemsProcessed(static_cast<int64_t>(pages));
    // The version is global to the process, and benchmarks that run later would otherwise see
    // 1309.
    g_gameFeatures.setClientVersion(savedVersion);
}
BENCHMARK(BM_PushStoreOffersPage)->Unit(benchmark::kMillisecond);

} // namespace
