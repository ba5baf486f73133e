// The parsers of the prey slots (the hunting bonuses) and of the imbuement window, with the readers of
// prey monsters and imbuement descriptions. Each reads exactly its fields, whose widths move with the
// client and protocol versions.
#include <map>
#include <tuple>

#include <client/core/gamefeatures.h>
#include <client/objects/item.h>
#include <client/things/thingluavaluecasts.h>

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "imbuementrecords.h"
#include "itemtypes.h"
#include "protocolgame.h"
#include "recordfields.h"

namespace {

using recordfields::raiseGameEvent;
using recordfields::reserveFor;

// From this client version the reroll times are 32-bit and a wildcard value or option follows.
constexpr uint16_t LongPreyTimeVersion = 1150;
// From this client version the imbuement window names its kind first.
constexpr uint16_t TypedImbuementWindowVersion = 1510;

uint16_t clientVersion()
{
    return g_gameFeatures.getClientVersion();
}

// The end shared by most prey states. The wildcard stays 0 for clients whose wire does not carry
// it.
struct RerollTail
{
    uint32_t time { 0 };
    uint8_t wildcard { 0 };
};

// Consumes two bytes below client 1150 and five from it on. It has to be called after the state's
// own fields, since it comes last on the wire.
RerollTail readRerollTail(InputMessage& message)
{
    RerollTail tail;
    if (clientVersion() < LongPreyTimeVersion) {
        tail.time = message.getU16();
    } else {
        tail.time = message.getU32();
        tail.wildcard = message.getU8();
    }
    return tail;
}

// An item made for its id and given the count, as the imbuement window lists what it needs.
ItemPtr makeCountedItem(const uint16_t itemId, const uint16_t count)
{
    const ItemPtr item = Item::create(itemId);
    item->setCount(count);
    return item;
}

// The items an imbuement needs: a 32-bit count, so room is never taken beyond the unread bytes.
std::vector<ItemPtr> readNeededItems(InputMessage& message)
{
    // Each entry is four bytes, an id and a count of 16 bits each, which is the size given to
    // reserveFor.
    const uint32_t count = message.getU32();
    std::vector<ItemPtr> items;
    reserveFor(items, count, message, 4);
    for (uint32_t i = 0; i < count; ++i) {
        // Read before the call below, so that the id is taken ahead of the count whatever order
        // the compiler gives the arguments.
        const uint16_t itemId = message.getU16();
        items.push_back(makeCountedItem(itemId, message.getU16()));
    }
    return items;
}

} // namespace

// Fills two lists in step: the name and the outfit at the same index belong to one monster. The
// prey events pass them to Lua as two separate lists, so neither may be sorted or filtered alone.
ProtocolGame::PreyMonsters ProtocolGame::readPreyMonsters(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    PreyMonsters monsters;
    reserveFor(monsters.first, count, *message, 3);
    reserveFor(monsters.second, count, *message, 3);
    for (uint8_t i = 0; i < count; ++i) {
        monsters.first.push_back(message->getString());
        monsters.second.push_back(getOutfit(message, false));
    }
    return monsters;
}

// Reads one imbuement description. It serves the lists of readImbuements and the filled slots of
// parseImbuementWindow, so a change of layout here affects both.
Imbuement ProtocolGame::readImbuement(const InputMessagePtr& message)
{
    Imbuement imbuement;
    imbuement.id = message->getU32();
    imbuement.name = message->getString();
    imbuement.description = message->getString();
    imbuement.group = message->getString();
    imbuement.imageId = message->getU16();
    imbuement.duration = message->getU32();
    imbuement.premiumOnly = message->getU8() != 0;
    const uint8_t sources = message->getU8();
    // A source takes at least six bytes: id, length of the description and count, two each.
    reserveFor(imbuement.sources, sources, *message, 6);
    for (uint8_t i = 0; i < sources; ++i) {
        // The id comes before the description and the count after it, so the id waits here until
        // the item can be made with both.
        const uint16_t itemId = message->getU16();
        ImbuementSource source;
        source.description = message->getString();
        source.item = makeCountedItem(itemId, message->getU16());
        imbuement.sources.push_back(std::move(source));
    }
    imbuement.cost = message->getU32();
    imbuement.successRate = message->getU8();
    imbuement.protectionCost = message->getU32();
    return imbuement;
}

// The list form: a 16-bit count, then that many descriptions. Their length varies with texts and
// sources, so an entry can be reached only by reading those before it.
std::vector<Imbuement> ProtocolGame::readImbuements(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    std::vector<Imbuement> imbuements;
    reserveFor(imbuements, count, *message, 26);
    for (uint16_t i = 0; i < count; ++i)
        imbuements.push_back(readImbuement(message));
    return imbuements;
}

// The slot and the state come first, and the state decides the layout of the rest. Each known
// state reads its body completely before it raises its own event, so a handler does not run in the
// middle of a read.
void ProtocolGame::parsePreyData(const InputMessagePtr& message)
{
    const uint8_t slot = message->getU8();
    const uint8_t state = message->getU8();
    switch (state) {
        case 0: {
            const uint8_t unlockState = message->getU8();
            const RerollTail tail = readRerollTail(*message);
            raiseGameEvent("onPreyLocked", slot, unlockState, tail.time, tail.wildcard);
            break;
        }
        case 1: {
            const RerollTail tail = readRerollTail(*message);
            raiseGameEvent("onPreyInactive", slot, tail.time, tail.wildcard);
            break;
        }
        // The running hunt. Its last two fields have the widths of readRerollTail, but are read
        // here on their own, as they go to the event as time and option.
        case 2: {
            const std::string name = message->getString();
            const Outfit outfit = getOutfit(message, false);
            const uint8_t bonusType = message->getU8();
            const uint16_t bonusValue = message->getU16();
            const uint8_t bonusGrade = message->getU8();
            const uint16_t timeLeft = message->getU16();
            uint32_t time = 0;
            uint8_t option = 0;
            if (clientVersion() < LongPreyTimeVersion) {
                time = message->getU16();
            } else {
                time = message->getU32();
                option = message->getU8();
            }
            // Handlers take their arguments by position: the constant 0 keeps a place between the
            // time and the option and must not be dropped.
            raiseGameEvent(
                "onPreyActive", slot, name, outfit, bonusType, bonusValue, bonusGrade, timeLeft, time, 0, option);
            break;
        }
        case 3: {
            const PreyMonsters monsters = readPreyMonsters(message);
            const RerollTail tail = readRerollTail(*message);
            raiseGameEvent("onPreySelection", slot, monsters.first, monsters.second, tail.time, tail.wildcard);
            break;
        }
        // The bonus comes before the monsters on the wire but after them in the event, so the
        // order of reads and the order of arguments differ on purpose.
        case 4: {
            const uint8_t bonusType = message->getU8();
            const uint16_t bonusValue = message->getU16();
            const uint8_t bonusGrade = message->getU8();
            const PreyMonsters monsters = readPreyMonsters(message);
            const RerollTail tail = readRerollTail(*message);
            raiseGameEvent("onPreySelectionChangeMonster", slot, monsters.first, monsters.second, bonusType, bonusValue,
                bonusGrade, tail.time, tail.wildcard);
            break;
        }
        // Offers race ids instead of names and outfits, so a handler has to look the monsters up
        // itself.
        case 5: {
            const std::vector<uint16_t> raceIds = recordfields::readU16List<uint16_t>(*message);
            const RerollTail tail = readRerollTail(*message);
            raiseGameEvent("onPreyListSelection", slot, raceIds, tail.time, tail.wildcard);
            break;
        }
        // Four bytes are read and dropped ahead of the list. They have the widths of the bonus
        // fields in state 4, but do not reach the event.
        case 6: {
            message->getU8();
            message->getU16();
            message->getU8();
            const std::vector<uint16_t> raceIds = recordfields::readU16List<uint16_t>(*message);
            const RerollTail tail = readRerollTail(*message);
            raiseGameEvent("onPreyWildcardSelection", slot, raceIds, tail.time, tail.wildcard);
            break;
        }
        default:
            break;
    }
}

// Below protocol 1230 the message ends after the price, and the event's other two arguments are 0.
void ProtocolGame::parsePreyRerollPrice(const InputMessagePtr& message)
{
    const uint32_t price = message->getU32();
    uint8_t a = 0;
    uint8_t b = 0;
    if (g_gameFeatures.getProtocolVersion() >= 1230) {
        a = message->getU8();
        b = message->getU8();
        // Without the feature ten more bytes follow, two 32-bit values and two single bytes. They
        // are read just to get past them.
        if (!g_gameFeatures.getFeature(Qrv::GameSoulseals)) {
            message->getU32();
            message->getU32();
            message->getU8();
            message->getU8();
        }
    }
    raiseGameEvent("onPreyRerollPrice", price, a, b);
}

// From client 1510 a kind byte leads. Kinds 0 and 2 have bodies of their own and return; kind 1
// goes on to the item window below, which older clients enter directly.
void ProtocolGame::parseImbuementWindow(const InputMessagePtr& message)
{
    if (clientVersion() >= TypedImbuementWindowVersion) {
        const uint8_t windowType = message->getU8();
        switch (windowType) {
            case 0: {
                message->getU8();
                // Taken in its own statement, so it is read ahead of the 32-bit value in the next
                // call.
                const uint16_t a = message->getU16();
                raiseGameEvent("onOpenImbuementWindow", a, message->getU32());
                return;
            }
            // Leaves the switch without returning: after one dropped byte the body is the same
            // item window that clients below 1510 get.
            case 1:
                message->getU8();
                break;
            // The scroll has no item and no slots: after three dropped bytes come the same two
            // lists that end the item window.
            case 2: {
                message->getU8();
                message->getU8();
                message->getU8();
                const std::vector<Imbuement> imbuements = readImbuements(message);
                const std::vector<ItemPtr> items = readNeededItems(*message);
                raiseGameEvent("onImbuementScroll", imbuements, items);
                return;
            }
            default:
                g_logger.warning("ProtocolGame::parseImbuementWindow: unexpected windowType {}", windowType);
                return;
        }
    }

    const uint16_t itemId = message->getU16();
    const ThingType* type = itemtypes::find(itemId);
    // A null type is treated like a missing one. Below client 1510 both mean no tier byte; from
    // 1510 on both end the parse with the exception.
    if (type && type->isNull())
        type = nullptr;
    if (!type && clientVersion() >= TypedImbuementWindowVersion)
        throw stdext::exception(
            "ProtocolGame::parseImbuementWindow: unable to resolve thing type for item id {}", itemId);
    // The tier is on the wire only for a type with a classification. Without the type nobody could
    // tell whether the next byte is a tier or the slot count.
    const uint8_t tier = type && type->getClassification() != 0 ? message->getU8() : 0;

    const uint8_t slotCount = message->getU8();
    // Holds the filled slots alone, keyed by their index. Slot flags 1, 0, 1 give the keys 0 and
    // 2, which is why slotCount goes to the event as well.
    std::map<int32_t, std::tuple<Imbuement, uint32_t, uint32_t>> activeSlots;
    for (uint8_t index = 0; index < slotCount; ++index) {
        // A slot whose flag is not 1 has no further bytes, so the next read is already the flag of
        // the slot after it.
        if (message->getU8() != 1)
            continue;
        // The three parts are read one statement at a time to keep the wire order, then moved into
        // the map together.
        Imbuement imbuement = readImbuement(message);
        const uint32_t duration = message->getU32();
        const uint32_t removalCost = message->getU32();
        activeSlots.emplace(index, std::make_tuple(std::move(imbuement), duration, removalCost));
    }
    const std::vector<Imbuement> imbuements = readImbuements(message);
    const std::vector<ItemPtr> items = readNeededItems(*message);
    raiseGameEvent("onImbuementItem", itemId, tier, slotCount, activeSlots, imbuements, items);
}
