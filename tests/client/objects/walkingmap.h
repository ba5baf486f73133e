// A map as walking creatures see it, for tests and benchmarks: tiles made on demand with a ground
// speed each, and the camera and tile notifications written down.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <client/core/position.h>
#include <client/objects/creaturemap.h>

namespace objectstest {

// Stands in for the game map while creatures walk, and records what they tell it. A WalkingMap
// registers itself as the current CreatureMap on construction and clears that on destruction, so
// keep one alive at a time, for as long as creatures walk. Tiles appear on first demand and list
// the creatures walking on them, while camera moves and tile updates pile up in order until the
// test clears them.
class RecordingTile : public WalkingTile
{
public:
    explicit RecordingTile(const Position& position)
        : m_position(position)
    { }
    // Raw pointers serve for comparison; the list does not keep a creature alive.
    void addWalkingCreature(const CreaturePtr& creature) override { walking.push_back(creature.get()); }
    // Drops every entry for the creature, so one removal also undoes a repeated add.
    void removeWalkingCreature(const CreaturePtr& creature) override { std::erase(walking, creature.get()); }
    const Position& getPosition() const override { return m_position; }

    std::vector<const Creature*> walking;

private:
    Position m_position;
};

class WalkingMap : public CreatureMap
{
public:
    WalkingMap() { CreatureMap::set(this); }
    ~WalkingMap() override { CreatureMap::set(nullptr); }

    void setGround(const Position& position, const uint16_t speed)
    {
        // Ensures that a position given a speed also has a tile.
        getOrCreateTile(position);
        m_tiles[position].groundSpeed = speed;
    }
    uint16_t getGroundSpeed(const Position& position) override
    {
        const auto it = m_tiles.find(position);
        // An unknown position answers 0 and is not added to the map.
        return it == m_tiles.end() ? 0 : it->second.groundSpeed;
    }
    WalkingTilePtr getTile(const Position& position) override { return tile(position); }
    WalkingTilePtr getOrCreateTile(const Position& position) override
    {
        // This reference lasts only until the next insertion into m_tiles, which may move its
        // entries.
        std::shared_ptr<RecordingTile>& entry = m_tiles[position].tile;
        if (!entry)
            entry = std::make_shared<RecordingTile>(position);
        return entry;
    }
    // Looks up without creating, and keeps the concrete type so that tests can read the walking
    // list.
    std::shared_ptr<RecordingTile> tile(const Position& position) const
    {
        const auto it = m_tiles.find(position);
        return it == m_tiles.end() ? nullptr : it->second.tile;
    }
    void notifyCameraMove(const Point& offset) override { cameraMoves.push_back(offset); }
    void notifyWalkingTileUpdate(const Position& position, const CreaturePtr&) override
    {
        tileUpdates.push_back(position);
    }
    uint8_t getAwareRangeLeft() const override { return 9; }
    uint8_t getAwareRangeTop() const override { return 7; }

    std::vector<Point> cameraMoves;
    std::vector<Position> tileUpdates;

private:
    // The map's own blocks index by arithmetic; a well-mixed hash keeps this stand-in as cheap.
    struct Hash
    {
        size_t operator()(const Position& p) const { return absl::HashOf(p.x, p.y, p.z); }
    };
    struct Entry
    {
        std::shared_ptr<RecordingTile> tile;
        uint16_t groundSpeed { 0 };
    };
    absl::flat_hash_map<Position, Entry, Hash> m_tiles;
};

} // namespace objectstest
