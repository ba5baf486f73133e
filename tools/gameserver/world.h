// The stand-in's world, read from a small JSON file: the item types and the counts of outfit, effect and
// missile types (from which it writes the client's thing files through the fixture maker), the map's tiles,
// the creatures with the player among them, the inventory, and what the login must carry. Plain data; a
// connection copies it and changes its copy as the game goes on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bytes.h"
#include "profile.h"

namespace gameserver {

struct ItemType
{
    uint16_t id { 0 };
    std::string name;
    int groundSpeed { -1 }; // a ground when not -1
    bool border { false };
    bool bottom { false };
    bool top { false };
    bool container { false };
    bool stackable { false };
    bool fluid { false };
    bool splash { false };
    bool chargeable { false };
    bool podium { false };
    bool wearOut { false };
    bool clockExpire { false };
    bool expire { false };
    bool expireStop { false };
    bool pickupable { false };
    bool blocking { false };
    // The type flag of the item record's tenth field; no thing file can carry it.
    bool extraField { false };
    int writable { 0 }; // maximum text length of a writable item
    int phases { 1 };
    int classification { 0 }; // only the asset folder carries it
    int capacity { 8 }; // of a container
    int count { 1 }; // the count or sub-type written when none is given
    std::optional<std::pair<int, int>> light; // intensity, colour

    bool hasCount() const { return stackable || fluid || splash || chargeable; }
    // Stack priority: 0 ground, 1 border, 2 on bottom, 3 on top, 5 the common rest (4 is a creature's).
    int priority() const;
};

struct Outfit
{
    uint16_t lookType { 0 };
    uint16_t lookTypeEx { 0 }; // an item look when lookType is 0
    uint8_t head { 0 }, body { 0 }, legs { 0 }, feet { 0 }, addons { 0 };
    uint16_t mount { 0 };
    uint8_t mountHead { 0 }, mountBody { 0 }, mountLegs { 0 }, mountFeet { 0 };
    uint16_t wings { 0 }, aura { 0 }, effect { 0 };
    std::string shader {};
};

struct Icon
{
    uint8_t first { 0 };
    uint8_t second { 0 };
    uint16_t third { 0 };
};

struct Creature
{
    uint32_t id { 0 };
    std::string name {};
    int kind { 1 }; // 0 player, 1 monster, 2 NPC, 3 own summon, 4 other summon
    uint32_t master { 0 };
    Position position {};
    Outfit outfit {};
    int health { 100 };
    int direction { 2 };
    int speed { 220 };
    int lightIntensity { 0 };
    int lightColour { 0 };
    int skull { 0 };
    int shield { 0 };
    int emblem { 0 };
    int icon { 0 };
    int mark { 255 };
    bool unpassable { true };
    std::vector<Icon> icons {};
    std::vector<uint16_t> paperdolls {};
    std::string shader {};
    std::vector<uint16_t> attachedEffects {};
};

// One entry of a tile's stack: an item (with a count, and the contents of a container) or a creature.
struct Thing
{
    uint16_t item { 0 };
    int count { -1 };
    uint32_t creature { 0 };
    std::vector<Thing> contents;

    bool isCreature() const { return creature != 0; }
};

struct LoginData
{
    std::string account;
    std::string password;
    std::string character;
    std::string token;
    std::string sessionKey;
    uint16_t os { 10 };
    // The asset hash identifier the client sends from 1334, the thing-file signature's low half it sends
    // before: both follow from the files the world writes.
    std::string assetsHash { "7b0c4ad2 assets.json\n" };
    uint32_t datSignature { 0x4A10F0E1 };
};

class World
{
public:
    static World fromJson(const nlohmann::json& description);
    static World load(const std::filesystem::path& file);
    // The world of tools/gameserver/world.json, built into the stand-in.
    static World standard();
    static const char* standardText();

    const std::string& name() const { return m_name; }
    const LoginData& login() const { return m_login; }
    LoginData& login() { return m_login; }

    const ItemType* itemType(uint16_t id) const;
    const std::vector<ItemType>& itemTypes() const { return m_items; }
    int outfitCount() const { return m_outfits; }
    int effectCount() const { return m_effects; }
    int missileCount() const { return m_missiles; }

    uint32_t playerId() const { return m_player; }
    const Creature& player() const { return creature(m_player); }
    const Creature& creature(uint32_t id) const;
    Creature& creature(uint32_t id);
    bool hasCreature(uint32_t id) const { return m_creatures.contains(id); }
    const std::map<uint32_t, Creature>& creatures() const { return m_creatures; }

    // The stack of a tile, bottom first; empty for a tile with nothing on it.
    const std::vector<Thing>& tile(const Position& position) const;
    std::vector<Thing>& tile(const Position& position) { return m_tiles[position]; }
    // Where the client puts a new thing on its tile when the server names no stack position: after the
    // things of its priority, except that a common item (and a creature below client version 854) goes before
    // the first of them.
    int insertIndex(const Position& position, const Thing& thing, uint16_t clientVersion) const;
    int priorityOf(const Thing& thing) const;
    // A creature's stack position on its tile; -1 when it is not there.
    int stackPosition(uint32_t creatureId) const;
    void moveCreature(uint32_t id, const Position& to, uint16_t clientVersion);

    const std::map<int, Thing>& inventory() const { return m_inventory; }

    // The client's thing files for the profile: the classic thing-type and sprite files <name>.dat and
    // <name>.spr below 1281, an asset folder (catalogue, appearances, sprite sheets, static data, hash file)
    // from it. Every sprite is one colour that the fixture maker's spriteColor gives its id.
    void writeThingFiles(
        const std::filesystem::path& folder, const Profile& profile, const std::string& name = "Vorlen") const;
    // The sprite id of a type's first sprite (category 0 items, 1 outfits), the one its colour comes from.
    uint32_t firstSprite(int category, uint16_t id) const;

private:
    void placeCreatures();

    std::string m_name;
    LoginData m_login;
    std::vector<ItemType> m_items; // by id - 100
    int m_outfits { 0 };
    int m_effects { 0 };
    int m_missiles { 0 };
    uint32_t m_player { 0 };
    std::map<uint32_t, Creature> m_creatures;
    std::map<Position, std::vector<Thing>> m_tiles;
    std::map<int, Thing> m_inventory;
};

} // namespace gameserver
