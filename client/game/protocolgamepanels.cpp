// The parsers of the messages that feed the panels and trackers the scripts draw: the NPC dialogue, the
// supply stash, the party hunt analyser, the task board, weapon proficiency experience, the imbuement
// tracker, passive data, the bosstiary, client events, inspection, text editing, the blessing dialog
// and the small counters. Each reads exactly its fields and hands them to the session or straight to
// Lua on g_game.
#include <tuple>

#include <client/core/gamefeatures.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/things/thingluavaluecasts.h>

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "bosstiaryrecords.h"
#include "game.h"
#include "imbuementrecords.h"
#include "inspectionrecords.h"
#include "protocolgame.h"
#include "recordfields.h"
#include "rewardrecords.h"
#include "traderecords.h"

namespace {

using recordfields::raiseGameEvent;
using recordfields::reserveFor;
using recordfields::skipRestOfMessage;

// The party analyser reports at most once in this many milliseconds; the messages between are read
// and dropped.
constexpr int64_t PartyAnalyzerInterval = 1000;
// From this client version 0x75 carries typed client events instead of a screenshot type alone.
constexpr uint16_t TypedClientEventVersion = 1521;
// Screenshot types of client event 1; above them the value is an event of its own.
constexpr uint8_t LastScreenshotType = 8;

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

uint16_t clientVersion()
{
    return g_gameFeatures.getClientVersion();
}

// A boss slot's record follows only for a slot that is unlocked and holds a boss.
std::optional<BosstiarySlot> readBossSlot(InputMessage& message, bool& unlocked, uint32_t& bossId)
{
    // The flag and the id are read even for a slot that yields no record, and both reach the
    // caller through the reference parameters. An empty or locked slot therefore takes 5 bytes,
    // while a filled one takes 19: those 5 and the 14 of the record below. Callers can tell a
    // locked slot from an unlocked empty one only by `unlocked`, as both return nullopt.
    unlocked = message.getU8() != 0;
    bossId = message.getU32();
    if (!unlocked || bossId == 0)
        return std::nullopt;
    BosstiarySlot slot;
    // These reads follow the order of the fields in the message, so moving one shifts the meaning
    // of those after it.
    slot.bossRace = message.getU8();
    slot.killCount = message.getU32();
    slot.lootBonus = message.getU16();
    slot.killBonus = message.getU8();
    slot.bossRaceRepeat = message.getU8();
    slot.removePrice = message.getU32();
    slot.inactive = message.getU8();
    return slot;
}

} // namespace

// Replaces the clock that parsePartyAnalyzer throttles by. A null source puts stdext::millis back
// rather than being stored, because parsePartyAnalyzer calls m_millisSource without testing it.
void ProtocolGame::setMillisSource(const MillisSource source)
{
    m_millisSource = source ? source : &stdext::millis;
}

void ProtocolGame::parseNpcChatWindow(const InputMessagePtr& message)
{
    // A non-zero first byte is the close form of the message: no fields are read after it, and the
    // scripts get the close event instead of a window.
    if (message->getU8() != 0) {
        raiseGameEvent("onNpcChatWindowClose");
        return;
    }
    NpcChatWindowData data;
    const uint8_t npcs = message->getU8();
    // The last argument is the fewest bytes one entry can take, here a single U32. It has to
    // follow the layout read in the loop whenever that layout changes.
    reserveFor(data.npcIds, npcs, *message, 4);
    // An 8-bit index is enough because the count is 8-bit too: with 255 entries the index reaches
    // 255 and the test fails before it could wrap.
    for (uint8_t i = 0; i < npcs; ++i)
        data.npcIds.push_back(message->getU32());
    const uint8_t buttons = message->getU8();
    // Three bytes are the least a button takes: one for the id and two for the length of an empty
    // text.
    reserveFor(data.buttons, buttons, *message, 3);
    for (uint8_t i = 0; i < buttons; ++i) {
        NpcChatButton button;
        button.id = message->getU8();
        button.text = message->getString();
        data.buttons.push_back(std::move(button));
    }
    raiseGameEvent("onNpcChatWindow", data);
}

void ProtocolGame::parseSupplyStash(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<std::tuple<uint16_t, uint32_t>> entries;
    reserveFor(entries, count, *message, 6);
    for (uint16_t i = 0; i < count; ++i) {
        // The id gets its own statement because C++ leaves the order in which function arguments
        // are evaluated open. With both reads inside emplace_back, the amount could be taken from
        // the bytes of the id.
        const uint16_t itemId = message->getU16();
        entries.emplace_back(itemId, message->getU32());
    }
    // Below protocol version 1410 a U16 follows the entries. Its value is not used, but it has to
    // be consumed, or its bytes would be left over and taken for what comes next. This test uses
    // the protocol version, unlike the client version tests elsewhere in these parsers.
    if (g_gameFeatures.getProtocolVersion() < 1410)
        message->getU16();
    raiseGameEvent("onSupplyStashEnter", entries);
}

void ProtocolGame::parsePartyAnalyzer(const InputMessagePtr& message)
{
    // The clock is read once, so the time tested here is the same one stored when the report goes
    // through. After a report at 5000, a message at 5999 is dropped, since 999 is below the
    // interval, and one at 6000 is passed on.
    const int64_t now = m_millisSource();
    // Before the first report nothing throttles: the clock's first second is no reason to drop one.
    const bool throttled = m_partyAnalyzerReported && now - m_lastPartyAnalyzerTime < PartyAnalyzerInterval;

    const uint32_t sessionStart = message->getU32();
    const uint32_t leaderId = message->getU32();
    const uint8_t priceType = message->getU8();
    const uint8_t memberCount = message->getU8();
    std::vector<PartyMemberAnalyzerData> members;
    // 37 bytes per member: a U32, a U8 and four U64 values, so 4 + 1 + 32.
    reserveFor(members, memberCount, *message, 37);
    for (uint8_t i = 0; i < memberCount; ++i) {
        PartyMemberAnalyzerData member;
        member.memberID = message->getU32();
        member.highlight = message->getU8();
        member.loot = message->getU64();
        member.supply = message->getU64();
        member.damage = message->getU64();
        member.healing = message->getU64();
        members.push_back(member);
    }
    std::vector<PartyMemberName> names;
    // The names are an optional block with a count of its own. They are matched to the members by
    // memberID and not by position, and the list stays empty when the flag is zero.
    if (message->getU8() != 0) {
        const uint8_t count = message->getU8();
        reserveFor(names, count, *message, 6);
        for (uint8_t i = 0; i < count; ++i) {
            PartyMemberName name;
            name.memberID = message->getU32();
            name.memberName = message->getString();
            names.push_back(std::move(name));
        }
    }
    // The return waits until the last field has been read. Leaving earlier would keep unread
    // fields in the message, and they would be parsed as something else.
    if (throttled)
        return;
    // Only a report that is passed on moves the time. If dropped messages moved it too, a stream
    // arriving faster than the interval would hold back the event for as long as it lasted.
    m_lastPartyAnalyzerTime = now;
    m_partyAnalyzerReported = true;
    raiseGameEvent("onPartyAnalyzer", sessionStart, leaderId, priceType, members, names);
}

void ProtocolGame::parseTaskBoardData(const InputMessagePtr& message)
{
    const uint8_t subtype = message->getU8();
    if (subtype > 2)
        throw stdext::exception("[ProtocolGame::parseTaskBoardData] Unknown subtype {}", subtype);
    // The records of the bounty, weekly and hunting-shop pages have no known layout, so nothing after
    // the subtype can be told apart from them.
    const int skipped = skipRestOfMessage(*message);
    g_logger.warning("ProtocolGame::parseTaskBoardData: no layout for the records of subtype {}, {} bytes skipped",
        subtype, skipped);
}

void ProtocolGame::parseWeaponProficiencyExperience(const InputMessagePtr& message)
{
    const uint16_t itemId = message->getU16();
    const uint32_t experience = message->getU32();
    const bool flag = message->getU8() != 0;
    raiseGameEvent("onWeaponProficiencyExperience", itemId, experience, flag);
}

void ProtocolGame::parseImbuementTracker(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<ImbuementTrackerItem> items;
    // The 4 bytes are one for the slot, one for the slot count and two left for the item, the part
    // whose length varies.
    reserveFor(items, count, *message, 4);
    for (uint8_t i = 0; i < count; ++i) {
        ImbuementTrackerItem entry;
        entry.slot = message->getU8();
        entry.item = getItem(message);
        entry.totalSlots = message->getU8();
        // An empty imbuement slot is a lone zero byte, so its flag is consumed and nothing is
        // stored. Filled slots are keyed by their position: with totalSlots 3 and the flags 1, 0,
        // 1, the entry holds keys 0 and 2. totalSlots is kept in the entry, so the gaps can still
        // be told from slots that do not exist.
        for (uint8_t index = 0; index < entry.totalSlots; ++index) {
            if (message->getU8() == 0)
                continue;
            ImbuementTrackerSlot slot;
            slot.id = index;
            slot.name = message->getString();
            slot.iconId = message->getU16();
            slot.duration = message->getU32();
            slot.state = message->getU8() != 0;
            entry.slots.emplace(index, std::move(slot));
        }
        items.push_back(std::move(entry));
    }
    raiseGameEvent("onUpdateImbuementTracker", items);
}

void ProtocolGame::parsePassiveData(const InputMessagePtr& message)
{
    // This byte is dropped; the one after it selects the layout. Kind 0 carries 9 more bytes and
    // raises the event, kind 1 carries 2 that are consumed without an event, and for other values
    // nothing more is read.
    message->getU8();
    const uint8_t kind = message->getU8();
    if (kind == 0) {
        const uint32_t first = message->getU32();
        const uint32_t second = message->getU32();
        const bool flag = message->getU8() != 0;
        raiseGameEvent("onPassiveData", first, second, flag);
    } else if (kind == 1) {
        message->getU8();
        message->getU8();
    }
}

void ProtocolGame::skipOpcode61(const InputMessagePtr& message)
{
    // Consumes a fixed body of 36 bytes, 18 times a U16, and passes nothing on.
    for (int i = 0; i < 18; ++i)
        message->getU16();
}

void ProtocolGame::parseBosstiarySlots(const InputMessagePtr& message)
{
    BosstiarySlotsData data;
    data.playerPoints = message->getU32();
    data.totalPointsNextBonus = message->getU32();
    data.currentBonus = message->getU16();
    data.nextBonus = message->getU16();
    // The three slots lie one after the other, and the length of each depends on its own flag and
    // boss id. They have to be read in this order, since the start of one is known only once the
    // one before it is done.
    data.slotOneData = readBossSlot(*message, data.isSlotOneUnlocked, data.bossIdSlotOne);
    data.slotTwoData = readBossSlot(*message, data.isSlotTwoUnlocked, data.bossIdSlotTwo);
    data.todaySlotData = readBossSlot(*message, data.isTodaySlotUnlocked, data.boostedBossId);
    // The count and the list exist only when this flag is set. Otherwise the message ends here and
    // bossesUnlockedData stays empty.
    data.bossesUnlocked = message->getU8() != 0;
    if (data.bossesUnlocked) {
        const uint16_t count = message->getU16();
        reserveFor(data.bossesUnlockedData, count, *message, 5);
        for (uint16_t i = 0; i < count; ++i) {
            BossUnlocked boss;
            boss.bossId = message->getU32();
            boss.bossRace = message->getU8();
            data.bossesUnlockedData.push_back(boss);
        }
    }
    g_game.processBosstiarySlots(data);
}

void ProtocolGame::parseBosstiaryInfo(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<BosstiaryData> bosses;
    // 10 bytes is the size without the tracker byte. It remains a valid minimum for newer clients,
    // whose entries take 11.
    reserveFor(bosses, count, *message, 10);
    // The version is looked up once before the loop, as it decides the layout of every entry in
    // the same way.
    const bool withTracker = clientVersion() >= 1320;
    for (uint16_t i = 0; i < count; ++i) {
        BosstiaryData boss;
        boss.raceId = message->getU32();
        boss.category = message->getU8();
        boss.kills = message->getU32();
        // This byte is part of the entry but is not kept; skipping it keeps the next field, or the
        // next boss, aligned.
        message->getU8();
        if (withTracker)
            boss.isTrackerActived = message->getU8();
        bosses.push_back(boss);
    }
    g_game.processBosstiaryInfo(bosses);
}

void ProtocolGame::parseClientEvent(const InputMessagePtr& message)
{
    // Older clients get a message that is just the screenshot type, with no event type in front.
    // Reading a type first would take that single byte for it and leave no value behind.
    if (clientVersion() < TypedClientEventVersion) {
        player().takeScreenshot(message->getU8());
        return;
    }
    const uint8_t type = message->getU8();
    switch (type) {
        case 1: {
            const uint8_t value = message->getU8();
            // A value of 8 still takes a screenshot, while 9 goes to the scripts as event type 1
            // with value 9.
            if (value <= LastScreenshotType)
                player().takeScreenshot(value);
            else
                raiseGameEvent("onClientEvent", type, value);
            break;
        }
        // The types are grouped by the fields they carry, not by meaning. The type is handed to
        // the scripts first, so handlers can tell apart events that share a layout.
        case 2:
        case 3:
            raiseGameEvent("onClientEvent", type, message->getString());
            break;
        case 4:
        case 11:
        case 12:
            raiseGameEvent("onClientEvent", type, message->getU16());
            break;
        case 5: {
            // Where an event has several fields, all but the last are read into locals beforehand.
            // The order of evaluation of call arguments is not fixed, so two reads in one call
            // could swap their bytes.
            const uint8_t first = message->getU8();
            raiseGameEvent("onClientEvent", type, first, message->getU16());
            break;
        }
        case 6:
        case 7: {
            const uint16_t first = message->getU16();
            raiseGameEvent("onClientEvent", type, first, message->getU8());
            break;
        }
        case 8: {
            const std::string text = message->getString();
            raiseGameEvent("onClientEvent", type, text, message->getU8());
            break;
        }
        case 9: {
            const uint16_t first = message->getU16();
            const std::string text = message->getString();
            raiseGameEvent("onClientEvent", type, first, text, message->getU8());
            break;
        }
        case 10: {
            const uint16_t first = message->getU16();
            raiseGameEvent("onClientEvent", type, first, message->getString());
            break;
        }
        case 13:
            raiseGameEvent("onClientEvent", type, message->getU32());
            break;
        default:
            // The fields of an unknown event are unknown too: reading on would take them for opcodes.
            g_logger.warning("[ProtocolGame::parseClientEvent] Unknown event type {}", type);
            // Unlike the known types, an unknown one raises no event: the rest is discarded and
            // parsing can go on with the next message.
            skipRestOfMessage(*message);
            break;
    }
}

void ProtocolGame::parseInspectionList(const InputMessagePtr& message)
{
    // Only the value 1 selects the player layout; any other value is read as an item. The type and
    // the creature id are common to both layouts and must be consumed before the branch, even
    // though the player branch has no use for the type.
    const bool isPlayer = message->getU8() == 1;
    const uint8_t inspectionType = message->getU8();
    const uint32_t creatureId = message->getU32();
    if (isPlayer) {
        const uint8_t count = message->getU8();
        const CharacterInspection inspection = getInspectionRecord(message, count, creatureId);
        raiseGameEvent("onParseCharacterInspection", inspection);
        return;
    }
    ItemInspection inspection;
    inspection.inspectionType = inspectionType;
    inspection.creatureId = creatureId;
    message->getU8();
    inspection.name = message->getString();
    inspection.item = getItem(message);
    inspection.imbuements = recordfields::readU16List<uint8_t>(*message);
    // The count sits in front of the pairs. It is read as an argument, which is complete before
    // the body of getDescriptionPairs runs, so the pairs are read from the right place.
    getDescriptionPairs(message, message->getU8(), inspection.descriptions);
    g_game.processItemDetail(inspection);
}

void ProtocolGame::parseInspectionState(const InputMessagePtr& message)
{
    const uint32_t playerId = message->getU32();
    g_game.processInspectionState(playerId, message->getU8());
}

void ProtocolGame::parseEditText(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    uint16_t itemId = 0;
    // Either condition is enough for the message to carry a whole item instead of a bare id. The
    // item has to be parsed in full to get past its fields, but only its id is kept.
    if (clientVersion() >= 1010 || feature(Qrv::GameEditTextItem))
        itemId = static_cast<uint16_t>(getItem(message)->getId());
    else
        itemId = message->getU16();
    const uint16_t maxLength = message->getU16();
    const std::string text = message->getString();
    const std::string writer = message->getString();
    // From client version 1281 an unused byte stands between the writer and the date. It has to be
    // consumed before the date, or it would be taken as part of the text's length.
    if (clientVersion() >= 1281)
        message->getU8();
    // The conditional evaluates only the chosen side, so without the feature no bytes are read and
    // the date is empty.
    const std::string date = feature(Qrv::GameWritableDate) ? message->getString() : std::string();
    g_game.processEditText(id, itemId, maxLength, text, writer, date);
}

void ProtocolGame::parseEditList(const InputMessagePtr& message)
{
    const uint8_t type = message->getU8();
    const uint32_t id = message->getU32();
    // The message has the type before the id, whereas processEditList takes the id first; the
    // locals above keep the reading order apart from the argument order.
    g_game.processEditList(id, type, message->getString());
}

void ProtocolGame::parseBlessDialog(const InputMessagePtr& message)
{
    BlessDialogData data;
    data.totalBless = message->getU8();
    // totalBless is both the number of entries to read and a value the scripts receive. One entry
    // is a U16 and two single bytes, hence 4.
    reserveFor(data.blesses, data.totalBless, *message, 4);
    for (uint8_t i = 0; i < data.totalBless; ++i) {
        BlessEntry entry;
        entry.blessBitwise = message->getU16();
        entry.playerBlessCount = message->getU8();
        entry.store = message->getU8();
        data.blesses.push_back(entry);
    }
    data.premium = message->getU8();
    data.promotion = message->getU8();
    data.pvpMinXpLoss = message->getU8();
    data.pvpMaxXpLoss = message->getU8();
    data.pveExpLoss = message->getU8();
    data.equipPvpLoss = message->getU8();
    data.equipPveLoss = message->getU8();
    data.skull = message->getU8();
    data.aol = message->getU8();
    const uint8_t logs = message->getU8();
    // A log entry takes at least 7 bytes: 4 for the timestamp, 1 for the colour and 2 for the
    // length of an empty message.
    reserveFor(data.logs, logs, *message, 7);
    for (uint8_t i = 0; i < logs; ++i) {
        BlessHistoryEntry entry;
        entry.timestamp = message->getU32();
        entry.colorMessage = message->getU8();
        entry.historyMessage = message->getString();
        data.logs.push_back(std::move(entry));
    }
    raiseGameEvent("onUpdateBlessDialog", data);
}

void ProtocolGame::skipOpcode9E(const InputMessagePtr& message)
{
    // Steps over a counted run of bytes without using them. A count of 3 consumes 4 bytes, or 5
    // for clients below 1097, which have one more byte at the end.
    const uint8_t count = message->getU8();
    for (uint8_t i = 0; i < count; ++i)
        message->getU8();
    if (clientVersion() < 1097)
        message->getU8();
}

void ProtocolGame::parseSupplyTracker(const InputMessagePtr& message)
{
    raiseGameEvent("onSupplyTracker", message->getU16());
}

void ProtocolGame::parseDailyRewardCollectionState(const InputMessagePtr& message)
{
    raiseGameEvent("onDailyRewardCollectionState", message->getU8());
}

void ProtocolGame::parsePreyFreeRerolls(const InputMessagePtr& message)
{
    // With this feature the body is a single U32 with no slot. It is consumed and no event is
    // raised, so scripts hear of free rerolls only through the other layout.
    if (feature(Qrv::GamePreyFreeRerollU32)) {
        message->getU32();
        return;
    }
    const uint8_t slot = message->getU8();
    raiseGameEvent("onPreyFreeRerolls", slot, message->getU16());
}

void ProtocolGame::parsePreyTimeLeft(const InputMessagePtr& message)
{
    const uint8_t slot = message->getU8();
    raiseGameEvent("onPreyTimeLeft", slot, message->getU16());
}

// The parameter is unnamed because the message has no fields to read: its arrival alone is the
// signal.
void ProtocolGame::parseCloseImbuementWindow(const InputMessagePtr&)
{
    raiseGameEvent("onCloseImbuementWindow");
}

void ProtocolGame::parseWorldTime(const InputMessagePtr& message)
{
    // The hour is read before the call so that it takes the first byte and the second argument
    // takes the next one.
    const uint8_t hour = message->getU8();
    raiseGameEvent("onChangeWorldTime", hour, message->getU8());
}
