// The imbuement, blessing, daily reward, party analyser and NPC chat records as scripts see them: empty
// lists as empty tables, the tracker's slots keyed by slot number + 1 with holes, small unsigned fields
// unsigned, and an empty item reference as a missing key.
#include <gtest/gtest.h>

#include <client/game/imbuementrecords.h>
#include <client/game/rewardrecords.h>
#include <client/game/traderecords.h>
#include <client/objects/item.h>

#include "luarecordtest.h"

namespace {

// Turns C++ panel records into Lua tables and checks what a script finds there. The tests fill
// records with defaults or edge values, publish them through setGlobal and let a script assert on
// keys, types and numbers. Where a test compares the sorted string from keys(), a renamed, extra
// or missing key in that record's conversion makes it fail.
class PanelRecords : public LuaRecordTest
{
};

TEST_F(PanelRecords, ImbuementsKeepEveryKeyAndEmptySources)
{
    Imbuement bare;
    bare.imageId = 65535;
    bare.successRate = 255;
    // Must arrive as 4294967295; pushed through a signed 32-bit integer it would read -1 in the
    // script.
    bare.cost = 0xFFFFFFFF;
    Imbuement sourced;
    sourced.sources.push_back({ Item::create(3031), "gold" });
    // A nil value is not stored in a Lua table, so the null item leaves no key. The entry itself
    // is still a table with its description, which keeps #sources at 2.
    sourced.sources.push_back({ nullptr, "unknown" });
    setGlobal("bare", bare);
    setGlobal("sourced", sourced);
    run(R"lua(
        assert(keys(bare) == 'cost description duration group id imageId name premiumOnly protectionCost sources successRate',
            keys(bare))
        assert(type(bare.sources) == 'table' and next(bare.sources) == nil)
        assert(bare.imageId == 65535 and bare.successRate == 255 and bare.cost == 4294967295)
        assert(bare.premiumOnly == false)
        assert(#sourced.sources == 2, #sourced.sources)
        assert(type(sourced.sources[1].item) == 'userdata', type(sourced.sources[1].item))
        assert(sourced.sources[2].item == nil and sourced.sources[2].description == 'unknown')
    )lua");
}

TEST_F(PanelRecords, TrackerSlotsAreKeyedBySlotNumberPlusOne)
{
    ImbuementTrackerItem item;
    item.slot = 2;
    item.totalSlots = 3;
    item.item = Item::create(3031);
    item.slots[0] = { 0, "Vampirism", 1, 3600, true };
    // Index 1 stays unset, so the script sees keys 1 and 3 only. keys() walks the table with
    // pairs, which copes with the hole, while # has no fixed answer there. The id is not shifted:
    // this slot sits under key 3 and keeps id 2.
    item.slots[2] = { 2, "Strike", 65535, 0xFFFFFFFF, false };
    ImbuementTrackerItem empty;
    setGlobal("tracked", item);
    setGlobal("empty", empty);
    run(R"lua(
        assert(keys(tracked) == 'item slot slots totalSlots', keys(tracked))
        assert(keys(tracked.slots) == '1 3', keys(tracked.slots))
        for key, slot in pairs(tracked.slots) do
            assert(slot.id == key - 1, key)
            assert(keys(slot) == 'duration iconId id name state', keys(slot))
        end
        assert(type(tracked.item) == 'userdata')
        assert(tracked.slots[1].state == true and tracked.slots[3].iconId == 65535)
        assert(tracked.slots[3].duration == 4294967295)
        assert(next(empty.slots) == nil and empty.item == nil)
    )lua");
}

TEST_F(PanelRecords, BlessDialogWithNothingHasEmptyLists)
{
    BlessDialogData empty;
    BlessDialogData full;
    full.totalBless = 1;
    // The braces fill the members in order: 65535 is read back as blessBitwise and 255 as
    // playerBlessCount, the largest values of 16 and 8 bits.
    full.blesses.push_back({ 65535, 255, 1 });
    full.premium = 1;
    full.aol = 255;
    full.logs.push_back({ 0xFFFFFFFF, 2, "blessed" });
    setGlobal("empty", empty);
    setGlobal("full", full);
    run(R"lua(
        local all = 'aol blesses equipPveLoss equipPvpLoss logs premium promotion pveExpLoss pvpMaxXpLoss '
            .. 'pvpMinXpLoss skull totalBless'
        assert(keys(empty) == all, keys(empty))
        assert(next(empty.blesses) == nil and next(empty.logs) == nil and empty.aol == 0)
        assert(full.premium == 1 and full.aol == 255)
        assert(full.blesses[1].blessBitwise == 65535 and full.blesses[1].playerBlessCount == 255)
        assert(keys(full.logs[1]) == 'colorMessage historyMessage timestamp')
        assert(full.logs[1].timestamp == 4294967295 and full.logs[1].historyMessage == 'blessed')
    )lua");
}

TEST_F(PanelRecords, DailyRewardPartyAndNpcChatListsStayTables)
{
    DailyRewardCollection collection;
    collection.days = 1;
    collection.freeRewards.push_back({});
    DailyRewardBundleItem bundle;
    bundle.count = 255;
    bundle.itemId = 65535;
    // push_back copies the bundle, so its count and itemId have to be set before this call.
    collection.freeRewards.front().bundleItems.push_back(bundle);
    setGlobal("collection", collection);

    PartyMemberAnalyzerData member;
    // The lowest value with the top bit of 32 set: 2147483648 when unsigned, negative when signed.
    member.memberID = 0x80000000;
    // Has to reach Lua as the number 1 and not as true; the two never compare equal there.
    member.highlight = 1;
    // 1099511627777 needs 41 bits: cut to 32 bits it would read 1, while a double still holds it
    // exactly.
    member.loot = (1ULL << 40) + 1;
    setGlobal("member", member);

    setGlobal("window", NpcChatWindowData {});
    run(R"lua(
        assert(next(collection.premiumRewards) == nil and next(collection.bonuses) == nil)
        local day = collection.freeRewards[1]
        assert(next(day.selectableItems) == nil and #day.bundleItems == 1)
        assert(day.bundleItems[1].count == 255 and day.bundleItems[1].itemId == 65535)
        assert(keys(member) == 'damage healing highlight loot memberID supply', keys(member))
        assert(type(member.highlight) == 'number' and member.highlight == 1)
        assert(member.memberID == 2147483648 and member.loot == 1099511627777)
        assert(keys(window) == 'buttons npcIds' and next(window.buttons) == nil)
    )lua");
}

} // namespace
