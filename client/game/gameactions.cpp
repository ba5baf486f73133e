// The session's actions on the fight modes and on things: looking, moving, rotating, wrapping,
// using and equipping, each checked, turned into the request's fields and sent. Logic thread only.
#include <algorithm>
#include <string_view>

#include <framework/luaengine/luainterface.h>

#include <client/core/luavaluecasts.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/thingworld.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include "game.h"
#include "protocolgame.h"

namespace {

// Where a thing id is asked for a creature, the server takes this one.
constexpr uint16_t CreatureThingId = 99;
// Looking at a creature by its id, from the battle list, came after this protocol version.
constexpr uint16_t LastTileLookVersion = 960;
// Older servers take the item itself, found in the inventory or a container, for a use with.
constexpr uint16_t FirstInventoryUseVersion = 780;
// A thing that is not on the map (in a container or worn) is sent at this position in uses.
constexpr Position OffMapPosition(65535, 0, 0);
// The z of a move target that means "the parent container".
constexpr uint8_t ParentContainerFloor = 254;
constexpr int FirstInventorySlot = 1;
constexpr int LastInventorySlot = 15;
constexpr int ContainerIds = 256;

// The creature check comes first because a creature's own id is not sent in this field; look and
// the use-with requests pass that id separately.
uint16_t thingId(const Thing& thing)
{
    return thing.isCreature() ? CreatureThingId : static_cast<uint16_t>(thing.getId());
}

uint8_t stackPosition(const Thing& thing)
{
    // Narrowed to the one byte the requests carry, so it holds for stack positions 0 to 255; the
    // cast keeps only the low eight bits.
    return static_cast<uint8_t>(thing.getStackPos());
}

// Only a default-constructed position is replaced. An item that processInventoryChange put in slot
// 3 has (65535, 3, 0) and goes out with it unchanged, as does a thing lying on a tile.
Position usePosition(const Thing& thing)
{
    const Position position = thing.getPosition();
    return position == Position() ? OffMapPosition : position;
}

} // namespace

// Shared by the four mode setters. The stored argument must be one of the mode members sent below,
// since the message is built from the members and not from the value passed in.
template <typename T> void Game::changeMode(T& stored, const T value, const std::string_view event)
{
    ProtocolGame* const protocol = actionProtocol();
    // Without a protocol nothing is stored either, so the member does not run ahead of what was
    // sent. The equality test also ends the recursion when an event handler sets the same mode
    // again.
    if (!protocol || stored == value)
        return;
    // Stored before sending: one message carries all four modes, so sending first would repeat the
    // old value.
    stored = value;
    protocol->sendChangeFightModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    g_lua.callGlobalField("g_game", event, value);
}

void Game::setFightMode(const Qrv::FightModes mode)
{
    changeMode(m_fightMode, mode, "onFightModeChange");
}

void Game::setChaseMode(const Qrv::ChaseModes mode)
{
    changeMode(m_chaseMode, mode, "onChaseModeChange");
}

void Game::setSafeFight(const bool on)
{
    changeMode(m_safeFight, on, "onSafeFightChange");
}

void Game::setPVPMode(const Qrv::PVPModes mode)
{
    // Without the feature m_pvpMode keeps its value and no event fires, though the other setters
    // still hand that value to sendChangeFightModes.
    if (getFeature(Qrv::GamePVPMode))
        changeMode(m_pvpMode, mode, "onPVPModeChange");
}

void Game::look(const ThingPtr& thing, const bool isBattleList)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || !thing)
        return;
    // At protocol 961 a creature from the battle list is looked at by its id; at 960, or for
    // anything that is not a creature, the request names position, id and stack position instead.
    if (isBattleList && thing->isCreature() && getProtocolVersion() > LastTileLookVersion)
        protocol->sendLookCreature(thing->getId());
    else
        protocol->sendLook(thing->getPosition(), thingId(*thing), stackPosition(*thing));
}

void Game::move(const ThingPtr& thing, const Position& toPosition, const int count)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || !thing || thing->getPosition() == toPosition)
        return;
    // Clamped before the cast, which would otherwise turn 65536 into 0. A count of 0 becomes 1 and
    // 70000 becomes 65535.
    const auto sent = static_cast<uint16_t>(std::clamp(count, 1, 65535));
    protocol->sendMove(thing->getPosition(), thingId(*thing), stackPosition(*thing), toPosition, sent);
}

void Game::moveToParentContainer(const ThingPtr& thing, const int count)
{
    // The count is tested here because move would raise 0 or less to 1 and still send, and the
    // thing because its position is read before move makes its own check.
    if (!canPerformGameAction() || !thing || count <= 0)
        return;
    const Position position = thing->getPosition();
    // Only z is replaced; x and y still come from the thing, and move sends its unchanged position
    // as the source.
    move(thing, Position(position.x, position.y, ParentContainerFloor), count);
}

void Game::rotate(const ThingPtr& thing)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || !thing)
        return;
    protocol->sendRotateItem(thing->getPosition(), thingId(*thing), stackPosition(*thing));
}

void Game::wrap(const ThingPtr& thing)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || !thing)
        return;
    protocol->sendWrapableItem(thing->getPosition(), thingId(*thing), stackPosition(*thing));
}

void Game::use(const ThingPtr& thing)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || !thing)
        return;
    const Position position = usePosition(*thing);
    const uint16_t id = thingId(*thing);
    const uint8_t stack = stackPosition(*thing);
    // A free container id goes with every use, so that a thing that opens as a container gets an
    // id not yet taken. The byte sent is the lowest free one.
    protocol->sendUseItem(position, id, stack, static_cast<uint8_t>(findEmptyContainerId()));
    g_lua.callGlobalField("g_game", "onUse", position, id, stack, 0);
}

void Game::useInventoryItem(const int itemId)
{
    ProtocolGame* const protocol = actionProtocol();
    // The id must lie inside the item type table: with 100 types, 1 to 99 pass while 0 and 100 are
    // dropped. This also precedes the narrowing to 16 bits.
    if (!protocol || itemId <= 0 || static_cast<size_t>(itemId) >= g_things.getThingTypes(ThingCategoryItem).size())
        return;
    const auto id = static_cast<uint16_t>(itemId);
    protocol->sendUseItem(OffMapPosition, id, 0, 0);
    g_lua.callGlobalField("g_game", "onUse", OffMapPosition, id, 0, 0);
}

void Game::useWith(const ItemPtr& item, const ThingPtr& toThing)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || !item || !toThing)
        return;
    const Position position = usePosition(*item);
    const uint16_t id = thingId(*item);
    const uint8_t stack = stackPosition(*item);
    // A creature target is named by its full id alone; any other target needs position, id and
    // stack position.
    if (toThing->isCreature())
        protocol->sendUseOnCreature(position, id, stack, toThing->getId());
    else
        protocol->sendUseItemWith(
            position, id, stack, toThing->getPosition(), thingId(*toThing), stackPosition(*toThing));
    g_lua.callGlobalField("g_game", "onUseWith", position, id, toThing, stack);
}

void Game::useInventoryItemWith(const int itemId, const ThingPtr& toThing)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || !toThing || itemId < 0 || itemId > 65535)
        return;
    const auto id = static_cast<uint16_t>(itemId);
    // Below version 780 a real item is looked up, with -1 accepting any subtype, and useWith then
    // sends its position and raises the event. If none is found, the request falls through to the
    // off-map form below.
    if (getClientVersion() < FirstInventoryUseVersion) {
        if (const ItemPtr item = findInventoryItem(id, -1)) {
            useWith(item, toThing);
            return;
        }
    }
    if (toThing->isCreature())
        protocol->sendUseOnCreature(OffMapPosition, id, 0, toThing->getId());
    else
        protocol->sendUseItemWith(
            OffMapPosition, id, 0, toThing->getPosition(), thingId(*toThing), stackPosition(*toThing));
    g_lua.callGlobalField("g_game", "onUseWith", OffMapPosition, id, toThing, 0);
}

void Game::equipItem(const ItemPtr& item)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || !item)
        return;
    const auto id = static_cast<uint16_t>(item->getId());
    // The tier form needs both the feature and a nonzero classification; every other item is sent
    // with its count or subtype.
    if (getFeature(Qrv::GameItemTier) && item->getClassification() != 0)
        protocol->sendEquipItemWithTier(id, item->getTier());
    else
        protocol->sendEquipItemWithCountOrSubType(id, static_cast<uint16_t>(item->getCountOrSubType()));
}

void Game::equipItemId(const uint16_t itemId, const uint8_t tier)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    const ThingTypePtr& type = g_things.getThingType(itemId, ThingCategoryItem);
    // Works from the item type because there is no item to ask. A missing type takes the second
    // branch, where the tier argument fills the count or subtype field.
    if (getFeature(Qrv::GameItemTier) && type && type->getClassification() != 0)
        protocol->sendEquipItemWithTier(itemId, tier);
    else
        protocol->sendEquipItemWithCountOrSubType(itemId, tier);
}
