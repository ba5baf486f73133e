/*
 * Builds the game world from a JSON description, keeps its tile stacks in order, and writes client
 * thing files for its types. World::fromJson reads items, map and creatures, checks them against
 * each other and only then puts the creatures on their tiles. From there insertIndex decides where
 * a thing belongs in a stack, and moveCreature uses it to keep stacks and creature positions in
 * step. writeThingFiles numbers sprites in the same order that firstSprite counts them, so the two
 * must change together.
 */
#include "world.h"

#include <fstream>
#include <stdexcept>

#include <fmt/format.h>

#include <tools/fixturemaker/assetwriter.h>
#include <tools/fixturemaker/fixtureset.h>
#include <tools/fixturemaker/sprwriter.h>

namespace gameserver {

namespace {

using nlohmann::json;

// The fallback covers only an absent key. A key that is present with an unsuitable type, null
// among them, throws from the JSON library instead of being replaced.
template <typename T> T valueOr(const json& object, const char* key, const T fallback)
{
    const auto found = object.find(key);
    return found == object.end() ? fallback : found->get<T>();
}

// Takes exactly three entries, as in [100, 100, 7].
Position positionFrom(const json& value)
{
    if (!value.is_array() || value.size() != 3)
        throw std::invalid_argument("a position is a list of x, y and z");
    return { value[0].get<int>(), value[1].get<int>(), value[2].get<int>() };
}

// Reads one item type; only "id" is required. Ids below 100 are refused later by fromJson, not
// here.
ItemType itemFrom(const json& object)
{
    ItemType type;
    type.id = object.at("id").get<uint16_t>();
    type.name = valueOr<std::string>(object, "name", "");
    // The default of -1 marks an item that is no ground, since 0 is itself a ground speed; tests
    // elsewhere therefore compare with zero instead of testing for truth.
    type.groundSpeed = valueOr<int>(object, "ground", -1);
    type.border = valueOr<bool>(object, "border", false);
    type.bottom = valueOr<bool>(object, "bottom", false);
    type.top = valueOr<bool>(object, "top", false);
    type.container = valueOr<bool>(object, "container", false);
    type.stackable = valueOr<bool>(object, "stackable", false);
    type.fluid = valueOr<bool>(object, "fluid", false);
    type.splash = valueOr<bool>(object, "splash", false);
    type.chargeable = valueOr<bool>(object, "chargeable", false);
    type.podium = valueOr<bool>(object, "podium", false);
    type.wearOut = valueOr<bool>(object, "wearOut", false);
    type.clockExpire = valueOr<bool>(object, "clockExpire", false);
    type.expire = valueOr<bool>(object, "expire", false);
    type.expireStop = valueOr<bool>(object, "expireStop", false);
    type.pickupable = valueOr<bool>(object, "pickupable", false);
    type.blocking = valueOr<bool>(object, "blocking", false);
    type.extraField = valueOr<bool>(object, "extraField", false);
    type.writable = valueOr<int>(object, "writable", 0);
    type.phases = valueOr<int>(object, "phases", 1);
    type.classification = valueOr<int>(object, "classification", 0);
    type.capacity = valueOr<int>(object, "capacity", 8);
    type.count = valueOr<int>(object, "count", 1);
    // The pair is brightness, then colour, the order in which the asset writer uses it.
    if (const auto light = object.find("light"); light != object.end())
        type.light = std::make_pair((*light)[0].get<int>(), (*light)[1].get<int>());
    // At least one phase is needed for an item to have a sprite, and the older file format stores
    // the count in one byte, where 256 would turn into 0.
    if (type.phases < 1 || type.phases > 255)
        throw std::invalid_argument(fmt::format("item {} has {} phases", type.id, type.phases));
    return type;
}

Outfit outfitFrom(const json& object)
{
    Outfit outfit;
    outfit.lookType = valueOr<uint16_t>(object, "lookType", 0);
    outfit.lookTypeEx = valueOr<uint16_t>(object, "lookTypeEx", 0);
    outfit.head = valueOr<uint8_t>(object, "head", 0);
    outfit.body = valueOr<uint8_t>(object, "body", 0);
    outfit.legs = valueOr<uint8_t>(object, "legs", 0);
    outfit.feet = valueOr<uint8_t>(object, "feet", 0);
    outfit.addons = valueOr<uint8_t>(object, "addons", 0);
    outfit.mount = valueOr<uint16_t>(object, "mount", 0);
    outfit.mountHead = valueOr<uint8_t>(object, "mountHead", 0);
    outfit.mountBody = valueOr<uint8_t>(object, "mountBody", 0);
    outfit.mountLegs = valueOr<uint8_t>(object, "mountLegs", 0);
    outfit.mountFeet = valueOr<uint8_t>(object, "mountFeet", 0);
    outfit.wings = valueOr<uint16_t>(object, "wings", 0);
    outfit.aura = valueOr<uint16_t>(object, "aura", 0);
    outfit.effect = valueOr<uint16_t>(object, "effect", 0);
    outfit.shader = valueOr<std::string>(object, "shader", "");
    return outfit;
}

// Reads one creature; "id", "name" and "position" are required and throw when absent, while the
// rest have defaults.
Creature creatureFrom(const json& object)
{
    Creature creature;
    creature.id = object.at("id").get<uint32_t>();
    creature.name = object.at("name").get<std::string>();
    // Kind 1 is what the scene's $creature reference looks for first, and kind 2 what $npc does.
    creature.kind = valueOr<int>(object, "kind", 1);
    creature.master = valueOr<uint32_t>(object, "master", 0);
    creature.position = positionFrom(object.at("position"));
    if (const auto outfit = object.find("outfit"); outfit != object.end())
        creature.outfit = outfitFrom(*outfit);
    creature.health = valueOr<int>(object, "health", 100);
    creature.direction = valueOr<int>(object, "direction", 2);
    creature.speed = valueOr<int>(object, "speed", 220);
    if (const auto light = object.find("light"); light != object.end()) {
        creature.lightIntensity = (*light)[0].get<int>();
        creature.lightColour = (*light)[1].get<int>();
    }
    creature.skull = valueOr<int>(object, "skull", 0);
    creature.shield = valueOr<int>(object, "shield", 0);
    creature.emblem = valueOr<int>(object, "emblem", 0);
    creature.icon = valueOr<int>(object, "icon", 0);
    creature.mark = valueOr<int>(object, "mark", 255);
    creature.unpassable = valueOr<bool>(object, "unpassable", true);
    // An icon is a list of three numbers, the first two of one byte and the third of two; a
    // shorter list throws.
    for (const auto& icon : object.value("icons", json::array()))
        creature.icons.push_back({ icon.at(0).get<uint8_t>(), icon.at(1).get<uint8_t>(), icon.at(2).get<uint16_t>() });
    creature.paperdolls = valueOr<std::vector<uint16_t>>(object, "paperdolls", {});
    creature.shader = valueOr<std::string>(object, "shader", "");
    creature.attachedEffects = valueOr<std::vector<uint16_t>>(object, "attachedEffects", {});
    return creature;
}

// Reads a thing as a bare item id or as an object. The object form can add a count and contents,
// whose entries take either form again, so containers can nest: {"id": 200, "contents": [201,
// {"id": 202, "count": 5}]}.
Thing thingFrom(const json& value)
{
    Thing thing;
    if (value.is_number()) {
        thing.item = value.get<uint16_t>();
        return thing;
    }
    thing.item = value.at("id").get<uint16_t>();
    // An absent count is kept as -1, which differs from an explicit 0.
    thing.count = valueOr<int>(value, "count", -1);
    for (const auto& inner : value.value("contents", json::array()))
        thing.contents.push_back(thingFrom(inner));
    return thing;
}

// List order becomes stack order, the first entry at index 0. Nothing is sorted by priority, so
// the description must already list its things that way.
std::vector<Thing> stackFrom(const json& list)
{
    std::vector<Thing> stack;
    for (const auto& entry : list)
        stack.push_back(thingFrom(entry));
    return stack;
}

// Attribute codes as the fixture maker names them.
enum Attr : int
{
    Ground = 0,
    Border = 1,
    Bottom = 2,
    Top = 3,
    Container = 4,
    Stackable = 5,
    Writable = 8,
    Fluid = 10,
    Splash = 11,
    Blocking = 12,
    Pickupable = 16,
    Light = 21,
    Chargeable = 254,
};

fixtures::AttrSpec attr(const int code, std::vector<int> values = {})
{
    return { code, std::move(values), {} };
}

} // namespace

// The item's rank in a stack, lowest first. The first matching flag wins, so a ground that is also
// a border ranks 0. The gap at 4 belongs to creatures, as priorityOf shows.
int ItemType::priority() const
{
    if (groundSpeed >= 0)
        return 0;
    if (border)
        return 1;
    if (bottom)
        return 2;
    if (top)
        return 3;
    return 5;
}

// Reads the sections in an order that matters: item types before the check of the map's stacks,
// and creatures before the player is looked up among them. Errors in the description throw, so no
// half-read world is returned.
World World::fromJson(const json& description)
{
    World world;
    world.m_name = valueOr<std::string>(description, "name", "Vorlen");
    if (const auto login = description.find("login"); login != description.end()) {
        world.m_login.account = valueOr<std::string>(*login, "account", "");
        world.m_login.password = valueOr<std::string>(*login, "password", "");
        world.m_login.character = valueOr<std::string>(*login, "character", "");
        world.m_login.token = valueOr<std::string>(*login, "token", "");
        world.m_login.sessionKey = valueOr<std::string>(*login, "sessionKey", "");
        // These three fall back on the values the login structure starts with, not on zero or an
        // empty text.
        world.m_login.os = valueOr<uint16_t>(*login, "os", world.m_login.os);
        world.m_login.assetsHash = valueOr<std::string>(*login, "assetsHash", world.m_login.assetsHash);
        world.m_login.datSignature = valueOr<uint32_t>(*login, "datSignature", world.m_login.datSignature);
    }
    for (const auto& entry : description.value("items", json::array())) {
        ItemType type = itemFrom(entry);
        if (type.id < 100)
            throw std::invalid_argument(fmt::format("item ids start at 100, not {}", type.id));
        // Types are stored by id with 100 at index 0, so itemType needs no search.
        const size_t index = type.id - 100u;
        // Items may come in any order and with gaps. Ids 100 and then 103 grow the list to four,
        // with default types at 101 and 102; a later entry for 101 replaces its filler. If an id
        // is given twice, the last entry stays.
        if (world.m_items.size() <= index) {
            const size_t first = world.m_items.size();
            world.m_items.resize(index + 1);
            // Fillers need their own ids as well, since they are written to the thing files and
            // counted for sprites like described types.
            for (size_t i = first; i < world.m_items.size(); ++i)
                world.m_items[i].id = static_cast<uint16_t>(100 + i);
        }
        world.m_items[index] = std::move(type);
    }
    world.m_outfits = valueOr<int>(description, "outfits", 1);
    world.m_effects = valueOr<int>(description, "effects", 1);
    world.m_missiles = valueOr<int>(description, "missiles", 1);

    // An entry covers one position through "at" or a box through "from" and "to". Later entries
    // replace the whole stack of a position, so a floor can be laid as a box first and single
    // tiles set afterwards.
    for (const auto& entry : description.value("map", json::array())) {
        const std::vector<Thing> stack = stackFrom(entry.at("items"));
        if (const auto at = entry.find("at"); at != entry.end()) {
            world.m_tiles[positionFrom(*at)] = stack;
            continue;
        }
        const Position from = positionFrom(entry.at("from")), to = positionFrom(entry.at("to"));
        // The corners may come in either order and both belong to the box: from x 5 to x 3 fills
        // 3, 4 and 5.
        for (int z = std::min(from.z, to.z); z <= std::max(from.z, to.z); ++z)
            for (int y = std::min(from.y, to.y); y <= std::max(from.y, to.y); ++y)
                for (int x = std::min(from.x, to.x); x <= std::max(from.x, to.x); ++x)
                    world.m_tiles[{ x, y, z }] = stack;
    }
    for (const auto& entry : description.value("creatures", json::array())) {
        Creature creature = creatureFrom(entry);
        // The id is copied first because the next line moves the creature away.
        const uint32_t id = creature.id;
        world.m_creatures[id] = std::move(creature);
    }
    world.m_player = valueOr<uint32_t>(description, "player", 0);
    // Code that asks for the player can then count on finding one. Without a "player" key the id
    // is 0, which passes only if a creature has that id.
    if (!world.m_creatures.contains(world.m_player))
        throw std::invalid_argument("the world's player is none of its creatures");
    // The entry serves twice: "slot" gives its place, and the same object is read as the thing
    // itself, contents included.
    for (const auto& entry : description.value("inventory", json::array()))
        world.m_inventory[entry.at("slot").get<int>()] = thingFrom(entry);

    auto checkThing = [&](const Thing& thing) {
        if (!world.itemType(thing.item))
            throw std::invalid_argument(fmt::format("the map names item {}, which is no item type", thing.item));
    };
    // An unknown item stops the load here, where the message can name it, instead of failing later
    // while a tile is written.
    for (const auto& [position, stack] : world.m_tiles)
        for (const Thing& thing : stack)
            checkThing(thing);
    // Must follow the check above, which looks up an item type for every thing in the stacks; a
    // creature's entry holds a creature id instead.
    world.placeCreatures();
    return world;
}

// Throws if the file cannot be opened, and the JSON parser throws if its text is malformed.
World World::load(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("unable to read " + file.string());
    return fromJson(json::parse(in));
}

World World::standard()
{
    return fromJson(json::parse(standardText()));
}

// Adds an entry for each creature to the stack at its position. Each insertion counts those before
// it, so creatures sharing a tile stand in the order of m_creatures.
void World::placeCreatures()
{
    for (const auto& [id, creature] : m_creatures) {
        Thing thing;
        thing.creature = id;
        // Creates the stack if the map has none there; the creature is then its only thing.
        auto& stack = m_tiles[creature.position];
        // The world's own stacks are sent with their stack positions; creatures join them after the things of
        // their priority.
        stack.insert(stack.begin() + insertIndex(creature.position, thing, 854), thing);
    }
}

// Returns null for an id below 100 or beyond the last type. An id in a gap does get a type, the
// filler made while loading. The pointer leads into m_items, so it holds only while that list is
// not resized.
const ItemType* World::itemType(const uint16_t id) const
{
    if (id < 100 || id - 100u >= m_items.size())
        return nullptr;
    return &m_items[id - 100u];
}

// Throws for an unknown id, so callers get a reference they need not test.
const Creature& World::creature(const uint32_t id) const
{
    const auto found = m_creatures.find(id);
    if (found == m_creatures.end())
        throw std::out_of_range(fmt::format("no creature {}", id));
    return found->second;
}

Creature& World::creature(const uint32_t id)
{
    // Reuses the const lookup and its throw. Casting const away is allowed because this overload
    // runs only on a world that is not const itself.
    return const_cast<Creature&>(static_cast<const World&>(*this).creature(id));
}

const std::vector<Thing>& World::tile(const Position& position) const
{
    // Static, so that the returned reference stays valid after the call, and shared by all
    // positions without a stack.
    static const std::vector<Thing> none;
    const auto found = m_tiles.find(position);
    return found == m_tiles.end() ? none : found->second;
}

// Ranks any thing for insertIndex: creatures take 4, between the top items at 3 and the ordinary
// ones at 5. An item without a type counts as ordinary.
int World::priorityOf(const Thing& thing) const
{
    if (thing.isCreature())
        return 4;
    const ItemType* type = itemType(thing.item);
    return type ? type->priority() : 5;
}

// Finds the index at which a thing joins a stack. Take ground 0, border 1, creature 4, item 5:
// another ordinary item goes before its equals, at index 3. A second creature goes after the first
// for version 854, also at 3, but before it for 853, at 2.
int World::insertIndex(const Position& position, const Thing& thing, const uint16_t clientVersion) const
{
    const auto& stack = tile(position);
    const int priority = priorityOf(thing);
    const bool beforeEquals = priority == 5 || (priority == 4 && clientVersion < 854);
    for (size_t i = 0; i < stack.size(); ++i) {
        const int other = priorityOf(stack[i]);
        // Stops at the first equal when newcomers go before their equals, otherwise at the first
        // of higher rank; if there is none, the thing goes to the end.
        if (beforeEquals ? other >= priority : other > priority)
            return static_cast<int>(i);
    }
    return static_cast<int>(stack.size());
}

// The creature's index on its tile, or -1 when the id is unknown or the stack does not hold it.
int World::stackPosition(const uint32_t creatureId) const
{
    const auto found = m_creatures.find(creatureId);
    if (found == m_creatures.end())
        return -1;
    const auto& stack = tile(found->second.position);
    for (size_t i = 0; i < stack.size(); ++i)
        if (stack[i].creature == creatureId)
            return static_cast<int>(i);
    return -1;
}

// Takes the creature off its old stack, updates its position and inserts it at the new one, so
// position and stacks agree afterwards. An unknown id throws before anything changes.
void World::moveCreature(const uint32_t id, const Position& to, const uint16_t clientVersion)
{
    Creature& moved = creature(id);
    auto& from = m_tiles[moved.position];
    // Removed before the new index is worked out, so that on a move to the same tile the old entry
    // neither counts nor remains as a duplicate.
    std::erase_if(from, [&](const Thing& thing) { return thing.creature == id; });
    moved.position = to;
    Thing thing;
    thing.creature = id;
    auto& stack = m_tiles[to];
    stack.insert(stack.begin() + insertIndex(to, thing, clientVersion), thing);
}

// Gives the first sprite of a type by adding up all that are numbered before it. Items with 1, 3
// and 1 phases start at 1, 2 and 5; two outfits follow at 6 and 10, effects start at 14, and after
// three effects the first missile has 17. Categories are 0 items, 1 outfits, 2 effects and 3
// missiles, and an id outside its category throws.
uint32_t World::firstSprite(const int category, const uint16_t id) const
{
    uint32_t next = 1;
    for (const ItemType& type : m_items) {
        // For the other categories this loop finds no match and just adds up the sprites of all
        // items.
        if (category == 0 && type.id == id)
            return next;
        next += static_cast<uint32_t>(type.phases);
    }
    // An outfit has one sprite for each of the four directions.
    if (category == 1 && id >= 1 && id <= m_outfits)
        return next + (id - 1u) * 4;
    next += static_cast<uint32_t>(m_outfits) * 4;
    if (category == 2 && id >= 1 && id <= m_effects)
        return next + id - 1u;
    next += static_cast<uint32_t>(m_effects);
    if (category == 3 && id >= 1 && id <= m_missiles)
        return next + id - 1u;
    throw std::out_of_range(fmt::format("no thing type {} of category {}", id, category));
}

// Writes the world's types as a client's data files, in the older format or as an asset folder,
// whichever the profile uses. All types are checked first, so a refused one throws before any file
// is written.
void World::writeThingFiles(const std::filesystem::path& folder, const Profile& profile, const std::string& name) const
{
    // A flag that the profile's features put on the wire must reach the client's types, or the two sides
    // read different item records.
    for (const ItemType& type : m_items) {
        const auto refuse = [&](const char* what) {
            throw std::invalid_argument(
                fmt::format("item {} is {}, which the thing files of client version {} cannot say", type.id, what,
                    profile.clientVersion));
        };
        if (type.extraField && profile.feature(112))
            refuse("marked for the extra field");
        // Asset folders refuse chargeable items in any version, the older format only from version
        // 1000 on.
        if (profile.usesAssets() ? type.chargeable : type.chargeable && profile.clientVersion >= 1000)
            refuse("chargeable");
        if (!profile.usesAssets()) {
            // Each flag counts only together with its feature. Without the feature the type is
            // accepted and the flag simply stays out of the files.
            if ((type.podium && profile.feature(85)) || (type.classification && profile.feature(86))
                || (type.wearOut && profile.feature(87))
                || ((type.clockExpire || type.expire || type.expireStop) && profile.feature(88)))
                refuse("of the asset generation");
        }
    }

    // Runs on through items, outfits, effects and missiles in both formats. Changing that order,
    // or the number of sprites a type takes, breaks the agreement with firstSprite.
    uint32_t sprite = 1;
    if (!profile.usesAssets()) {
        fixtures::DatSpec spec;
        spec.signature = m_login.datSignature;
        spec.format = fixtures::DatFormat::forVersion(profile.clientVersion);
        for (const ItemType& type : m_items) {
            fixtures::ThingSpec thing;
            // Tested against zero so that a ground with speed 0 still gets its attribute.
            if (type.groundSpeed >= 0)
                thing.attrs.push_back(attr(Ground, { type.groundSpeed }));
            if (type.border)
                thing.attrs.push_back(attr(Border));
            if (type.bottom)
                thing.attrs.push_back(attr(Bottom));
            if (type.top)
                thing.attrs.push_back(attr(Top));
            if (type.container)
                thing.attrs.push_back(attr(Container));
            if (type.stackable)
                thing.attrs.push_back(attr(Stackable));
            if (type.writable)
                thing.attrs.push_back(attr(Writable, { type.writable }));
            if (type.fluid)
                thing.attrs.push_back(attr(Fluid));
            if (type.splash)
                thing.attrs.push_back(attr(Splash));
            if (type.blocking)
                thing.attrs.push_back(attr(Blocking));
            if (type.pickupable)
                thing.attrs.push_back(attr(Pickupable));
            if (type.light)
                thing.attrs.push_back(attr(Light, { type.light->first, type.light->second }));
            if (type.chargeable)
                thing.attrs.push_back(attr(Chargeable));
            auto& group = thing.groups.front();
            group.phases = static_cast<uint8_t>(type.phases);
            for (int p = 0; p < type.phases; ++p)
                group.sprites.push_back(sprite++);
            // Things carry no id here; their place in the list stands for it, which is why m_items
            // must have no gaps.
            spec.categories[0].push_back(std::move(thing));
        }
        for (int i = 0; i < m_outfits; ++i) {
            fixtures::ThingSpec thing;
            auto& group = thing.groups.front();
            // One pattern column for each direction, filled with four sprites in a row.
            group.patternX = 4;
            for (int d = 0; d < 4; ++d)
                group.sprites.push_back(sprite++);
            spec.categories[1].push_back(std::move(thing));
        }
        // Effects and missiles take one sprite each, with all effects numbered before the first
        // missile.
        for (int category = 2; category < 4; ++category)
            for (int i = 0; i < (category == 2 ? m_effects : m_missiles); ++i) {
                fixtures::ThingSpec thing;
                thing.groups.front().sprites.push_back(sprite++);
                spec.categories[category].push_back(std::move(thing));
            }
        fixtures::writeFixtureSet(folder, name, spec);
        return;
    }

    namespace pb = quarvel::protobuf::appearances;
    fixtures::AssetFolderSpec spec;
    spec.hash = m_login.assetsHash;
    // Adds one appearance to a list and takes its sprites from the shared counter, patternX for
    // each phase. The returned pointer belongs to the list and is used right away, before the next
    // one is added.
    auto add = [&](google::protobuf::RepeatedPtrField<pb::Appearance>* list, const uint32_t id, const int patternX,
                   const int phases) {
        pb::Appearance* appearance = list->Add();
        appearance->set_id(id);
        pb::SpriteInfo* info = appearance->add_frame_group()->mutable_sprite_info();
        info->set_pattern_width(static_cast<uint32_t>(patternX));
        info->set_pattern_height(1);
        info->set_pattern_depth(1);
        info->set_layers(1);
        for (int i = 0; i < patternX * phases; ++i)
            info->add_sprite_id(sprite++);
        // A type with a single phase gets no animation at all. Otherwise each phase has the same
        // minimum and maximum, so its duration is fixed.
        if (phases > 1)
            for (int p = 0; p < phases; ++p) {
                pb::SpritePhase* phase = info->mutable_animation()->add_sprite_phase();
                phase->set_duration_min(100);
                phase->set_duration_max(100);
            }
        return appearance;
    };
    for (const ItemType& type : m_items) {
        pb::Appearance* appearance = add(spec.appearances.mutable_object(), type.id, 1, type.phases);
        appearance->set_name(type.name);
        pb::AppearanceFlags* flags = appearance->mutable_flags();
        // The bank entry's presence marks a ground, so it is set even for speed 0.
        if (type.groundSpeed >= 0)
            flags->mutable_bank()->set_waypoints(static_cast<uint32_t>(type.groundSpeed));
        if (type.border)
            flags->set_clip(true);
        if (type.bottom)
            flags->set_bottom(true);
        if (type.top)
            flags->set_top(true);
        if (type.container)
            flags->set_container(true);
        if (type.stackable)
            flags->set_cumulative(true);
        if (type.writable)
            flags->mutable_write()->set_max_text_length(static_cast<uint32_t>(type.writable));
        if (type.fluid)
            flags->set_liquidcontainer(true);
        if (type.splash)
            flags->set_liquidpool(true);
        if (type.blocking)
            flags->set_unpass(true);
        if (type.pickupable)
            flags->set_take(true);
        if (type.light) {
            flags->mutable_light()->set_brightness(static_cast<uint32_t>(type.light->first));
            flags->mutable_light()->set_color(static_cast<uint32_t>(type.light->second));
        }
        if (type.podium)
            flags->set_show_off_socket(true);
        if (type.wearOut)
            flags->set_wearout(true);
        if (type.clockExpire)
            flags->set_clockexpire(true);
        if (type.expire)
            flags->set_expire(true);
        if (type.expireStop)
            flags->set_expirestop(true);
        // A classification of 0 means none, and the entry is left out instead of being written as
        // 0.
        if (type.classification)
            flags->mutable_upgradeclassification()->set_upgrade_classification(
                static_cast<uint32_t>(type.classification));
    }
    // Ids start at 1, matching the lower bound that firstSprite accepts, and an outfit takes its
    // four directions as pattern columns.
    for (int i = 1; i <= m_outfits; ++i)
        add(spec.appearances.mutable_outfit(), static_cast<uint32_t>(i), 4, 1);
    for (int i = 1; i <= m_effects; ++i)
        add(spec.appearances.mutable_effect(), static_cast<uint32_t>(i), 1, 1);
    for (int i = 1; i <= m_missiles; ++i)
        add(spec.appearances.mutable_missile(), static_cast<uint32_t>(i), 1, 1);
    const uint32_t perSheet = static_cast<uint32_t>(fixtures::spritesPerSheet(0));
    // The counter now stands one past the last sprite used, hence the strict comparison. Each
    // sheet is declared with its full range even if the last is partly used: if 144 fitted on a
    // sheet, 145 sprites would give sheets 1 to 144 and 145 to 288.
    for (uint32_t first = 1; first < sprite; first += perSheet) {
        const uint32_t last = first + perSheet - 1;
        spec.sheets.push_back({ fmt::format("sprites-{}-{}.bmp.lzma", first, last), 0, first, last, true, {} });
    }
    fixtures::writeAssetFolder(folder, spec);
}

} // namespace gameserver
