// The stand-in's picture of one connection's game: its own copy of the world as the client should now see it
// (tiles, creature positions), the map's centre and aware range, the creatures the client knows, and the
// references that catalogue layouts name ($player, $tile, ...). It writes the map areas of the map messages,
// with one skip counter across every tile and floor of a message, and moves the centre as they do. Used on
// the thread of the server that owns it.
#pragma once

#include <map>
#include <set>
#include <string>

#include "layout.h"
#include "profile.h"
#include "records.h"
#include "world.h"

namespace gameserver {

struct AwareRange
{
    int left { 8 };
    int top { 6 };
    int right { 9 };
    int bottom { 7 };

    int width() const { return left + right + 1; }
    int height() const { return top + bottom + 1; }
    // The range a width and height message gives; a 0 counts as 1.
    static AwareRange fromSize(int width, int height);
};

// The floors of the map as both sides count them.
inline constexpr int SeaFloor = 7;
inline constexpr int UndergroundRange = 2;
inline constexpr int HighestFloor = 15;

class Scene : public layout::Context
{
public:
    Scene(const World& world, const Profile& profile);

    const Profile& profile() const { return m_profile; }
    World& world() { return m_world; }
    const World& world() const { return m_world; }

    const Position& centre() const { return m_centre; }
    void setCentre(const Position& centre) { m_centre = centre; }
    const AwareRange& range() const { return m_range; }
    void setRange(const AwareRange& range) { m_range = range; }
    bool knows(uint32_t creatureId) const { return m_known.contains(creatureId); }

    // A reference of a layout, or one set here for the next bodies (a reply's fields, say).
    void setReference(const std::string& name, layout::Value value) { m_references[name] = std::move(value); }
    void clearReference(const std::string& name) { m_references.erase(name); }

    // Map areas: the full description around a centre, which becomes the map's centre; the strip of a
    // one-tile move (0 north, 1 east, 2 south, 3 west) from the centre, which then moves; the floors of a
    // change up or down; one floor of a floor description; one tile. Each writes one skip-counted run.
    void writeMapDescription(ByteWriter& out, const Position& centre);
    void writeStrip(ByteWriter& out, int direction);
    void writeFloorChange(ByteWriter& out, bool up);
    void writeFloor(ByteWriter& out, const Position& centre, int floor);
    void writeTile(ByteWriter& out, const Position& position);
    void writeThing(ByteWriter& out, const Thing& thing);

    // layout::Context
    uint16_t clientVersion() const override { return m_profile.clientVersion; }
    uint16_t protocolVersion() const override { return m_profile.protocolVersion; }
    bool feature(int number) const override { return m_profile.feature(number); }
    layout::Value reference(const std::string& name) override;
    bool classified(int64_t itemId) const override;
    std::optional<uint8_t> modeByte(int mode) const override;
    std::vector<int> modesOf(uint8_t byte) const override;
    layout::Value writeRecord(
        const std::string& record, const layout::Value& value, const layout::Value& argument, ByteWriter& out) override;

    // What a sent body changes on the map as the client sees it, by its parser: things added, changed and
    // removed on a tile, a creature moved, the aware range.
    void apply(const std::string& parser, const layout::Bindings& bound);

    // The record names the layouts may use.
    static const std::set<std::string>& recordNames();

private:
    class Area;
    // The floors a description around z holds, in reading order.
    static std::vector<int> floorsAround(int z);
    // A tile of the area at (x, y) on a floor, as a column-outer walk over width by height.
    void walkArea(Area& area, int x, int y, int floor, int width, int height);
    const Creature& creatureOf(const layout::Value& value, const char* fallback);
    Position freeTile() const;
    Position stepFor(const Creature& creature) const;
    uint32_t creatureOfKind(int kind) const;

    World m_world;
    Profile m_profile;
    Position m_centre;
    AwareRange m_range;
    std::set<uint32_t> m_known;
    std::map<std::string, layout::Value> m_references;
    // Where moved creatures started.
    std::map<uint32_t, Position> m_homes;
};

} // namespace gameserver
