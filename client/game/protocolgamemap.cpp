// The map and thing readers of the game protocol, and the messages that keep the client's map in step
// with the server: descriptions, view moves, floor changes, tile updates, the aware range, the map
// shader and the world light, and the effects, missiles and texts shown on it. A map area is read
// column by column, north to south inside a column, with one skip counter across all its floors.
#include <fmt/format.h>

#include <client/core/gameconfig.h>
#include <client/core/gamefeatures.h>
#include <client/core/luavaluecasts.h>
#include <client/map/map.h>
#include <client/map/maplistener.h>
#include <client/map/tile.h>
#include <client/objects/animatedtext.h>
#include <client/objects/attachedeffect.h>
#include <client/objects/creature.h>
#include <client/objects/effect.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/missile.h>
#include <client/things/thingluavaluecasts.h>
#include <client/things/thingtype.h>

#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "gamesounds.h"
#include "protocolgame.h"

namespace {

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

// A tile record ends with a word at or above this; its low byte counts the empty tiles after it.
constexpr uint16_t TileEndMarker = 0xFF00;
// No tile record holds more entries than this.
constexpr int MaxTileEntries = 256;
// The shift of the floors a floor change brings into view. Fixed numbers on the wire: they are the
// shifts of a sea floor of 7 with two aware floors underground, whatever the configuration says.
constexpr int FloorUpShift = 8;
// One tile for the step of the centre plus one for each of the two floors between the new floor
// and the one read. FloorUpShift follows the same rule: 1 + 7 - f is 8 - f.
constexpr int FloorStepShift = 3;

// The three creature markers of a thing record.
constexpr uint16_t NewCreatureMarker = 0x61;
// The markers share the number space of the item ids, so getThing cannot yield an item with id 97,
// 98 or 99.
constexpr uint16_t KnownCreatureMarker = 0x62;
constexpr uint16_t TurnCreatureMarker = 0x63;

// The effect and missile ids of the newer messages: 16 bits with the wider ids, else 8.
uint16_t readEffectId(InputMessage& message)
{
    return feature(Qrv::GameEffectU16) ? message.getU16() : message.getU8();
}

std::string text(const Position& position)
{
    return fmt::format("({}, {}, {})", position.x, position.y, position.z);
}

// The new position comes before the old one. Map descriptions and floor changes raise this; a
// plain step of the view does not.
void raiseTeleport(const LocalPlayerPtr& player, const Position& to, const Position& from)
{
    g_lua.callGlobalField("g_game", "onTeleport", player, to, from);
}

} // namespace

// ---------------------------------------------------------------- readers

Position ProtocolGame::getPosition(const InputMessagePtr& message)
{
    // Five bytes in all. Each read moves the message on, so the order of these lines is the order
    // on the wire.
    const uint16_t x = message->getU16();
    const uint16_t y = message->getU16();
    const uint8_t z = message->getU8();
    return { x, y, z };
}

// Reads an area over all the floors seen from floor z. On the surface these run from the sea floor
// up to 0, underground from range floors above z to range floors below it, cut to the map.
void ProtocolGame::setMapDescription(
    const InputMessagePtr& message, const int x, const int y, const int z, const int width, const int height)
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    // A floor past the highest one would start the loop above its end and never reach it.
    if (z > maxZ || z < 0)
        throw stdext::exception("ProtocolGame::setMapDescription: floor {} is above the highest floor {}", z, maxZ);

    // The surface case counts down and the underground case counts up, as the server sends them.
    // With a sea floor of 7, a z of 5 reads 7, 6 and on to 0; a z of 10 with a range of 2 reads 8
    // to 12.
    int first = seaFloor;
    int last = 0;
    int step = -1;
    if (z > seaFloor) {
        first = std::max(z - range, 0);
        last = std::min(z + range, maxZ);
        step = 1;
    }

    // A run of empty tiles may cross from one floor to the next, so the counter is handed on. If
    // the last tile of a floor ends with a count of 20, the first 20 tiles of the next floor have
    // no record; starting again from 0 would read the wrong bytes for them.
    int skip = 0;
    if (first != last + step) {
        // The offset z - nz moves a floor diagonally by its distance from the centre floor: with z
        // at 7, floor 5 is shifted by +2 in x and y; with z at 8, floor 9 is shifted by -1.
        for (int nz = first; step > 0 ? nz <= last : nz >= last; nz += step)
            skip = setFloorDescription(message, x, y, nz, width, height, z - nz, skip);
    }

    // The stamp is taken by the first description to finish while the flag is down, and later ones
    // leave it alone. A description that throws above does not take it.
    if (!m_mapUpdateStampTaken) {
        m_mapUpdateStamp = m_mapUpdateTimer.ticksElapsed();
        m_mapUpdateStampTaken = true;
    }
}

// Fills one floor and returns how many empty tiles are still to be skipped after it, for the
// caller to pass to the next floor or to drop after the last.
int ProtocolGame::setFloorDescription(const InputMessagePtr& message, const int x, const int y, const int z,
    const int width, const int height, const int offset, int skip)
{
    // The floor is narrowed to 8 bits below, where -1 would turn into 255, so it has to be checked
    // first.
    if (z < 0 || z > g_gameConfig.getMapMaxZ())
        throw stdext::exception("ProtocolGame::setFloorDescription: floor {} is outside the map", z);
    // The nesting is part of the format: with the loops swapped, the records would land on the
    // wrong tiles.
    for (int nx = 0; nx < width; ++nx) {
        for (int ny = 0; ny < height; ++ny) {
            const Position position(x + nx + offset, y + ny + offset, static_cast<uint8_t>(z));
            if (skip > 0) {
                // A skipped tile is known to be empty, so what the client still holds there has to
                // go.
                cleanTile(position);
                --skip;
            } else {
                // The result counts the empty tiles after this one and does not include it: a 3
                // makes the next three steps of the loop clean their tiles without reading.
                skip = setTileDescription(message, position);
            }
        }
    }
    return skip;
}

// While a sink is set, descriptions go to it and leave the tiles of the map untouched.
void ProtocolGame::cleanTile(const Position& position)
{
    if (m_thingSink)
        m_thingSink->cleanTile(position);
    else
        g_map.cleanTile(position);
}

// Replaces a tile's content with the record in the message and returns the number of empty tiles
// that follow it.
int ProtocolGame::setTileDescription(const InputMessagePtr& message, const Position& position)
{
    // The old content goes before the first entry is read, so the stack positions below count from
    // an empty tile.
    if (m_thingSink)
        m_thingSink->cleanTile(position);
    else
        g_map.cleanTileToFill(position);
    // The map hears of the filled tile once, at the end of its record, also when the record is refused.
    struct TileFill
    {
        explicit TileFill(const bool map, const Position& position)
            : map(map)
        {
            if (map)
                g_map.beginTileFill(position);
        }
        // The destructor covers each way out of the reader: the end marker, the entry limit and an
        // exception from getThing.
        ~TileFill()
        {
            if (map)
                g_map.endTileFill();
        }
        // A copy would end the same fill a second time when it is destroyed.
        TileFill(const TileFill&) = delete;
        TileFill& operator=(const TileFill&) = delete;
        const bool map;
    };
    // The guard needs a name to last until the function returns; an unnamed temporary would end
    // the fill on this very line.
    const TileFill fill(!m_thingSink, position);

    const bool hasEnvironment = feature(Qrv::GameEnvironmentEffect);
    bool environmentRead = false;
    const int maxThings = g_gameConfig.getTileMaxThings();
    for (int stackPos = 0; stackPos < MaxTileEntries; ++stackPos) {
        const uint16_t word = message->getU16();
        // The marker carries the count itself: 0xFF05 ends the tile and returns 5, 0xFF00 returns
        // 0. This test comes before the environment word, so a tile with no entries may consist of
        // the marker alone.
        if (word >= TileEndMarker)
            return word & 0xFF;
        if (hasEnvironment && !environmentRead) {
            // Not kept: the environment value only takes the tile's first stack position.
            environmentRead = true;
            continue;
        }
        // Just a report. The thing is still read and added, because leaving its bytes unread would
        // shift everything after it. With a limit of 10 the report starts at stack position 11.
        if (stackPos > maxThings) {
            g_logger.error(
                "ProtocolGame::setTileDescription: too many things, pos={}, stackpos={}", text(position), stackPos);
        }
        ThingPtr thing = getThing(message, word);
        // The server has now said where the player stands, so the steps the client walked ahead
        // are dropped before the player is put on the tile.
        if (m_localPlayer && thing == m_localPlayer)
            m_localPlayer->dropPreWalks();
        // The sink is given the position with each thing; the map was given it once, by
        // beginTileFill.
        if (m_thingSink)
            m_thingSink->addThing(thing, position, static_cast<int16_t>(stackPos));
        else
            g_map.addFilledThing(std::move(thing), static_cast<int16_t>(stackPos));
    }
    // Reached after 256 entries without a marker; no empty tiles are assumed to follow.
    return 0;
}

// For messages in which the id is still unread. The tile reader has to look at the word first and
// uses the overload below.
ThingPtr ProtocolGame::getThing(const InputMessagePtr& message)
{
    return getThing(message, message->getU16());
}

ThingPtr ProtocolGame::getThing(const InputMessagePtr& message, const uint16_t id)
{
    if (id == 0)
        throw stdext::exception("ProtocolGame::getThing: invalid thing id");
    // The marker goes along, as it has already been taken from the message and getCreature could
    // not read it again.
    if (id == NewCreatureMarker || id == KnownCreatureMarker || id == TurnCreatureMarker)
        return getCreature(message, id);
    // The id is not 0 at this point, so getItem does not take another one from the message.
    return getItem(message, id);
}

// Finds a thing the map already holds, named either by creature id or by place. Both forms take
// six bytes. A miss is logged and gives null, which the callers have to test.
ThingPtr ProtocolGame::getMappedThing(const InputMessagePtr& message)
{
    const uint16_t x = message->getU16();
    // No tile is addressed with this x: it announces a 32-bit creature id in place of y, floor and
    // stack position.
    if (x == 0xFFFF) {
        const uint32_t id = message->getU32();
        CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.error("ProtocolGame::getMappedThing: no creature with id {}", id);
        return creature;
    }
    const uint16_t y = message->getU16();
    const uint8_t z = message->getU8();
    const uint8_t stackPos = message->getU8();
    const Position position(x, y, z);
    ThingPtr thing = g_map.getThing(position, stackPos);
    if (!thing)
        g_logger.error("no thing at pos:{}, stackpos:{}", text(position), stackPos);
    return thing;
}

// Reads an item and the optional fields behind it. An id of 0 means that the id is still in the
// message. Which fields are present depends on the item type and the enabled features, and the
// checks below stand in wire order, so moving one breaks the reading of all after it.
ItemPtr ProtocolGame::getItem(const InputMessagePtr& message, int id)
{
    if (id == 0)
        id = message->getU16();
    const ItemPtr item = Item::create(id);
    // Without a type there is no telling which fields follow, so the reader cannot go on past such
    // an item.
    if (!item || item->getId() == 0)
        throw stdext::exception("ProtocolGame::getItem: unable to create item with invalid id {}", id);

    // The type is asked once: the record's fields hang on its flags, and a message holds thousands.
    const ThingType& type = *item->getThingType();
    const uint16_t clientVersion = g_gameFeatures.getClientVersion();
    if (clientVersion <= 1280 && feature(Qrv::GameThingMarks))
        message->getU8(); // mark
    // One field serves all four kinds of item; its width hangs on a feature and not on the kind.
    if (type.isStackable() || type.isFluidContainer() || type.isSplash() || type.isChargeable()) {
        item->setCount(feature(Qrv::GameCountU16) ? message->getU16() : message->getU8());
    }
    // An item with a single phase has no such byte on the wire.
    if (feature(Qrv::GameItemAnimationPhase) && type.getAnimationPhases() >= 2)
        message->getU8(); // animation phase

    if (type.isContainer()) {
        // The two container layouts exclude each other: one kind byte that sets the length, or up
        // to two flags with a value each.
        if (feature(Qrv::GameItemExtraKinds)) {
            const uint8_t kind = message->getU8();
            // Kinds 1, 2 and 8 are followed by four bytes and kind 3 by eight. Kinds 9 and 11 gain
            // four more after client 1331: kind 9 goes from four to eight, kind 11 from eight to
            // twelve. The values are dropped, but a wrong length would misplace the next field.
            switch (kind) {
                case 1:
                case 2:
                case 8:
                    message->getU32();
                    break;
                case 3:
                    message->getU32();
                    message->getU32();
                    break;
                case 9:
                    message->getU32();
                    if (clientVersion > 1331)
                        message->getU32();
                    break;
                case 11:
                    message->getU32();
                    message->getU32();
                    if (clientVersion > 1331)
                        message->getU32();
                    break;
                // Nothing more is read for this kind; it shows as a lasting effect on the item,
                // drawn on top in all eight directions.
                case 4: {
                    const AttachedEffectPtr effect = AttachedEffect::create(252, ThingCategoryEffect);
                    // If no effect could be created, the item is kept without it.
                    if (effect) {
                        effect->setPermanent(true);
                        for (uint8_t direction = 0; direction < 8; ++direction)
                            effect->setOnTopByDir(direction, true);
                        effect->setDrawOrder(4);
                        item->attachEffect(effect);
                    }
                    break;
                }
                default:
                    break;
            }
        } else {
            // The feature is tested first, so with it off not even the flag byte is read. With it
            // on, a flag other than 0 brings four more bytes.
            if (feature(Qrv::GameQuickLoot) && message->getU8() != 0)
                message->getU32();
            if (feature(Qrv::GameItemExtraField) && message->getU8() != 0)
                message->getU32();
        }
    }

    // None of the podium's values are kept. The length varies: with an outfit and a mount it is 2
    // + 5 + 2 + 4 + 2 = 15 bytes, with neither it is 6, or 8 when GamePodiumItemLook adds an item
    // look.
    if (feature(Qrv::GameItemPodium) && type.isPodium()) {
        const uint16_t lookType = message->getU16();
        if (lookType != 0) {
            for (int i = 0; i < 5; ++i)
                message->getU8(); // colours and addons
        } else if (feature(Qrv::GamePodiumItemLook)) {
            message->getU16();
        }
        // The four colours are on the wire only when there is a mount.
        if (message->getU16() != 0) {
            for (int i = 0; i < 4; ++i)
                message->getU8(); // mount colours
        }
        message->getU8(); // direction
        message->getU8(); // visibility
    }
    if (feature(Qrv::GameItemTier) && type.getClassification() != 0)
        item->setTier(message->getU8());
    // Any one of the three flags brings the same five bytes: the time, which is kept, and a byte
    // that is dropped.
    if (feature(Qrv::GameItemDuration) && (type.hasClockExpire() || type.hasExpire() || type.hasExpireStop())) {
        item->setDurationTime(message->getU32());
        message->getU8();
    }
    if (feature(Qrv::GameItemWearOut) && type.hasWearOut()) {
        item->setCharges(message->getU32());
        message->getU8();
    }
    if (feature(Qrv::GameItemExtraTypeFlag) && type.hasExtraItemField())
        message->getU16();
    // With both features on, two strings follow each other: the first goes to the shader and the
    // second to the text.
    if (feature(Qrv::GameEditTextItem))
        item->setShader(message->getString());
    if (feature(Qrv::GameItemText))
        item->setText(message->getString());
    return item;
}

// ---------------------------------------------------------------- map and tile messages

void ProtocolGame::applyCentre(const Position& position, const bool place)
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    // The map and the camera hold floors up to the highest one only.
    if (position.z > maxZ)
        throw stdext::exception("ProtocolGame: centre position {} is above the highest floor {}", text(position), maxZ);
    // The player is placed directly only until the first description is finished.
    // finishDescription sets m_mapKnown, so this has to run before it.
    if (place && !m_mapKnown && m_localPlayer)
        m_localPlayer->setPosition(position);
    g_map.setCentralPosition(position);
}

// Tells the scripts about a new description. The two map events go through the dispatcher, the
// teleport is raised directly from here.
void ProtocolGame::finishDescription(const Position& centre, const Position& oldPosition)
{
    if (!m_mapKnown) {
        g_dispatcher.addEvent([] { g_lua.callGlobalField("g_game", "onMapKnown"); });
        // Set here and not inside the event, so that a second description arriving before the
        // event has run does not queue onMapKnown again.
        m_mapKnown = true;
    }
    g_dispatcher.addEvent([] { g_lua.callGlobalField("g_game", "onMapDescription"); });
    raiseTeleport(m_localPlayer, centre, oldPosition);
}

// Gives a default position while there is no local player, so callers need no test of their own.
Position ProtocolGame::localPlayerPosition() const
{
    return m_localPlayer ? m_localPlayer->getPosition() : Position();
}

void ProtocolGame::parseMapDescription(const InputMessagePtr& message)
{
    const Position centre = getPosition(message);
    // Taken before applyCentre, which may move the player to the new centre and lose the old
    // position.
    const Position oldPosition = localPlayerPosition();
    applyCentre(centre, true);
    const AwareRange& range = g_map.getAwareRange();
    // The area holds the centre tile besides the two sides: 8 to the left and 9 to the right make
    // a width of 18.
    setMapDescription(message, centre.x - range.left, centre.y - range.top, centre.z, range.left + range.right + 1,
        range.top + range.bottom + 1);
    finishDescription(centre, oldPosition);
}

// Receives a single floor of a description. Only the floor that the position itself lies on moves
// the centre and raises the events; other floors just fill their tiles.
void ProtocolGame::parseFloorDescription(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const uint8_t floor = message->getU8();
    if (position.z == floor) {
        const Position oldPosition = localPlayerPosition();
        applyCentre(position, true);
        finishDescription(position, oldPosition);
    }
    const AwareRange& range = g_map.getAwareRange();
    // The same diagonal shift as in setMapDescription, worked into x and y here, so the offset
    // passed on is 0: a position on floor 7 and floor 5 give a shift of 2.
    const int shift = position.z - floor;
    setFloorDescription(message, position.x + shift - range.left, position.y + shift - range.top, floor,
        range.left + range.right + 1, range.top + range.bottom + 1, 0, 0);
}

// Gives the centre as it was before the move, from the message or from the map. The callers add
// the step themselves.
Position ProtocolGame::moveBase(const InputMessagePtr& message)
{
    return feature(Qrv::GameMapMovePosition) ? getPosition(message) : g_map.getCentralPosition();
}

// Reads the strip of tiles that a step of one tile brings into view, over all visible floors, and
// then moves the centre.
void ProtocolGame::parseMapMove(const InputMessagePtr& message, const int dx, const int dy)
{
    const Position base = moveBase(message);
    const AwareRange& range = g_map.getAwareRange();
    const int width = range.left + range.right + 1;
    const int height = range.top + range.bottom + 1;
    // By default the strip starts at the corner of the old area; the axis of the step then moves
    // it just outside. With x at 100, 8 tiles to the left and 9 to the right, a step east reads
    // column 110 and a step west column 91.
    int x = base.x - range.left;
    int y = base.y - range.top;
    if (dy < 0)
        y -= 1;
    else if (dy > 0)
        y = base.y + range.bottom + 1;
    if (dx < 0)
        x -= 1;
    else if (dx > 0)
        x = base.x + range.right + 1;
    // The strip is one tile thick along the step and spans the whole area across it.
    setMapDescription(message, x, y, base.z, dx != 0 ? 1 : width, dy != 0 ? 1 : height);
    // Passes false for place, so a step of the view does not set the player's position here.
    applyCentre(Position(base.x + dx, base.y + dy, base.z), false);
}

// North is the smaller y, so this reads one row above the area.
void ProtocolGame::parseMapMoveNorth(const InputMessagePtr& message)
{
    parseMapMove(message, 0, -1);
}

void ProtocolGame::parseMapMoveEast(const InputMessagePtr& message)
{
    parseMapMove(message, 1, 0);
}

void ProtocolGame::parseMapMoveSouth(const InputMessagePtr& message)
{
    parseMapMove(message, 0, 1);
}

void ProtocolGame::parseMapMoveWest(const InputMessagePtr& message)
{
    parseMapMove(message, -1, 0);
}

// Moves the view one floor up. Only floors that were not visible from the old floor are on the
// wire, which gives three cases: reaching the sea floor, staying underground, and moving on the
// surface.
void ProtocolGame::parseFloorChangeUp(const InputMessagePtr& message)
{
    const Position base = moveBase(message);
    const int z = base.z - 1;
    const int seaFloor = g_gameConfig.getMapSeaFloor();
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    const AwareRange& aware = g_map.getAwareRange();
    const int width = aware.left + aware.right + 1;
    const int height = aware.top + aware.bottom + 1;
    // Leaves before a tile is read or the centre is moved.
    if (z < 0 || z > g_gameConfig.getMapMaxZ()) {
        g_logger.error("ProtocolGame::parseFloorChangeUp: floor {} is outside the map, the centre stays", z);
        return;
    }
    if (z == seaFloor) {
        int skip = 0;
        // From floor 8 with a range of 2, floors 6 to 10 were in view, so reaching floor 7 lacks 5
        // to 0. They are read with shifts of 3 to 8, and the skip counter runs through all of
        // them.
        for (int f = seaFloor - range; f >= 0; --f)
            skip = setFloorDescription(message, base.x - aware.left + FloorUpShift - f,
                base.y - aware.top + FloorUpShift - f, f, width, height, 0, skip);
    } else if (z > seaFloor) {
        // From 10 to 9 with a range of 2, the view goes from 8 to 12 to 7 to 11, so floor 7 is the
        // one read. Above the sea floor nothing is read, as the surface view already spans all its
        // floors.
        setFloorDescription(message, base.x - aware.left + FloorStepShift, base.y - aware.top + FloorStepShift,
            z - range, width, height, 0, 0);
    }
    // One floor up shifts the view by one tile in x and y, in keeping with the diagonal offset
    // between floors.
    const Position centre(base.x + 1, base.y + 1, static_cast<uint8_t>(z));
    g_map.setCentralPosition(centre);
    // Both positions carry the new floor; the second has the x and y from before the change.
    raiseTeleport(m_localPlayer, centre, Position(base.x, base.y, static_cast<uint8_t>(z)));
}

// The counterpart of parseFloorChangeUp, with the shifts turned round: the view gains deeper
// floors and the centre moves by -1 in x and y.
void ProtocolGame::parseFloorChangeDown(const InputMessagePtr& message)
{
    const Position base = moveBase(message);
    const int z = base.z + 1;
    const int maxZ = g_gameConfig.getMapMaxZ();
    const int firstUnderground = g_gameConfig.getMapSeaFloor() + 1;
    const int range = g_gameConfig.getMapAwareUndergroundFloorRange();
    const AwareRange& aware = g_map.getAwareRange();
    const int width = aware.left + aware.right + 1;
    const int height = aware.top + aware.bottom + 1;
    if (z > maxZ) {
        g_logger.error("ProtocolGame::parseFloorChangeDown: floor {} is outside the map, the centre stays", z);
        return;
    }
    if (z == firstUnderground) {
        int skip = 0;
        // From floor 7 only the surface was in view. With a range of 2, floors 8, 9 and 10 are
        // read with shifts of -1, -2 and -3.
        for (int f = z; f <= z + range; ++f)
            skip = setFloorDescription(message, base.x - aware.left - 1 - (f - z), base.y - aware.top - 1 - (f - z), f,
                width, height, 0, skip);
    } else if (z > firstUnderground && z < maxZ - 1) {
        // With a highest floor of 15 and a range of 2, reaching floor 13 reads floor 15. Reaching
        // 14 or 15 reads nothing, as there is no deeper floor to add.
        setFloorDescription(message, base.x - aware.left - FloorStepShift, base.y - aware.top - FloorStepShift,
            z + range, width, height, 0, 0);
    }
    const Position centre(base.x - 1, base.y - 1, static_cast<uint8_t>(z));
    g_map.setCentralPosition(centre);
    raiseTeleport(m_localPlayer, centre, Position(base.x, base.y, static_cast<uint8_t>(z)));
}

// A lone tile has no neighbours in the message, so the count of empty tiles it returns is not
// used.
void ProtocolGame::parseUpdateTile(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    setTileDescription(message, position);
}

void ProtocolGame::parseTileAddThing(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    // Read before the thing, as it stands on the wire. Without the feature, -1 says that the
    // server named no stack position.
    const int stackPos = feature(Qrv::GameThingStackPosition) ? message->getU8() : -1;
    const ThingPtr thing = getThing(message);
    g_map.addThing(thing, position, static_cast<int16_t>(stackPos));
}

void ProtocolGame::parseTileTransformThing(const InputMessagePtr& message)
{
    const ThingPtr oldThing = getMappedThing(message);
    // Read before the old thing is tested, so the message is consumed in full even when there is
    // nothing to replace.
    const ThingPtr newThing = getThing(message);
    if (!oldThing) {
        g_logger.error("ProtocolGame::parseTileTransformThing: no thing");
        return;
    }
    // Both are asked for while the old thing is still on its tile; the new one then takes the same
    // place.
    const Position position = oldThing->getMapPosition();
    const int stackPos = oldThing->getStackPos();
    if (!g_map.removeThing(oldThing)) {
        g_logger.error("ProtocolGame::parseTileTransformThing: unable to remove thing");
        return;
    }
    g_map.addThing(newThing, position, static_cast<int16_t>(stackPos));
}

void ProtocolGame::parseTileRemoveThing(const InputMessagePtr& message)
{
    const ThingPtr thing = getMappedThing(message);
    if (!thing) {
        g_logger.error("ProtocolGame::parseTileRemoveThing: no thing");
        return;
    }
    if (!g_map.removeThing(thing))
        g_logger.error("ProtocolGame::parseTileRemoveThing: unable to remove thing");
}

void ProtocolGame::parseCreatureMove(const InputMessagePtr& message)
{
    const ThingPtr thing = getMappedThing(message);
    // Read before the test below, so that a creature that was not found leaves no bytes of its
    // message behind.
    const Position position = getPosition(message);
    if (!thing || !thing->isCreature()) {
        g_logger.error("ProtocolGame::parseCreatureMove: no creature found to move");
        return;
    }
    const auto creature = std::static_pointer_cast<Creature>(thing);
    if (!g_map.removeThing(creature)) {
        g_logger.error("ProtocolGame::parseCreatureMove: unable to remove creature");
        return;
    }
    // Has to come before addThing: the creature's next appearance on the map is the one to be
    // shown as a walk.
    creature->walkOnNextAppear();
    g_map.addThing(creature, position, -1);
}

void ProtocolGame::parseChangeMapAwareRange(const InputMessagePtr& message)
{
    const uint8_t width = message->getU8();
    const uint8_t height = message->getU8();
    // A size of 0 would make the even-size halves negative and wrap to 255: it counts as 1.
    const int w = std::max<int>(width, 1);
    // One tile belongs to the centre, and for an even size the right and bottom sides get the
    // extra one: 18 gives 8 and 9, 15 gives 7 and 7, 1 gives 0 and 0.
    const int h = std::max<int>(height, 1);
    AwareRange range;
    range.left = static_cast<uint8_t>(w / 2 - (w % 2 == 0 ? 1 : 0));
    range.top = static_cast<uint8_t>(h / 2 - (h % 2 == 0 ? 1 : 0));
    range.right = static_cast<uint8_t>(w / 2);
    range.bottom = static_cast<uint8_t>(h / 2);
    g_map.setAwareRange(range);
    // The scripts get the sizes as sent, so a 0 reaches them as 0 although the range was built
    // from 1.
    g_lua.callGlobalField("g_game", "onMapChangeAwareRange", width, height);
}

void ProtocolGame::parseMapShader(const InputMessagePtr& message)
{
    const std::string name = message->getString();
    // The shader goes to the first view alone. With no view the name has been read and is dropped.
    const auto& views = g_map.getMapViews();
    if (!views.empty())
        views.front()->setShader(name, 0.f, 0.f);
}

void ProtocolGame::parseWorldLight(const InputMessagePtr& message)
{
    const uint8_t intensity = message->getU8();
    const uint8_t color = message->getU8();
    // A copy, taken before setLight, so that the comparison below sees the previous light. Sending
    // the same light again raises no event.
    const Light oldLight = g_map.getLight();
    const Light newLight { intensity, color };
    g_map.setLight(newLight);
    if (oldLight.intensity != newLight.intensity || oldLight.color != newLight.color)
        g_lua.callGlobalField("g_game", "onWorldLightChange", newLight, oldLight);
}

// ---------------------------------------------------------------- effects, missiles and texts

void ProtocolGame::parseMagicEffect(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    // Before protocol 1203 a message holds one effect. From then on it is a list of typed records
    // at one position, ended by a type of 0.
    if (g_gameFeatures.getProtocolVersion() < 1203) {
        int id = feature(Qrv::GameMagicEffectU16) ? message->getU16() : message->getU8();
        // Older clients count effects from 0 on the wire while the client counts from 1: a 0
        // becomes effect 1.
        if (g_gameFeatures.getClientVersion() < 751)
            ++id;
        addEffect(position, static_cast<uint16_t>(id), 0);
        return;
    }

    const bool withExtra = feature(Qrv::GameEffectExtraByte);
    for (uint8_t type = message->getU8(); type != 0; type = message->getU8()) {
        switch (type) {
            case 1:
            case 2:
                message->getU8();
                break;
            case 3: {
                const uint16_t id = readEffectId(*message);
                const uint8_t extra = withExtra ? message->getU8() : 0;
                // The whole record has been read by now, so an invalid id costs this effect and
                // the list goes on.
                addEffect(position, id, extra);
                break;
            }
            case 4:
            case 5: {
                const uint16_t id = readEffectId(*message);
                // The offsets are signed bytes, so 0xFE means two tiles back.
                const int8_t dx = static_cast<int8_t>(message->getU8());
                const int8_t dy = static_cast<int8_t>(message->getU8());
                const uint8_t extra = withExtra ? message->getU8() : 0;
                if (!Missile::isValidId(id)) {
                    g_logger.error("invalid missile id {}", id);
                    // What follows cannot be told apart from opcodes: the rest of the message goes.
                    message->setReadPos(message->getHeaderPos() + message->getMessageSize());
                    return;
                }
                const Position other(position.x + dx, position.y + dy, position.z);
                const auto missile = std::make_shared<Missile>();
                missile->setId(id);
                missile->setKind(extra);
                // The type gives the direction. With the position at x 100 and a dx of 3, type 4
                // flies from 100 to 103 and type 5 from 103 to 100.
                if (type == 4)
                    missile->setPath(position, other);
                else
                    missile->setPath(other, position);
                g_map.addThing(missile, position, -1);
                break;
            }
            case 6: {
                const uint8_t source = message->getU8();
                const uint16_t soundId = message->getU16();
                gamesounds::playEffectSound(source, soundId, position);
                break;
            }
            // Differs from type 6 by one leading byte, which has to be read to reach the source.
            case 7: {
                message->getU8(); // not used by the sound side
                const uint8_t source = message->getU8();
                const uint16_t soundId = message->getU16();
                gamesounds::playSecondaryEffectSound(source, soundId, position);
                break;
            }
            default:
                break;
        }
    }
}

// Shared by both effect layouts. It reads nothing from the message; an invalid id is logged and
// nothing is shown.
void ProtocolGame::addEffect(const Position& position, const uint16_t id, const uint8_t extra)
{
    if (!Effect::isValidId(id)) {
        g_logger.error("invalid effect id {}", id);
        return;
    }
    const auto effect = std::make_shared<Effect>();
    effect->setId(id);
    effect->setKind(extra);
    g_map.addThing(effect, position, -1);
}

void ProtocolGame::parseAnimatedText(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const uint8_t color = message->getU8();
    std::string text = message->getString();
    // The colour on the wire is an index and is turned into a real colour here.
    g_map.addAnimatedText(std::make_shared<AnimatedText>(text, Creature::colorFromIndex(color)), position);
}

// Takes one effect with the given id off a tile. A tile or effect that is no longer there is
// passed over without a log entry.
void ProtocolGame::parseRemoveMagicEffect(const InputMessagePtr& message)
{
    const Position position = getPosition(message);
    const uint16_t id = readEffectId(*message);
    if (!Effect::isValidId(id)) {
        g_logger.warning("[ProtocolGame::parseRemoveMagicEffect] - Invalid effectId type {}", id);
        return;
    }
    const TilePtr& tile = g_map.getTile(position);
    if (!tile)
        return;
    if (const ThingPtr effect = tile->getEffect(id))
        g_map.removeThing(effect);
}

void ProtocolGame::parseDistanceMissile(const InputMessagePtr& message)
{
    const Position from = getPosition(message);
    const Position to = getPosition(message);
    // The width hangs on a feature of its own and not on the one readEffectId asks for.
    const uint16_t id = feature(Qrv::GameDistanceEffectU16) ? message->getU16() : message->getU8();
    // Both positions and the id have been read, so leaving here drops the missile and no bytes.
    if (!Missile::isValidId(id)) {
        g_logger.error("invalid missile id {}", id);
        return;
    }
    const auto missile = std::make_shared<Missile>();
    missile->setId(id);
    missile->setPath(from, to);
    g_map.addThing(missile, from, -1);
}

// Steps over a record whose first byte sets its length: 0, 1 or 2 is followed by 16 bits, three
// bytes in all, and any higher value stands alone. Nothing is kept.
void ProtocolGame::skipShortMissileRecord(const InputMessagePtr& message)
{
    if (message->getU8() <= 2)
        message->getU16();
}
