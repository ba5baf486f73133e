/*
 * Keeps one connection's view of the world and writes map areas, things and named records from it.
 * Layout code asks reference() for the values behind names and writeRecord() for whole records;
 * both draw on the same centre, aware range and set of known creatures. Writing is not neutral:
 * map descriptions, strips and floor changes move the centre, and a written creature counts as
 * known afterwards, so calls must follow the order in which the client reads the messages. After a
 * body is sent, apply() carries its effect into the scene's own world copy, on which later
 * references and areas then rest.
 */
#include "scene.h"

#include <utility>

#include <fmt/format.h>

#include "messagemodes.h"

namespace gameserver {

using layout::Value;

// Splits a size into the tiles on each side of the centre, which itself takes one. An even size
// has no middle, so the spare tile goes to the right or bottom: 18 by 14 gives left 8, right 9,
// top 6, bottom 7, while a width of 15 gives 7 and 7.
AwareRange AwareRange::fromSize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    AwareRange range;
    range.left = width / 2 - (width % 2 == 0 ? 1 : 0);
    range.top = height / 2 - (height % 2 == 0 ? 1 : 0);
    range.right = width / 2;
    range.bottom = height / 2;
    return range;
}

// One run of tile records: an empty tile after a written one only raises the skip count its end marker
// carries, up to 255.
class Scene::Area
{
public:
    Area(Scene& scene, ByteWriter& out)
        : m_scene(scene)
        , m_out(out)
    { }
    // Nothing is written on destruction, so whoever opens an Area must call close() at the end, or
    // the last record lacks its end marker.
    ~Area() = default;

    void tile(const Position& position)
    {
        // The const overload only looks up: a position without a stack yields an empty one and
        // adds nothing to the world.
        const auto& stack = std::as_const(m_scene.world()).tile(position);
        // The first tile of a run opens a record even when empty, because there is no earlier
        // marker to carry its skip. With 300 empty tiles the first opens a record, 255 are
        // skipped, the next closes that with 0xFFFF and opens another, and the last 43 end in
        // 0xFF2B.
        if (m_open && stack.empty() && m_skip < 255) {
            ++m_skip;
            return;
        }
        close();
        if (m_scene.feature(13))
            m_out.addU16(0); // the environment value
        for (const Thing& thing : stack)
            m_scene.writeThing(m_out, thing);
        m_open = true;
        m_skip = 0;
    }

    // Ends the open record with its marker, whose low byte is the number of empty tiles skipped
    // after it. Does nothing when no record is open, so an area without tiles writes no bytes.
    void close()
    {
        if (!m_open)
            return;
        m_out.addU16(0xFF00 | m_skip);
        m_open = false;
    }

private:
    Scene& m_scene;
    ByteWriter& m_out;
    bool m_open { false };
    int m_skip { 0 };
};

// The world and profile are held by value, so what apply() changes here does not reach the
// caller's world.
Scene::Scene(const World& world, const Profile& profile)
    : m_world(world)
    , m_profile(profile)
    , m_centre(world.player().position)
{ }

// Below the sea floor the list runs downwards through two floors either side, cut at the lowest:
// 10 gives 8 to 12, 14 gives 12 to 15. At or above the sea floor it is always 7 up to 0, whatever
// z is.
std::vector<int> Scene::floorsAround(const int z)
{
    if (z < 0 || z > HighestFloor)
        throw std::invalid_argument(fmt::format("no floor {} to describe", z));
    std::vector<int> floors;
    if (z > SeaFloor) {
        for (int f = z - UndergroundRange; f <= std::min(z + UndergroundRange, HighestFloor); ++f)
            floors.push_back(f);
    } else {
        for (int f = SeaFloor; f >= 0; --f)
            floors.push_back(f);
    }
    return floors;
}

// The order of the loops is part of the format: skip counts refer to tiles by their place in this
// walk, so swapping x and y would put things on other tiles.
void Scene::walkArea(Area& area, const int x, const int y, const int floor, const int width, const int height)
{
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j)
            area.tile({ x + i, y + j, floor });
}

void Scene::writeMapDescription(ByteWriter& out, const Position& centre)
{
    m_centre = centre;
    Area area(*this, out);
    for (const int floor : floorsAround(centre.z)) {
        // Each floor is shifted diagonally by its distance from the centre's floor. Seen from
        // floor 7, floor 5 starts two tiles further along x and y; seen from 8, floor 10 starts
        // two tiles back.
        const int offset = centre.z - floor;
        walkArea(area, centre.x - m_range.left + offset, centre.y - m_range.top + offset, floor, m_range.width(),
            m_range.height());
    }
    area.close();
}

// Writes the row or column that comes into view. The area is reckoned from the old centre, and
// m_centre moves only once it is written. With the centre at x 100 and a right range of 9, a step
// east writes column 110, the right edge around the new centre 101.
void Scene::writeStrip(ByteWriter& out, const int direction)
{
    const Position b = m_centre;
    int x = b.x - m_range.left, y = b.y - m_range.top, width = m_range.width(), height = m_range.height();
    Position next = b;
    switch (direction) {
        case 0:
            y -= 1;
            height = 1;
            next.y -= 1;
            break;
        case 1:
            x = b.x + m_range.right + 1;
            width = 1;
            next.x += 1;
            break;
        case 2:
            y = b.y + m_range.bottom + 1;
            height = 1;
            next.y += 1;
            break;
        case 3:
            x -= 1;
            width = 1;
            next.x -= 1;
            break;
        default:
            // Thrown before any output or change of centre.
            throw std::invalid_argument(fmt::format("no direction {} for a strip", direction));
    }
    Area area(*this, out);
    for (const int floor : floorsAround(b.z)) {
        const int offset = b.z - floor;
        walkArea(area, x + offset, y + offset, floor, width, height);
    }
    area.close();
    m_centre = next;
}

// Writes just the floors that the client does not hold from its previous floor. The offsets are
// again old floor minus described floor, written out as constants. The centre also shifts by one
// tile in x and y, which keeps x + z and y + z unchanged, so the floors already described still
// line up.
void Scene::writeFloorChange(ByteWriter& out, const bool up)
{
    const Position b = m_centre;
    const int width = m_range.width(), height = m_range.height();
    const int z = b.z + (up ? -1 : 1);
    if (z < 0 || z > HighestFloor)
        throw std::invalid_argument(fmt::format("no floor {} to change to", z));
    Area area(*this, out);
    if (up) {
        // Coming up from 8, the client already has floors 6 and 7, so 5 to 0 follow, floor 5 with
        // an offset of 3.
        if (z == SeaFloor) {
            for (int f = SeaFloor - UndergroundRange; f >= 0; --f)
                walkArea(area, b.x - m_range.left + 8 - f, b.y - m_range.top + 8 - f, f, width, height);
        } else if (z > SeaFloor) {
            // Still underground, a single new floor comes into range: going from 11 to 10 adds
            // floor 8. Above the sea floor nothing is written, as all of 7 to 0 is already
            // described.
            walkArea(area, b.x - m_range.left + 3, b.y - m_range.top + 3, z - UndergroundRange, width, height);
        }
        m_centre = { b.x + 1, b.y + 1, z };
    } else {
        // Going under from 7, the client lacks every underground floor, so 8, 9 and 10 are written
        // with offsets of -1, -2 and -3.
        if (z == SeaFloor + 1) {
            for (int f = z; f <= z + UndergroundRange; ++f)
                walkArea(area, b.x - m_range.left - 1 - (f - z), b.y - m_range.top - 1 - (f - z), f, width, height);
        } else if (z > SeaFloor + 1 && z < HighestFloor - 1) {
            walkArea(area, b.x - m_range.left - 3, b.y - m_range.top - 3, z + UndergroundRange, width, height);
        }
        m_centre = { b.x - 1, b.y - 1, z };
    }
    area.close();
}

void Scene::writeFloor(ByteWriter& out, const Position& centre, const int floor)
{
    // A floor other than the centre's own is written relative to the given centre but leaves
    // m_centre as it was.
    if (centre.z == floor)
        m_centre = centre;
    const int offset = centre.z - floor;
    Area area(*this, out);
    walkArea(area, centre.x + offset - m_range.left, centre.y + offset - m_range.top, floor, m_range.width(),
        m_range.height());
    area.close();
}

void Scene::writeTile(ByteWriter& out, const Position& position)
{
    Area area(*this, out);
    area.tile(position);
    area.close();
}

// Writes one thing of a tile. A creature's first appearance is written as new and later ones as
// known, so the lookup must come before the insert. An item without a type throws, since its
// record depends on the type's flags.
void Scene::writeThing(ByteWriter& out, const Thing& thing)
{
    if (thing.isCreature()) {
        const Creature& creature = m_world.creature(thing.creature);
        const bool known = m_known.contains(creature.id);
        writeCreature(out, m_profile, creature, known ? CreatureMarker::Known : CreatureMarker::New);
        m_known.insert(creature.id);
        return;
    }
    const ItemType* type = m_world.itemType(thing.item);
    if (!type)
        throw std::invalid_argument(fmt::format("no item type {}", thing.item));
    ItemDetails details;
    details.count = thing.count;
    writeItem(out, m_profile, *type, true, details);
}

// Must agree with the branches of writeRecord: a name listed here without a branch there ends in
// its closing throw.
const std::set<std::string>& Scene::recordNames()
{
    static const std::set<std::string> names { "item", "itemtail", "outfit", "outfitm", "creature", "icons",
        "paperdoll", "mapdesc", "strip", "floorup", "floordown", "floor", "tile" };
    return names;
}

// Resolves a creature value, taking the reference named by fallback when the layout gave none.
// Values other than integers raise a LayoutError, and an id the world lacks makes World::creature
// throw.
const Creature& Scene::creatureOf(const Value& value, const char* fallback)
{
    const Value id = value.kind == Value::Kind::None ? reference(fallback) : value;
    if (id.kind != Value::Kind::Int)
        throw layout::LayoutError("a creature is named by its id");
    return m_world.creature(static_cast<uint32_t>(id.integer));
}

// Writes the named record and returns the value the layout can go on with, such as the item's id
// or the creature's id; records with nothing to pass on return an empty value. Which of value and
// argument counts differs by record, as each branch shows.
Value Scene::writeRecord(const std::string& record, const Value& value, const Value& argument, ByteWriter& out)
{
    if (record == "item" || record == "itemtail") {
        // An "itemtail" takes its item from the argument, an "item" from the value; both fall back
        // on $item.
        Value item = record == "itemtail" ? argument : value;
        if (item.kind == Value::Kind::None)
            item = reference("item");
        const ItemType* type = m_world.itemType(static_cast<uint16_t>(item.integer));
        if (!type)
            throw layout::LayoutError(fmt::format("no item type {}", item.integer));
        ItemDetails details;
        details.count = item.count;
        writeItem(out, m_profile, *type, record == "item", details);
        return Value::of(item.integer);
    }
    if (record == "outfit" || record == "outfitm") {
        const Creature& creature = creatureOf(value, "player");
        writeOutfit(out, m_profile, creature.outfit, record == "outfitm");
        // The mount as the client now has it.
        return Value::of(record == "outfitm" && feature(12) ? creature.outfit.mount : 0);
    }
    if (record == "creature") {
        const Creature& creature = creatureOf(value, "creature");
        // Shares m_known with writeThing, so a creature sent in a map area is written as known
        // here, and the other way round.
        writeCreature(
            out, m_profile, creature, m_known.contains(creature.id) ? CreatureMarker::Known : CreatureMarker::New);
        m_known.insert(creature.id);
        return Value::of(creature.id);
    }
    if (record == "icons") {
        writeIcons(out, creatureOf(value, "creature").icons);
        return {};
    }
    if (record == "paperdoll") {
        // Without an integer value, paperdoll 1 is written.
        writePaperdoll(out, static_cast<uint16_t>(value.kind == Value::Kind::Int ? value.integer : 1));
        return {};
    }
    // A position left out means the current centre; a value of another kind is refused under the
    // record's name.
    auto position = [&](const Value& given) {
        const Value at = given.kind == Value::Kind::None ? reference("centre") : given;
        if (at.kind != Value::Kind::Pos)
            throw layout::LayoutError(record + " needs a position");
        return at.position;
    };
    if (record == "mapdesc") {
        writeMapDescription(out, position(argument));
        return {};
    }
    if (record == "strip") {
        writeStrip(out, static_cast<int>(value.integer));
        return {};
    }
    if (record == "floorup" || record == "floordown") {
        writeFloorChange(out, record == "floorup");
        return {};
    }
    if (record == "floor") {
        // The only record here that uses both inputs: the value is the centre and the argument the
        // floor.
        writeFloor(out, position(value), static_cast<int>(argument.integer));
        return {};
    }
    if (record == "tile") {
        writeTile(out, position(argument));
        return {};
    }
    throw layout::LayoutError("no record " + record);
}

bool Scene::classified(const int64_t itemId) const
{
    // The range is tested before the cast because narrowing would wrap: 65636 would otherwise be
    // looked up as item 100.
    const ItemType* type
        = itemId >= 0 && itemId <= UINT16_MAX ? m_world.itemType(static_cast<uint16_t>(itemId)) : nullptr;
    return type && type->classification != 0 && m_profile.usesAssets();
}

std::optional<uint8_t> Scene::modeByte(const int mode) const
{
    return messageModeByte(m_profile.protocolVersion, mode);
}

// Goes through the version's mode table backwards from modeByte. Several modes can be returned if
// they share the byte, and none if no mode uses it.
std::vector<int> Scene::modesOf(const uint8_t byte) const
{
    std::vector<int> modes;
    for (const auto& [mode, b] : messageModeTable(m_profile.protocolVersion))
        if (b == byte)
            modes.push_back(mode);
    return modes;
}

namespace {

// Picks items without the properties tested here, so $item and $item2 stand for ordinary things
// that can be carried.
bool plainItem(const ItemType& type)
{
    return type.pickupable && !type.container && !type.hasCount() && type.groundSpeed < 0 && !type.writable
        && !type.podium && type.classification == 0;
}

} // namespace

// Tries squares of growing size, 3 by 3 up to 9 by 9, each row by row from its smallest x and y,
// and returns the first match. Things on the tile other than a single ground item rule it out.
Position Scene::freeTile() const
{
    // The nearest tile south-east of the centre that holds a ground and nothing else.
    for (int distance = 1; distance <= 4; ++distance)
        for (int dy = -distance; dy <= distance; ++dy)
            for (int dx = -distance; dx <= distance; ++dx) {
                const Position at = m_centre.translated(dx, dy);
                const auto& stack = m_world.tile(at);
                if (stack.size() == 1 && !stack[0].isCreature() && m_world.itemType(stack[0].item)
                    && m_world.itemType(stack[0].item)->groundSpeed >= 0)
                    return at;
            }
    throw layout::LayoutError("no free tile near the centre");
}

// Finds a neighbouring tile, in the order east, south, west, north. A tile without a stack is no
// floor to stand on and does not count as open; a creature or a blocking item closes it.
Position Scene::stepFor(const Creature& creature) const
{
    static constexpr int steps[4][2] = { { 1, 0 }, { 0, 1 }, { -1, 0 }, { 0, -1 } };
    for (const auto& [dx, dy] : steps) {
        const Position at = creature.position.translated(dx, dy);
        const auto& stack = m_world.tile(at);
        const bool open = !stack.empty() && std::none_of(stack.begin(), stack.end(), [&](const Thing& thing) {
            const ItemType* type = thing.isCreature() ? nullptr : m_world.itemType(thing.item);
            return thing.isCreature() || (type && type->blocking);
        });
        if (open)
            return at;
    }
    throw layout::LayoutError(fmt::format("creature {} has nowhere to step", creature.id));
}

// Prefers the first creature of the kind, then any creature but the player, then the player, so it
// gives an id even in a world without the kind asked for.
uint32_t Scene::creatureOfKind(const int kind) const
{
    for (const auto& [id, creature] : m_world.creatures())
        if (id != m_world.playerId() && creature.kind == kind)
            return id;
    for (const auto& [id, creature] : m_world.creatures())
        if (id != m_world.playerId())
            return id;
    return m_world.playerId();
}

Value Scene::reference(const std::string& name)
{
    // Stored values come first, so setReference() can replace a built-in name until
    // clearReference() drops it.
    if (const auto found = m_references.find(name); found != m_references.end())
        return found->second;
    const World& world = m_world;
    // Returns the matching type after skip earlier matches. The count rises only when the test
    // passes, so a skip of 1 gives the second match.
    auto itemWhere = [&](const auto& test, const int skip = 0) {
        int seen = 0;
        for (const ItemType& type : world.itemTypes())
            if (test(type) && seen++ == skip)
                return Value::item(type.id);
        throw layout::LayoutError("the world has no item for $" + name);
    };
    if (name == "player")
        return Value::of(world.playerId());
    if (name == "playerName")
        return Value::of(world.player().name);
    if (name == "centre")
        return Value::of(m_centre);
    if (name == "playerPosition")
        return Value::of(world.player().position);
    // Floor 0 has nothing above it, so there the floor below, 1, is given instead.
    if (name == "upperFloor")
        return Value::of(m_centre.z > 0 ? m_centre.z - 1 : m_centre.z + 1);
    if (name == "centreEast")
        return Value::of(m_centre.translated(2, 1));
    if (name == "tile") {
        // Fixed at first use: the things added, changed and removed there must stay on one tile.
        const Value tile = Value::of(freeTile());
        m_references[name] = tile;
        return tile;
    }
    if (name == "creature")
        return Value::of(creatureOfKind(1));
    if (name == "npc")
        return Value::of(creatureOfKind(2));
    if (name == "creatureStep")
        return Value::of(stepFor(world.creature(creatureOfKind(1))));
    if (name == "creaturePosition")
        return Value::of(world.creature(creatureOfKind(1)).position);
    if (name == "creatureStack")
        return Value::of(world.stackPosition(creatureOfKind(1)));
    if (name == "creatureHome") {
        // Where the creature stood before its first move; one that has not moved is at home where
        // it is now.
        const auto found = m_homes.find(creatureOfKind(1));
        return Value::of(found != m_homes.end() ? found->second : world.creature(creatureOfKind(1)).position);
    }
    if (name == "item")
        return itemWhere(plainItem);
    if (name == "item2")
        return itemWhere(plainItem, 1);
    if (name == "stackable")
        return itemWhere([](const ItemType& type) { return type.stackable; });
    if (name == "writable")
        return itemWhere([](const ItemType& type) { return type.writable > 0; });
    if (name == "classifiedItem") {
        // Falls through to a plain item when the profile uses no assets or no type is classified,
        // so the name still resolves.
        for (const ItemType& type : world.itemTypes())
            if (type.classification != 0 && m_profile.usesAssets())
                return Value::item(type.id);
        return itemWhere(plainItem);
    }
    if (name == "backpack" || name == "contents" || name == "contentCount") {
        // The backpack is what the inventory holds in slot 3.
        const auto slot = world.inventory().find(3);
        if (slot == world.inventory().end())
            throw layout::LayoutError("the world's inventory has no backpack");
        if (name == "backpack")
            return Value::item(slot->second.item);
        if (name == "contentCount")
            return Value::of(static_cast<int64_t>(slot->second.contents.size()));
        Value list;
        list.kind = Value::Kind::List;
        for (const Thing& thing : slot->second.contents)
            list.list.push_back(Value::item(thing.item, thing.count));
        return list;
    }
    if (name == "lookType")
        return Value::of(world.player().outfit.lookType);
    // Effects and missiles are numbered from 1 in the files that World writes.
    if (name == "effect" || name == "missile")
        return Value::of(1);
    // A constant instead of the clock, so that the value is the same in each run.
    if (name == "time")
        return Value::of(int64_t { 1700000000 });
    if (name == "random")
        return Value::of(0x5A);
    if (name == "vip")
        return Value::of(int64_t { 0x10000099 });
    throw layout::LayoutError("no reference $" + name);
}

// Brings the world copy up to date with a sent body, using the fields its layout bound. Parsers
// not named here leave the scene alone. A missing field raises a LayoutError, while a stack
// position beyond the stack is passed over on changes and removals.
void Scene::apply(const std::string& parser, const layout::Bindings& bound)
{
    auto number = [&](const char* key) {
        const auto found = bound.find(key);
        if (found == bound.end())
            throw layout::LayoutError(parser + " names no field " + key);
        return found->second.integer;
    };
    auto at = [&](const char* key) {
        const auto found = bound.find(key);
        if (found == bound.end() || found->second.kind != Value::Kind::Pos)
            throw layout::LayoutError(parser + " names no position " + key);
        return found->second.position;
    };
    if (parser == "parseTileAddThing") {
        const Position p = at("p");
        Thing thing;
        thing.item = static_cast<uint16_t>(number("it"));
        auto& stack = m_world.tile(p);
        // A given stack position is capped at the stack's size, so 255 on a stack of three things
        // appends at index 3. Without one, the place follows from the thing's priority and the
        // client version.
        const int index = bound.contains("sp")
            ? std::min<int>(static_cast<int>(number("sp")), static_cast<int>(stack.size()))
            : m_world.insertIndex(p, thing, m_profile.clientVersion);
        stack.insert(stack.begin() + index, thing);
    } else if (parser == "parseTileTransformThing") {
        auto& stack = m_world.tile(at("p"));
        const auto index = static_cast<size_t>(number("sp"));
        if (index < stack.size()) {
            // Starts from a fresh Thing, so no count, contents or creature id of the old one
            // carries over.
            stack[index] = Thing {};
            stack[index].item = static_cast<uint16_t>(number("it"));
        }
    } else if (parser == "parseTileRemoveThing") {
        auto& stack = m_world.tile(at("p"));
        const auto index = static_cast<size_t>(number("sp"));
        if (index < stack.size())
            stack.erase(stack.begin() + static_cast<long>(index));
    } else if (parser == "parseCreatureMove") {
        uint32_t id = 0;
        if (bound.contains("cid")) {
            id = static_cast<uint32_t>(number("cid"));
        } else {
            const auto& stack = std::as_const(m_world).tile(at("p"));
            const auto index = static_cast<size_t>(number("sp"));
            // No creature at that place means nothing to move, so the scene stays as it is.
            if (index >= stack.size() || !stack[index].isCreature())
                return;
            id = stack[index].creature;
        }
        // Must run before the move, while the old position is still there. try_emplace keeps an
        // existing entry, so a second move does not overwrite the starting point.
        m_homes.try_emplace(id, m_world.creature(id).position);
        m_world.moveCreature(id, at("to"), m_profile.clientVersion);
    } else if (parser == "parseChangeMapAwareRange") {
        // Affects areas written from now on; the centre stays.
        m_range = AwareRange::fromSize(static_cast<int>(number("w")), static_cast<int>(number("h")));
    }
}

} // namespace gameserver
