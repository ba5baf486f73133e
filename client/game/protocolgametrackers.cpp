// The parsers of the tracker windows (quick-loot containers, impacts, quests), of the payloads read
// only to keep the stream in step, and of the reward wall, daily rewards, reward history and quest log.
// Each reads exactly its fields, whose layout moves with the client version.
#include <tuple>

#include <client/core/gamefeatures.h>
#include <client/objects/item.h>
#include <client/things/thingluavaluecasts.h>

#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>

#include "game.h"
#include "protocolgame.h"
#include "recordfields.h"
#include "rewardrecords.h"

namespace {

using recordfields::reserveFor;

uint16_t clientVersion()
{
    return g_gameFeatures.getClientVersion();
}

// An item id and its tier, as the dropped payloads carry them.
void skipItemWithTier(InputMessage& message)
{
    message.getU16();
    message.getU8();
}

// The kind byte, after five bytes common to all entries, decides how much more is read. Kind 1 and
// unlisted kinds have no further data.
void skipC7Entry(InputMessage& message)
{
    message.getU32();
    message.getU8();
    const uint8_t kind = message.getU8();
    switch (kind) {
        case 0: {
            const std::string text = message.getString();
            const uint8_t flag = message.getU8();
            message.getU8();
            // The rest depends on the text: an empty one ends the entry after the two bytes, any
            // other adds 12 bytes, or 20 when the flag is set. That is why the text and flag are
            // kept while the other values are dropped.
            if (!text.empty()) {
                message.getU32();
                message.getU64();
                if (flag != 0)
                    message.getU64();
            }
            break;
        }
        case 2:
            message.getString();
            message.getU32();
            if (message.getU8() != 0) {
                message.getU8();
                message.getU8();
            }
            break;
        case 3: {
            message.getString();
            message.getU32();
            // Kept in a variable because it is needed twice: for the two bytes right after it and
            // for one more byte at the very end of the entry.
            const bool first = message.getU8() != 0;
            if (first) {
                message.getU8();
                message.getU8();
            }
            message.getU32();
            message.getString();
            message.getU8();
            message.getU64();
            if (message.getU8() != 0) {
                message.getU8();
                message.getU8();
            }
            // This depends on the first flag, not on the one just read. With the first set and the
            // second clear, the entry has two optional bytes early on and this one at the end.
            if (first)
                message.getU8();
            break;
        }
        case 4:
            message.getString();
            message.getU32();
            // Here a zero byte also has data behind it: 4 bytes, against 1 + 1 + 4 + 1 = 7 for any
            // other value.
            if (message.getU8() == 0) {
                message.getU32();
            } else {
                message.getU8();
                message.getU8();
                message.getU32();
                message.getU8();
            }
            break;
        default:
            break;
    }
}

DailyRewardDay readDailyReward(InputMessage& message)
{
    DailyRewardDay day;
    day.redeemMode = message.getU8();
    day.itemsToSelect = message.getU8();
    const uint8_t selectable = message.getU8();
    // The last argument matches the fewest bytes an entry can take: 2 for the id, 2 for the length
    // of an empty name and 4 for the weight make 8. Keep it in line with the fields read in the
    // loop.
    reserveFor(day.selectableItems, selectable, message, 8);
    for (uint8_t i = 0; i < selectable; ++i) {
        DailyRewardItem item;
        item.itemId = message.getU16();
        item.name = message.getString();
        item.weight = message.getU32();
        day.selectableItems.push_back(std::move(item));
    }
    // Both counts are always on the wire, so a day without items still takes four bytes: the two
    // mode bytes and two zero counts.
    const uint8_t bundle = message.getU8();
    reserveFor(day.bundleItems, bundle, message, 6);
    for (uint8_t i = 0; i < bundle; ++i) {
        DailyRewardBundleItem item;
        item.bundleType = message.getU8();
        item.itemId = message.getU16();
        item.name = message.getString();
        item.count = message.getU8();
        day.bundleItems.push_back(std::move(item));
    }
    return day;
}

} // namespace

void ProtocolGame::parseQuickLootContainers(const InputMessagePtr& message)
{
    const bool flag = message->getU8() != 0;
    const uint8_t count = message->getU8();
    std::vector<std::tuple<uint8_t, uint16_t, uint16_t>> list;
    reserveFor(list, count, *message, 3);
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t category = message->getU8();
        const uint16_t containerId = message->getU16();
        // Below 1332 the third value is not on the wire and 0 stands in, so Lua gets tuples of the
        // same shape at every version.
        const uint16_t third = clientVersion() >= 1332 ? message->getU16() : 0;
        list.emplace_back(category, containerId, third);
    }
    g_lua.callGlobalField("g_game", "onQuickLootContainers", flag, list);
}

void ProtocolGame::parseImpactTracker(const InputMessagePtr& message)
{
    const uint8_t kind = message->getU8();
    const uint32_t value = message->getU32();
    uint8_t element = 0;
    std::string name;
    // Kinds 1 and 2 carry an element, and only kind 2 a name after it. For other kinds the event
    // still gets all four arguments, with element 0 and an empty name.
    if (kind == 1 || kind == 2)
        element = message->getU8();
    if (kind == 2)
        name = message->getString();
    g_lua.callGlobalField("g_game", "onImpactTracker", kind, value, element, name);
}

void ProtocolGame::parseQuestTracker(const InputMessagePtr& message)
{
    const uint8_t kind = message->getU8();
    const bool withX = clientVersion() >= 1410;
    // Kind 0 updates a single mission and kind 1 brings a list, each with its own event. Any other
    // kind reads nothing more and raises none.
    if (kind == 0) {
        // In this form x comes before the mission id, while in the list below it comes after. Both
        // events put x first, so the two reads must not be brought into the same order.
        const uint16_t x = withX ? message->getU16() : 0;
        const uint16_t missionId = message->getU16();
        // Below 1410 this text is missing from the single update and an empty string is passed,
        // whereas the list entries carry it at every version.
        std::string a = withX ? message->getString() : std::string();
        std::string b = message->getString();
        std::string z = message->getString();
        g_lua.callGlobalField("g_game", "onUpdateQuestTracker", x, missionId, a, b, z);
    } else if (kind == 1) {
        const uint8_t value = message->getU8();
        const uint8_t count = message->getU8();
        std::vector<std::tuple<uint16_t, uint16_t, std::string, std::string, std::string>> list;
        // Eight bytes are the mission id and three empty strings, the smallest entry below 1410; x
        // adds two more from then on.
        reserveFor(list, count, *message, 8);
        for (uint8_t i = 0; i < count; ++i) {
            const uint16_t missionId = message->getU16();
            const uint16_t x = withX ? message->getU16() : 0;
            std::string a = message->getString();
            std::string b = message->getString();
            std::string z = message->getString();
            list.emplace_back(x, missionId, std::move(a), std::move(b), std::move(z));
        }
        g_lua.callGlobalField("g_game", "onQuestTracker", value, list);
    }
}

void ProtocolGame::parseLootStats(const InputMessagePtr& message)
{
    const ItemPtr item = getItem(message);
    const std::string name = message->getString();
    g_lua.callGlobalField("g_game", "onLootStats", item, name);
}

void ProtocolGame::parseKillTracker(const InputMessagePtr& message)
{
    const std::string name = message->getString();
    const Outfit outfit = getOutfit(message, false);
    const uint8_t count = message->getU8();
    std::vector<ItemPtr> items;
    reserveFor(items, count, *message, 2);
    for (uint8_t i = 0; i < count; ++i)
        items.push_back(getItem(message));
    g_lua.callGlobalField("g_game", "onKillTracker", name, outfit, items);
}

void ProtocolGame::skipOpcodeBB(const InputMessagePtr& message)
{
    message->getU8();
    const uint8_t kind = message->getU8();
    // The kinds differ only in the middle part. Each case ends with break and not return, because
    // the U32 after the switch closes the message for every kind, unlisted ones included.
    switch (kind) {
        case 0:
            message->getU8();
            break;
        case 2:
        case 3: {
            // Each entry takes three bytes, so a count of 4 skips 12 bytes.
            const uint16_t count = message->getU16();
            for (uint16_t i = 0; i < count; ++i)
                skipItemWithTier(*message);
            break;
        }
        case 4:
            skipItemWithTier(*message);
            message->getU16();
            message->getU16();
            message->getU8();
            break;
        case 5:
            skipItemWithTier(*message);
            message->getU16();
            message->getU16();
            // Kind 5 takes 7 bytes before 1285 and 8 from then on; kind 4 takes 8 at every
            // version.
            if (clientVersion() >= 1285)
                message->getU8();
            break;
        default:
            break;
    }
    message->getU32();
}

void ProtocolGame::skipOpcodeC6(const InputMessagePtr& message)
{
    // The fixed part is 4 + 7 + 4 = 15 bytes. With a count of 3 the list adds 2 + 12, which makes
    // 29 in all.
    message->getU32();
    for (int i = 0; i < 7; ++i)
        message->getU8();
    message->getU32();
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i)
        message->getU32();
}

void ProtocolGame::skipOpcodeC7(const InputMessagePtr& message)
{
    // The entries carry no length of their own, so each starts where skipC7Entry stopped. One
    // misread entry would put all later ones out of step.
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i)
        skipC7Entry(*message);
}

void ProtocolGame::parseOpenRewardWall(const InputMessagePtr& message)
{
    const uint8_t a = message->getU8();
    const uint32_t b = message->getU32();
    const uint8_t m = message->getU8();
    const uint8_t d = message->getU8();
    std::string s;
    uint16_t f = 0;
    uint8_t g = 0;
    uint32_t h = 0;
    // A nonzero d brings the text and an optional f, leaving g and h at 0. A zero d brings g, h
    // and f without a flag, leaving the text empty.
    if (d != 0) {
        s = message->getString();
        if (message->getU8() != 0)
            f = message->getU16();
    } else {
        g = message->getU8();
        h = message->getU32();
        f = message->getU16();
    }
    const uint16_t i = message->getU16();
    // The arguments are not in reading order: h comes before i, and g, read ahead of both, is
    // last. Lua handlers take them by position, so this order has to stay.
    g_lua.callGlobalField("g_game", "onOpenRewardWall", a, b, m, d, s, f, h, i, g);
}

void ProtocolGame::parseDailyReward(const InputMessagePtr& message)
{
    DailyRewardCollection collection;
    collection.days = message->getU8();
    reserveFor(collection.freeRewards, collection.days, *message, 8);
    // Eight bytes are two day records, one free and one premium, of at least four bytes each.
    reserveFor(collection.premiumRewards, collection.days, *message, 8);
    // The wire alternates free and premium within each day, so the two lists always grow together
    // and the same index in both means the same day.
    for (uint8_t day = 0; day < collection.days; ++day) {
        collection.freeRewards.push_back(readDailyReward(*message));
        collection.premiumRewards.push_back(readDailyReward(*message));
    }
    const uint8_t bonuses = message->getU8();
    reserveFor(collection.bonuses, bonuses, *message, 3);
    for (uint8_t i = 0; i < bonuses; ++i) {
        DailyRewardBonus bonus;
        bonus.name = message->getString();
        bonus.id = message->getU8();
        collection.bonuses.push_back(std::move(bonus));
    }
    collection.maxUnlockableDragons = message->getU8();
    g_lua.callGlobalField("g_game", "onDailyReward", collection);
}

void ProtocolGame::parseRewardHistory(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<std::tuple<uint32_t, bool, std::string, uint16_t>> list;
    reserveFor(list, count, *message, 9);
    for (uint8_t i = 0; i < count; ++i) {
        const uint32_t timestamp = message->getU32();
        const bool flag = message->getU8() != 0;
        std::string description = message->getString();
        // The description is read beforehand so that only one read is left among the arguments,
        // whose evaluation order is not fixed. The move itself reads nothing from the message.
        list.emplace_back(timestamp, flag, std::move(description), message->getU16());
    }
    g_lua.callGlobalField("g_game", "onRewardHistory", list);
}

void ProtocolGame::parseQuestLog(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<std::tuple<uint16_t, std::string, bool>> quests;
    reserveFor(quests, count, *message, 5);
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t id = message->getU16();
        std::string name = message->getString();
        // The closing byte is the only read in this call, so it surely comes after the id and the
        // name.
        quests.emplace_back(id, std::move(name), message->getU8() != 0);
    }
    g_game.processQuestLog(quests);
}

void ProtocolGame::parseQuestLine(const InputMessagePtr& message)
{
    const uint16_t questId = message->getU16();
    const uint8_t count = message->getU8();
    std::vector<std::tuple<std::string, std::string, uint16_t>> missions;
    reserveFor(missions, count, *message, 4);
    for (uint8_t i = 0; i < count; ++i) {
        // Before 1200 missions carry no id and get 0. The smallest entry is then two empty
        // strings, the 4 bytes given to reserveFor.
        const uint16_t missionId = clientVersion() >= 1200 ? message->getU16() : 0;
        std::string name = message->getString();
        std::string description = message->getString();
        // The id is read first but goes last in the tuple, the order processQuestLine is given.
        missions.emplace_back(std::move(name), std::move(description), missionId);
    }
    g_game.processQuestLine(questId, missions);
}
