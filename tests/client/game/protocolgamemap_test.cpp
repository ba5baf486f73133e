// The map and thing readers and the map, tile, effect and missile messages through the dispatcher:
// hand-made bodies over a small aware range, records of the stand-in's writers, and the stand-in's
// catalogue bodies at every profile, over thing types made from the stand-in's world.
#include <map>

#include <gtest/gtest.h>

#include <client/core/displaysettings.h>
#include <client/core/gameconfig.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/map/minimap.h>
#include <client/map/tile.h>
#include <client/objects/animatedtext.h>
#include <client/objects/creature.h>
#include <client/objects/effect.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/missile.h>
#include <framework/events/eventdispatcher.h>
#include <framework/stdext/exception.h>
#include <tools/gameserver/profile.h>
#include <tools/gameserver/records.h>
#include <tools/gameserver/world.h>

#include "client/game/gameeventtest.h"
#include "client/game/worldthings.h"

namespace {

// Item ids of the world; the plain ones have no field after their id.
constexpr uint16_t Plain[] = { 100, 101, 102, 107, 108, 109, 110, 117, 118 };
constexpr uint16_t Grass = 100;
constexpr uint16_t Sword = 108;
constexpr uint16_t Podium = 115;

class ProtocolGameMapTest : public WorldEventTest
{
protected:
    ProtocolGameMapTest()
        : WorldEventTest(
            { "onTeleport", "onMapKnown", "onMapDescription", "onMapChangeAwareRange", "onWorldLightChange" })
    { }

    void SetUp() override
    {
        WorldEventTest::SetUp();
        // Effects that arrive together all stay: no frame-rate optimisation drops a repeat.
        m_optimized = g_displaySettings.isOptimized();
        m_forced = g_displaySettings.isForcedEffectOptimization();
        g_displaySettings.optimize(false);
        g_displaySettings.forceEffectOptimization(false);
    }

    void TearDown() override
    {
        g_displaySettings.optimize(m_optimized);
        g_displaySettings.forceEffectOptimization(m_forced);
        WorldEventTest::TearDown();
    }

    bool m_optimized { false };
    bool m_forced { false };

    // A range of width × height tiles with the centre at its north-west corner.
    static void setRange(const int width, const int height)
    {
        g_map.setAwareRange({ 0, 0, static_cast<uint8_t>(width - 1), static_cast<uint8_t>(height - 1) });
    }

    static std::vector<uint16_t> itemIds(const Position& position)
    {
        std::vector<uint16_t> ids;
        if (const TilePtr& tile = g_map.getTile(position))
            for (const ThingPtr& thing : tile->getThings())
                ids.push_back(static_cast<uint16_t>(thing->isItem() ? thing->getId() : 0));
        return ids;
    }

    static void put(const uint16_t id, const Position& position) { g_map.addThing(Item::create(id), position); }

    // Dispatches the body alone; its events then run.
    static void dispatch(const ProtocolGamePtr& protocol, const std::string_view hex)
    {
        protocol->dispatchServerMessage(message(wire(hex)));
        g_dispatcher.poll();
    }
};

std::string hexOf(const gameserver::Bytes& bytes)
{
    std::string out;
    for (const uint8_t b : bytes)
        out += fmt::format("{:02x}", b);
    return out;
}

std::string u16(const int value)
{
    return fmt::format("{:02x}{:02x}", value & 0xFF, (value >> 8) & 0xFF);
}

std::string pos(const int x, const int y, const int z)
{
    return u16(x) + u16(y) + fmt::format("{:02x}", z);
}

TEST_F(ProtocolGameMapTest, FloorsAreReadFromTheCentreFloorWithAShiftPerFloor)
{
    setVersion(1098, {});
    struct Case
    {
        int z;
        std::vector<int> floors;
    };
    const std::vector<Case> cases {
        { 7, { 7, 6, 5, 4, 3, 2, 1, 0 } },
        { 0, { 7, 6, 5, 4, 3, 2, 1, 0 } },
        { 10, { 8, 9, 10, 11, 12 } },
        { 14, { 12, 13, 14, 15 } },
    };
    const auto protocol = ProtocolGame::create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        g_map.clean();
        // One tile a floor, each holding the item whose id tells the order it was read in.
        std::string body;
        for (size_t i = 0; i < c.floors.size(); ++i)
            body += u16(Plain[i]) + "00ff";
        const auto input = message(wire(body));
        protocol->setMapDescription(input, 100, 100, c.z, 1, 1);
        EXPECT_EQ(input->getUnreadSize(), 0);
        for (size_t i = 0; i < c.floors.size(); ++i) {
            const int offset = c.z - c.floors[i];
            EXPECT_EQ(itemIds({ 100 + offset, 100 + offset, static_cast<uint8_t>(c.floors[i]) }),
                std::vector<uint16_t> { Plain[i] })
                << "floor " << c.floors[i];
        }
    }
    EXPECT_GE(protocol->getMapUpdateStamp(), 0);
}

// A description cleans a tile and fills it again: to anyone who could tell, the position then holds a
// new tile. One held elsewhere stays the old, empty tile; one held by nothing comes back with nothing
// of its past (fill colour, selection, draw elevation); a record with nothing in it leaves no tile.
TEST_F(ProtocolGameMapTest, ARefilledTileIsANewTileToAnyoneWhoCouldTell)
{
    setVersion(1098, {});
    const Position at(100, 100, 7);
    struct Case
    {
        const char* name;
        bool held;
        std::vector<uint16_t> stack;
    };
    const std::vector<Case> cases { { "held", true, { Grass, Sword } }, { "free", false, { Grass, Sword } },
        { "free, emptied", false, {} }, { "held, emptied", true, {} }, { "free, other things", false, { 107 } } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_map.clean();
        put(Grass, at);
        put(101, at);
        ASSERT_NE(g_map.getTile(at), nullptr);
        g_map.getTile(at)->setFill(Color::red);
        g_map.getTile(at)->select(SelectFull);
        const TilePtr held = c.held ? g_map.getTile(at) : nullptr;

        std::string body;
        for (const uint16_t id : c.stack)
            body += u16(id);
        const auto input = message(wire(body + "07ff"));
        ProtocolGame::create()->setMapDescription(input, 100, 100, 7, 1, 1);
        EXPECT_EQ(input->getUnreadSize(), 0);

        EXPECT_EQ(itemIds(at), c.stack);
        const TilePtr& tile = g_map.getTile(at);
        if (c.stack.empty()) {
            EXPECT_EQ(tile, nullptr);
        } else {
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->getFill(), Color::alpha);
            EXPECT_FALSE(tile->isSelected());
            for (int i = 0; i < tile->getThingCount(); ++i) {
                EXPECT_EQ(tile->getThing(i)->getStackPos(), i);
                EXPECT_FALSE(tile->getThing(i)->isMarked());
            }
        }
        if (c.held) {
            EXPECT_NE(tile, held);
            EXPECT_TRUE(held->isEmpty());
            EXPECT_EQ(held->getFill(), Color::red);
        }
    }
    EXPECT_TRUE(m_log.messages().empty());
}

TEST_F(ProtocolGameMapTest, SkipCountsCarryAcrossColumnsAndFloors)
{
    setVersion(1098, {});
    // 1 × 2 tiles on each of the 8 floors: the first tile, five cleaned (the rest of its column and
    // two floors), one tile and nine cleaned.
    const std::vector<Position> cleaned { { 100, 101, 7 }, { 101, 101, 6 }, { 101, 102, 6 }, { 102, 102, 5 },
        { 102, 103, 5 }, { 103, 104, 4 }, { 107, 108, 0 } };
    for (const Position& position : cleaned)
        put(Sword, position);
    const auto input = message(wire(u16(Grass) + "05ff" + u16(Sword) + "09ff"));
    ProtocolGame::create()->setMapDescription(input, 100, 100, 7, 1, 2);
    EXPECT_EQ(input->getUnreadSize(), 0);
    EXPECT_EQ(itemIds({ 100, 100, 7 }), std::vector<uint16_t> { Grass });
    EXPECT_EQ(itemIds({ 103, 103, 4 }), std::vector<uint16_t> { Sword });
    for (const Position& position : cleaned)
        EXPECT_TRUE(itemIds(position).empty()) << position.x << "," << position.y << "," << int(position.z);
    EXPECT_TRUE(m_log.messages().empty());
}

// A record fills its cleaned tile as adds one by one at the end of the stack would leave it: the same
// stack, stack positions, flags, choice of the thing a click takes and minimap record, also when the
// record breaks off (what was read stays, and the minimap hears of it).
TEST_F(ProtocolGameMapTest, ARecordFillsItsTileAsAddsOneByOne)
{
    setVersion(1098, {});
    const Position at(100, 100, 7);
    const Position reference(200, 200, 7);
    // The last record each of the two tiles gave the minimap: what the minimap holds for them. A tile
    // filled again with the record it already gave tells the minimap nothing new.
    std::optional<MinimapTile> atRecord, referenceRecord;
    g_map.setMinimapHook(
        [&](const Position& p, const MinimapTile& record) { (p == at ? atRecord : referenceRecord) = record; });
    const std::vector<std::vector<uint16_t>> stacks { { Grass, Sword, 101, 102 }, { Sword }, { 107, Grass, 109 },
        { Grass, 110, 117, 118, 101, 102, 107, 108 } };
    for (const std::vector<uint16_t>& stack : stacks) {
        SCOPED_TRACE(stack.size());
        for (const bool broken : { false, true }) {
            // What stood there before goes, bottom first, every item off the map.
            const ItemPtr old = Item::create(Sword);
            g_map.addThing(old, at);
            g_map.addThing(Item::create(Grass), at);
            std::string body;
            for (const uint16_t id : stack)
                body += u16(id);
            body += broken ? "ff7f" : "07ff";
            const auto input = message(wire(body));
            if (broken)
                EXPECT_THROW(ProtocolGame::create()->setMapDescription(input, 100, 100, 7, 1, 1), stdext::exception);
            else
                ProtocolGame::create()->setMapDescription(input, 100, 100, 7, 1, 1);
            EXPECT_EQ(old->getStackPos(), -1);

            g_map.cleanTile(reference);
            for (size_t i = 0; i < stack.size(); ++i)
                g_map.addThing(Item::create(stack[i]), reference, static_cast<int16_t>(i));
            const TilePtr& filled = g_map.getTile(at);
            const TilePtr& added = g_map.getTile(reference);
            ASSERT_TRUE(filled && added);
            EXPECT_EQ(itemIds(at), stack);
            ASSERT_EQ(filled->getThingCount(), added->getThingCount());
            for (int i = 0; i < filled->getThingCount(); ++i)
                EXPECT_EQ(filled->getThing(i)->getStackPos(), i);
            EXPECT_EQ(filled->getFlags(), added->getFlags());
            EXPECT_EQ(filled->getHighlightedStackPos(), added->getHighlightedStackPos());
            EXPECT_EQ(filled->getMinimapColorByte(), added->getMinimapColorByte());
            ASSERT_TRUE(atRecord && referenceRecord);
            EXPECT_EQ(*atRecord, *referenceRecord);
            atRecord.reset();
            referenceRecord.reset();
            g_map.cleanTile(at);
        }
    }
    g_map.setMinimapHook(nullptr);
}

// A description tells the minimap of each position at most once, and what it tells is the record of the
// tile the description left: over tiles seen for the first time, over the same tiles again (stacks
// cleaned at once and stacks with a creature, cleaned thing by thing) and over changed stacks.
TEST_F(ProtocolGameMapTest, ADescriptionWritesEachPositionsMinimapRecordOnce)
{
    const gameserver::World world = gameserver::World::standard();
    const gameserver::Creature& rat = world.creature(1073741825);
    const gameserver::Profile& profile = gameserver::Profile::byName("1098");
    setVersion(profile.clientVersion, profile.featureList());
    g_map.clean();
    std::map<std::pair<int, int>, int> writes;
    std::map<std::pair<int, int>, MinimapTile> records;
    const auto key = [](const Position& p) { return std::pair { p.x * 16 + p.z, p.y }; };
    g_map.setMinimapHook([&](const Position& p, const MinimapTile& record) {
        ++writes[key(p)];
        records[key(p)] = record;
    });
    // 3 x 2 tiles on each of the 8 floors: stacks, empty positions and one tile with the rat.
    const auto body = [&](const int round) {
        gameserver::ByteWriter out;
        for (int i = 0; i < 48; ++i) {
            if (profile.feature(13) && (i + round) % 4 != 1)
                out.addU16(0);
            switch ((i + round) % 4) {
                case 0:
                    out.addU16(Grass);
                    out.addU16(Sword);
                    break;
                case 1:
                    break;
                case 2:
                    out.addU16(round == 2 ? Sword : Grass);
                    break;
                default:
                    out.addU16(Grass);
                    if (i == 3 + round)
                        gameserver::writeCreature(out, profile, rat,
                            round == 0 ? gameserver::CreatureMarker::New : gameserver::CreatureMarker::Known);
                    break;
            }
            out.addU16(0xFF00);
        }
        return out.bytes();
    };
    const auto protocol = ProtocolGame::create();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        writes.clear();
        const auto input = message(body(round));
        protocol->setMapDescription(input, 100, 100, 7, 3, 2);
        EXPECT_EQ(input->getUnreadSize(), 0);
        for (const auto& [position, count] : writes)
            EXPECT_EQ(count, 1) << position.first / 16 << "," << position.second << "," << position.first % 16;
        // The minimap's record of every tile standing now is that tile's (a position cleaned keeps what
        // the minimap saw there).
        for (int z = 0; z <= 7; ++z) {
            for (int x = 0; x < 3; ++x) {
                for (int y = 0; y < 2; ++y) {
                    const Position p(100 + x + 7 - z, 100 + y + 7 - z, static_cast<uint8_t>(z));
                    if (!g_map.getTile(p))
                        continue;
                    const auto it = records.find(key(p));
                    ASSERT_NE(it, records.end()) << x << "," << y << "," << z;
                    EXPECT_EQ(it->second, Map::minimapRecord(g_map.getTile(p))) << x << "," << y << "," << z;
                }
            }
        }
    }
    EXPECT_TRUE(m_log.messages().empty()) << m_log.last();
    g_map.setMinimapHook(nullptr);
}

// The real minimap holds the record of every tile a description left, also where the description's
// positions cross the edges of the map's blocks and of the minimap's, floor after floor, and after the
// minimap dropped its blocks between two descriptions.
TEST_F(ProtocolGameMapTest, TheMinimapHoldsEveryDescribedTileAcrossBlockEdgesAndCleans)
{
    const gameserver::Profile& profile = gameserver::Profile::byName("1098");
    setVersion(profile.clientVersion, profile.featureList());
    g_map.clean();
    g_minimap.init();
    // 4 x 3 positions a floor from (62, 30): x crosses 64 and y crosses 32 on every floor.
    constexpr int Left = 62, Top = 30, Width = 4, Height = 3;
    const auto body = [&](const int round) {
        gameserver::ByteWriter out;
        for (int i = 0; i < Width * Height * 8; ++i) {
            const int kind = (i * 7 + round * 3) % 5;
            if (profile.feature(13) && kind != 4)
                out.addU16(0);
            switch (kind) {
                case 0:
                    out.addU16(Grass);
                    out.addU16(Sword);
                    break;
                case 1:
                    out.addU16(Sword);
                    break;
                case 2:
                case 3:
                    out.addU16(Grass);
                    break;
                default:
                    break;
            }
            out.addU16(0xFF00);
        }
        return out.bytes();
    };
    const auto protocol = ProtocolGame::create();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // The third description follows a minimap that dropped every block.
        if (round == 2)
            g_minimap.clean();
        const auto input = message(body(round));
        protocol->setMapDescription(input, Left, Top, 7, Width, Height);
        EXPECT_EQ(input->getUnreadSize(), 0);
        size_t tiles = 0;
        for (int z = 0; z <= 7; ++z) {
            for (int x = 0; x < Width; ++x) {
                for (int y = 0; y < Height; ++y) {
                    const Position p(Left + x + 7 - z, Top + y + 7 - z, static_cast<uint8_t>(z));
                    const TilePtr& tile = g_map.getTile(p);
                    if (!tile)
                        continue;
                    ++tiles;
                    EXPECT_EQ(g_minimap.getTile(p), Map::minimapRecord(tile)) << p.x << "," << p.y << "," << p.z;
                }
            }
        }
        EXPECT_GT(tiles, 50u);
    }
    EXPECT_TRUE(m_log.messages().empty()) << m_log.last();
    g_map.clean();
    g_minimap.clean();
}

TEST_F(ProtocolGameMapTest, TileRecordsByFeature)
{
    struct Case
    {
        const char* name;
        std::vector<int> features;
        std::string tile;
        std::vector<uint16_t> things;
        size_t tooMany;
    };
    std::string eleven, twelve;
    for (int i = 0; i < 12; ++i)
        (i < 11 ? eleven : twelve) += u16(Sword);
    twelve = eleven + twelve;
    const std::vector<Case> cases {
        { "empty", {}, "00ff", {}, 0 },
        { "environment on an empty tile", { 13 }, "0000 00ff", {}, 0 },
        { "environment first", { 13 }, "0000" + u16(Grass) + "00ff", { Grass }, 0 },
        { "eleven things", {}, eleven + "00ff", std::vector<uint16_t>(11, Sword), 0 },
        // The environment value takes stack position 0, so the eleventh thing has position 11.
        { "eleven after the environment", { 13 }, "0000" + eleven + "00ff", std::vector<uint16_t>(11, Sword), 1 },
        { "twelve things", {}, twelve + "00ff", std::vector<uint16_t>(11, Sword), 1 },
        // Podium records: no look type, then an item look only with podium item looks.
        { "podium", { 85 }, u16(Podium) + "0000 0000 02 01 00ff", { Podium }, 0 },
        { "podium with item look", { 85, 89 }, u16(Podium) + "0000 0000 0000 02 01 00ff", { Podium }, 0 },
        { "podium with outfit", { 85, 89 }, u16(Podium) + "0100 0102030405 0000 02 01 00ff", { Podium }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setVersion(1340, c.features);
        g_map.clean();
        m_log.restart();
        EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire("69" + pos(100, 100, 7) + c.tile)));
        EXPECT_EQ(itemIds({ 100, 100, 7 }), c.things);
        EXPECT_EQ(m_log.count("ProtocolGame::setTileDescription: too many things, pos=(100, 100, 7), stackpos=11"),
            c.tooMany);
    }
}

TEST_F(ProtocolGameMapTest, ItemRecordsOfTheStandInsWriterByProfile)
{
    // Enough effects for the one a container of kind 4 carries.
    fixtures::DatSpec described = worldthings::spec();
    described.categories[2].resize(252);
    ASSERT_TRUE(worldthings::load(described));
    const gameserver::World world = gameserver::World::standard();
    struct Case
    {
        uint16_t item;
        uint8_t containerKind;
    };
    const std::vector<Case> cases { { 103, 0 }, { 104, 0 }, { 104, 1 }, { 104, 3 }, { 104, 4 }, { 104, 8 }, { 104, 9 },
        { 104, 11 }, { 105, 0 }, { 106, 0 }, { 112, 0 }, { 113, 0 }, { 114, 0 }, { 115, 0 } };
    for (const uint16_t version : { 1098, 1281, 1331, 1332, 1340, 1510 }) {
        gameserver::Profile profile = gameserver::Profile::byName(version >= 1340 ? "1510"
                : version >= 1281                                                 ? "1340"
                                                                                  : "1098");
        profile.clientVersion = profile.protocolVersion = version;
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("item {} kind {} at {}", c.item, c.containerKind, version));
            setVersion(version, profile.featureList());
            g_map.clean();
            gameserver::ByteWriter record;
            gameserver::ItemDetails details;
            details.containerKind = c.containerKind;
            details.text = "note";
            gameserver::writeItem(record, profile, *world.itemType(c.item), true, details);
            const std::string environment = profile.feature(13) ? "0000" : "";
            EXPECT_TRUE(consumedExactly(
                ProtocolGame::create(), wire("69" + pos(100, 100, 7) + environment + hexOf(record.bytes()) + "00ff")));
            const auto item = std::dynamic_pointer_cast<Item>(g_map.getThing({ 100, 100, 7 }, 0));
            ASSERT_TRUE(item);
            EXPECT_EQ(item->getId(), c.item);
            const bool kind4 = c.item == 104 && c.containerKind == 4 && profile.feature(106);
            EXPECT_EQ(item->hasAttachedEffects(), kind4);
            if (c.item == 113) {
                EXPECT_EQ(item->getDurationTime(), profile.feature(88) ? 3600u : 0u);
            }
            if (c.item == 114) {
                EXPECT_EQ(item->getCharges(), profile.feature(87) ? 50u : 0u);
            }
            EXPECT_EQ(item->getText(), profile.feature(117) ? "note" : "");
        }
    }
    EXPECT_TRUE(m_log.messages().empty());
}

TEST_F(ProtocolGameMapTest, CreatureMarkersAreNeverItems)
{
    const gameserver::World world = gameserver::World::standard();
    const gameserver::Creature& rat = world.creature(1073741825);
    for (const gameserver::Profile& profile : gameserver::Profile::named()) {
        SCOPED_TRACE(profile.name);
        setVersion(profile.clientVersion, profile.featureList());
        g_map.clean();
        const auto protocol = ProtocolGame::create();
        for (const auto marker :
            { gameserver::CreatureMarker::New, gameserver::CreatureMarker::Known, gameserver::CreatureMarker::Turn }) {
            gameserver::ByteWriter tile;
            if (profile.feature(13))
                tile.addU16(0);
            gameserver::writeCreature(tile, profile, rat, marker);
            tile.addU16(0xFF00);
            EXPECT_TRUE(consumedExactly(protocol, wire("69" + pos(102, 103, 7) + hexOf(tile.bytes()))));
            const ThingPtr thing = g_map.getThing({ 102, 103, 7 }, 0);
            ASSERT_TRUE(thing && thing->isCreature());
            EXPECT_EQ(thing->getId(), rat.id);
        }
        EXPECT_EQ(static_cast<const Creature&>(*g_map.getCreatureById(rat.id)).getName(), "Rat");
    }
    EXPECT_TRUE(m_log.messages().empty());
}

TEST_F(ProtocolGameMapTest, BrokenRecordsEndTheMessageWithTheirText)
{
    struct Case
    {
        std::string body;
        const char* text;
    };
    const std::vector<Case> cases {
        { "69" + pos(100, 100, 7) + "0000", "ProtocolGame::getThing: invalid thing id" },
        { "69" + pos(100, 100, 7) + "ff7f", "ProtocolGame::getItem: unable to create item with invalid id 32767" },
        { "64" + pos(100, 100, 200), "is above the highest floor" },
        { "4b" + pos(100, 100, 7) + "c8", "is outside the map" },
        { "65" + pos(100, 100, 16), "is above the highest floor" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        setVersion(1510, {});
        if (c.body[1] == '5')
            g_game.enableFeature(Qrv::GameMapMovePosition);
        m_log.restart();
        EXPECT_FALSE(consumedExactly(ProtocolGame::create(), wire(c.body)));
        EXPECT_TRUE(m_log.contains(c.text, Fw::LogError));
    }
    // Called directly, a floor past the highest one throws before any loop.
    const auto input = message(wire("00ff"));
    EXPECT_THROW(ProtocolGame::create()->setMapDescription(input, 0, 0, 19, 1, 1), stdext::exception);
    EXPECT_EQ(input->getUnreadSize(), 2);
}

TEST_F(ProtocolGameMapTest, AwareRangeFromItsSize)
{
    setVersion(1340, {});
    struct Case
    {
        std::string body;
        AwareRange range;
        const char* event;
    };
    const std::vector<Case> cases {
        { "33 12 0e", { 8, 6, 9, 7 }, "onMapChangeAwareRange 18 14" },
        { "33 11 0d", { 8, 6, 8, 6 }, "onMapChangeAwareRange 17 13" },
        // A size of 0 counts as 1 instead of wrapping the halves.
        { "33 00 00", { 0, 0, 0, 0 }, "onMapChangeAwareRange 0 0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        run("events = {}");
        EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire(c.body)));
        EXPECT_EQ(g_map.getAwareRange(), c.range);
        EXPECT_EQ(events(), c.event);
    }
}

TEST_F(ProtocolGameMapTest, DescriptionsRaiseTheTeleportAtOnceAndPostTheirEvents)
{
    setVersion(1098, {});
    setRange(1, 1);
    const auto protocol = ProtocolGame::create();
    const std::string body = "64" + pos(100, 100, 7) + "07ff";
    for (const char* expected : { "onTeleport; onMapKnown; onMapDescription", "onTeleport; onMapDescription" }) {
        run("events = {}");
        protocol->dispatchServerMessage(message(wire(body)));
        EXPECT_EQ(events(), "onTeleport");
        EXPECT_EQ(
            lua("args.onTeleport[2].x .. ',' .. args.onTeleport[2].y .. ',' .. args.onTeleport[2].z"), "100,100,7");
        g_dispatcher.poll();
        EXPECT_EQ(events(), expected);
        EXPECT_TRUE(protocol->isMapKnown());
        EXPECT_EQ(g_map.getCentralPosition(), Position(100, 100, 7));
    }

    // A floor description of another floor reads that floor only and raises nothing.
    run("events = {}");
    dispatch(protocol, "4b" + pos(100, 100, 7) + "06" + u16(Sword) + "00ff");
    EXPECT_EQ(events(), "");
    EXPECT_EQ(itemIds({ 101, 101, 6 }), std::vector<uint16_t> { Sword });
    // On the position's floor it is a description.
    dispatch(protocol, "4b" + pos(90, 90, 7) + "07" + u16(Grass) + "00ff");
    EXPECT_EQ(events(), "onTeleport; onMapDescription");
    EXPECT_EQ(g_map.getCentralPosition(), Position(90, 90, 7));
    EXPECT_EQ(itemIds({ 90, 90, 7 }), std::vector<uint16_t> { Grass });
}

// The server placing the player on a tile (a teleport during a walk) ends the steps walked ahead of it:
// the player is where the server says at once, and its scripts hear of the move at once.
TEST_F(ProtocolGameMapTest, ThePlayerPlacedByTheServerDropsTheStepsWalkedAheadOfIt)
{
    setVersion(1098, {});
    setRange(1, 1);
    const auto protocol = ProtocolGame::create();
    const auto player = std::make_shared<LocalPlayer>();
    player->setId(0x10000001);
    protocol->setLocalPlayer(player);
    g_map.addCreature(player);
    // The player on grass, by its id, facing south; the first map shows it at (100, 100, 7).
    const std::string onGrass = u16(Grass) + "6300" + "01000010" + "0201";
    dispatch(protocol, "64" + pos(100, 100, 7) + onGrass + "07ff");
    ASSERT_EQ(player->getPosition(), Position(100, 100, 7));
    push_luavalue(player);
    g_lua.setGlobal("PLAYER");
    run("MOVES = {} function PLAYER:onPositionChange(to, from) MOVES[#MOVES + 1] = to.x .. ' from ' .. from.x end");
    struct Case
    {
        const char* what;
        std::string body;
        Position at;
        const char* moves; // the moves scripts hear, the step walked ahead first
    };
    const Case cases[] = {
        { "map description", "64" + pos(105, 100, 7) + onGrass + "07ff", { 105, 100, 7 }, "101 from 100,105 from 100" },
        { "floor description", "4b" + pos(110, 100, 7) + "07" + onGrass + "00ff", { 110, 100, 7 },
            "106 from 105,110 from 105" },
        { "tile update", "69" + pos(110, 100, 7) + onGrass + "00ff", { 110, 100, 7 }, "111 from 110" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run("MOVES = {}");
        player->preWalk(Qrv::East);
        ASSERT_TRUE(player->isPreWalking());
        dispatch(protocol, c.body);
        EXPECT_FALSE(player->isPreWalking());
        EXPECT_EQ(player->getPosition(), c.at);
        EXPECT_EQ(lua("table.concat(MOVES, ',')"), c.moves);
        const TilePtr& tile = g_map.getTile(c.at);
        ASSERT_TRUE(tile);
        EXPECT_NE(tile->getThingStackPos(player), -1);
    }
    run("MOVES = nil PLAYER = nil");
}

TEST_F(ProtocolGameMapTest, ViewMovesReadTheirStripFromTheBase)
{
    struct Case
    {
        const char* opcode;
        bool basePosition;
        Position tile;
        Position centre;
    };
    // A range of 2 × 2 tiles with the centre at its north-west corner; the base is (50, 50, 7) from the
    // message, else the centre (100, 100, 7).
    const std::vector<Case> cases {
        { "65", false, { 100, 99, 7 }, { 100, 99, 7 } },
        { "65", true, { 50, 49, 7 }, { 50, 49, 7 } },
        { "66", false, { 102, 100, 7 }, { 101, 100, 7 } },
        { "67", true, { 50, 52, 7 }, { 50, 51, 7 } },
        { "68", false, { 99, 100, 7 }, { 99, 100, 7 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.opcode, c.basePosition));
        setVersion(1510, c.basePosition ? std::vector<int> { 31 } : std::vector<int> {});
        g_map.clean();
        setRange(2, 2);
        g_map.setCentralPosition({ 100, 100, 7 });
        // The strip's first tile holds a sword, the rest of its 2 tiles × 8 floors are empty.
        const std::string base = c.basePosition ? pos(50, 50, 7) : "";
        EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire(c.opcode + base + u16(Sword) + "0fff")));
        EXPECT_EQ(itemIds(c.tile), std::vector<uint16_t> { Sword });
        EXPECT_EQ(g_map.getCentralPosition(), c.centre);
    }
}

TEST_F(ProtocolGameMapTest, FloorChangesReadTheFloorsComingIntoView)
{
    struct Case
    {
        const char* opcode;
        Position base;
        std::vector<int> floors;
        Position centre;
    };
    const std::vector<Case> cases {
        { "be", { 100, 100, 8 }, { 5, 4, 3, 2, 1, 0 }, { 101, 101, 7 } },
        { "be", { 100, 100, 12 }, { 9 }, { 101, 101, 11 } },
        { "be", { 100, 100, 5 }, {}, { 101, 101, 4 } },
        { "bf", { 100, 100, 7 }, { 8, 9, 10 }, { 99, 99, 8 } },
        { "bf", { 100, 100, 9 }, { 12 }, { 99, 99, 10 } },
        { "bf", { 100, 100, 13 }, {}, { 99, 99, 14 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} from {}", c.opcode, c.base.z));
        setVersion(1098, {});
        g_map.clean();
        setRange(1, 1);
        g_map.setCentralPosition(c.base);
        std::string body = c.opcode;
        for (size_t i = 0; i < c.floors.size(); ++i)
            body += u16(Plain[i]) + "00ff";
        run("events = {}");
        EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire(body)));
        const bool up = c.opcode[1] == 'e';
        for (size_t i = 0; i < c.floors.size(); ++i) {
            const int f = c.floors[i];
            const int shift = c.floors.size() == 1 ? (up ? 3 : -3) : (up ? 8 - f : -1 - (f - 8));
            EXPECT_EQ(itemIds({ c.base.x + shift, c.base.y + shift, static_cast<uint8_t>(f) }),
                std::vector<uint16_t> { Plain[i] })
                << "floor " << f;
        }
        EXPECT_EQ(g_map.getCentralPosition(), c.centre);
        EXPECT_EQ(events(), "onTeleport");
    }

    // Leaving the map's floors keeps the centre.
    setVersion(1098, {});
    g_map.setCentralPosition({ 100, 100, 15 });
    run("events = {}");
    m_log.restart();
    EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire("bf")));
    EXPECT_EQ(g_map.getCentralPosition(), Position(100, 100, 15));
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(m_log.contains("outside the map, the centre stays", Fw::LogError));
}

// Two floor changes in one session: the second reads the floors that come into view from the centre the
// first one left, across the sea floor as well as underground, with the base from the map's centre or
// from the message.
TEST_F(ProtocolGameMapTest, FloorChangesInOneSessionReadFromTheCentreTheLastOneLeft)
{
    struct Step
    {
        const char* opcode;
        std::vector<int> floors;
        Position centre;
    };
    struct Case
    {
        Position start;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases {
        { { 100, 100, 7 }, { { "bf", { 8, 9, 10 }, { 99, 99, 8 } }, { "be", { 5, 4, 3, 2, 1, 0 }, { 100, 100, 7 } } } },
        { { 100, 100, 8 },
            { { "be", { 5, 4, 3, 2, 1, 0 }, { 101, 101, 7 } }, { "bf", { 8, 9, 10 }, { 100, 100, 8 } } } },
        { { 100, 100, 9 }, { { "bf", { 12 }, { 99, 99, 10 } }, { "be", { 7 }, { 100, 100, 9 } } } },
        { { 100, 100, 10 }, { { "be", { 7 }, { 101, 101, 9 } }, { "bf", { 12 }, { 100, 100, 10 } } } },
        { { 100, 100, 6 }, { { "bf", {}, { 99, 99, 7 } }, { "bf", { 8, 9, 10 }, { 98, 98, 8 } } } },
    };
    for (const bool basePosition : { false, true }) {
        for (const Case& c : cases) {
            SCOPED_TRACE(fmt::format("from floor {}, base in the message {}", c.start.z, basePosition));
            setVersion(1510, basePosition ? std::vector<int> { 31 } : std::vector<int> {});
            g_map.clean();
            setRange(1, 1);
            g_map.setCentralPosition(c.start);
            const auto protocol = ProtocolGame::create();
            size_t next = 0;
            for (const Step& step : c.steps) {
                SCOPED_TRACE(step.opcode);
                const Position base = g_map.getCentralPosition();
                std::string body = step.opcode;
                if (basePosition)
                    body += pos(base.x, base.y, base.z);
                std::vector<uint16_t> ids;
                for (size_t i = 0; i < step.floors.size(); ++i) {
                    ids.push_back(Plain[next++ % std::size(Plain)]);
                    body += u16(ids.back()) + "00ff";
                }
                EXPECT_TRUE(consumedExactly(protocol, wire(body)));
                EXPECT_EQ(g_map.getCentralPosition(), step.centre);
                const bool up = step.opcode[1] == 'e';
                const int newFloor = base.z + (up ? -1 : 1);
                for (size_t i = 0; i < step.floors.size(); ++i) {
                    const int f = step.floors[i];
                    const int shift = step.floors.size() == 1 ? (up ? 3 : -3) : (up ? 8 - f : -1 - (f - newFloor));
                    EXPECT_EQ(itemIds({ base.x + shift, base.y + shift, static_cast<uint8_t>(f) }),
                        std::vector<uint16_t> { ids[i] })
                        << "floor " << f;
                }
            }
        }
    }
    EXPECT_TRUE(m_log.messages().empty()) << m_log.messages().front().message;
}

TEST_F(ProtocolGameMapTest, ThingsAddedTransformedRemovedAndMoved)
{
    setVersion(1098, {});
    const auto protocol = ProtocolGame::create();
    const Position at { 100, 100, 7 };
    put(Grass, at);
    EXPECT_TRUE(consumedExactly(protocol, wire("6a" + pos(100, 100, 7) + u16(Sword))));
    EXPECT_EQ(itemIds(at), (std::vector<uint16_t> { Grass, Sword }));
    EXPECT_TRUE(consumedExactly(protocol, wire("6b" + pos(100, 100, 7) + "01" + u16(Sword + 1))));
    EXPECT_EQ(itemIds(at), (std::vector<uint16_t> { Grass, Sword + 1 }));
    EXPECT_TRUE(consumedExactly(protocol, wire("6c" + pos(100, 100, 7) + "01")));
    EXPECT_EQ(itemIds(at), std::vector<uint16_t> { Grass });
    EXPECT_TRUE(m_log.messages().empty());

    // A creature moved by its id walks on its next appearance.
    const auto creature = std::make_shared<Monster>();
    creature->setId(0x40000001);
    g_map.addCreature(creature);
    g_map.addThing(creature, at);
    EXPECT_TRUE(consumedExactly(protocol, wire("6d ffff 01000040" + pos(101, 100, 7))));
    EXPECT_EQ(creature->getPosition(), Position(101, 100, 7));
    // The removal and placement one square away became a step.
    EXPECT_TRUE(creature->isWalking());

    struct Case
    {
        std::string body;
        const char* text;
    };
    const std::vector<Case> cases {
        { "6c" + pos(100, 100, 7) + "05", "ProtocolGame::parseTileRemoveThing: no thing" },
        { "6b" + pos(100, 100, 7) + "05" + u16(Sword), "ProtocolGame::parseTileTransformThing: no thing" },
        { "6d" + pos(100, 100, 7) + "00" + pos(101, 100, 7), "ProtocolGame::parseCreatureMove: no creature found" },
        { "6d ffff 05000000" + pos(101, 100, 7), "ProtocolGame::getMappedThing: no creature with id 5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        m_log.restart();
        EXPECT_TRUE(consumedExactly(protocol, wire(c.body)));
        EXPECT_TRUE(m_log.contains(c.text, Fw::LogError));
    }
}

TEST_F(ProtocolGameMapTest, WorldLightRaisesOnlyOnAChange)
{
    setVersion(1098, {});
    // The map's own start light, whatever a session before this test left.
    g_map.setLight(Light { 0, 215 });
    run("events = {} args = {}");
    const auto protocol = ProtocolGame::create();
    EXPECT_TRUE(consumedExactly(protocol, wire("82 fa d7")));
    EXPECT_EQ(events(), "onWorldLightChange");
    EXPECT_EQ(lua("args.onWorldLightChange[1].intensity .. ',' .. args.onWorldLightChange[2].intensity"), "250,0");
    run("events = {}");
    EXPECT_TRUE(consumedExactly(protocol, wire("82 fa d7")));
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(consumedExactly(protocol, wire("82 fa 10")));
    EXPECT_EQ(events(), "onWorldLightChange");
}

TEST_F(ProtocolGameMapTest, MagicEffectsByProtocolVersion)
{
    const Position at { 100, 100, 7 };
    auto effectIds = [&] {
        std::vector<uint16_t> ids;
        if (const TilePtr& tile = g_map.getTile(at))
            for (const ThingPtr& effect : tile->getEffects())
                ids.push_back(static_cast<uint16_t>(effect->getId()));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    struct Case
    {
        uint16_t version;
        std::vector<int> features;
        const char* list;
        std::vector<uint16_t> effects;
        size_t errors;
    };
    const std::vector<Case> cases {
        { 1340, {}, "03 01 03 02 00", { 1, 2 }, 0 },
        { 1340, {}, "03 01 03 09 03 02 00", { 1, 2 }, 1 },
        { 1340, {}, "03 00 00", {}, 1 },
        // Types above 7 take their type byte only; 1 and 2 one byte more.
        { 1340, {}, "08 01 05 03 03 00", { 3 }, 0 },
        { 1340, { 105, 132 }, "03 0400 07 00", { 4 }, 0 },
        { 1202, {}, "05", { 5 }, 0 },
        { 1202, { 16 }, "0500", { 5 }, 0 },
        // Old clients count effects from 0.
        { 750, {}, "05", { 6 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {}", c.list, c.version));
        setVersion(c.version, c.features);
        g_map.clean();
        put(Grass, at);
        m_log.restart();
        EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire("83" + pos(100, 100, 7) + c.list)));
        EXPECT_EQ(effectIds(), c.effects);
        EXPECT_EQ(m_log.count("invalid effect id"), c.errors);
    }

    // Extra bytes stay with their effect.
    setVersion(1510, { 105, 132 });
    g_map.clean();
    put(Grass, at);
    EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire("83" + pos(100, 100, 7) + "03 0200 09 00")));
    ASSERT_EQ(g_map.getTile(at)->getEffects().size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<Effect>(g_map.getTile(at)->getEffects().front())->getKind(), 9);
}

TEST_F(ProtocolGameMapTest, MissilesFlyAlongTheirOffsets)
{
    setVersion(1340, {});
    const auto protocol = ProtocolGame::create();
    EXPECT_TRUE(consumedExactly(protocol, wire("83" + pos(100, 100, 7) + "04 01 fe 01 05 02 03 fd 00")));
    const auto& missiles = g_map.getFloorMissiles(7);
    ASSERT_EQ(missiles.size(), 2u);
    const auto& first = static_cast<const Missile&>(*missiles[0]);
    const auto& second = static_cast<const Missile&>(*missiles[1]);
    EXPECT_EQ(first.getSource(), Position(100, 100, 7));
    EXPECT_EQ(first.getDestination(), Position(98, 101, 7));
    EXPECT_EQ(second.getSource(), Position(103, 97, 7));
    EXPECT_EQ(second.getDestination(), Position(100, 100, 7));
    EXPECT_EQ(second.getId(), 2u);

    // An invalid missile ends the rest of the server message, whatever its bytes would read as.
    m_log.restart();
    const auto input = message(wire("83" + pos(100, 100, 7) + "04 09 fe 01 03 01 00 1a 01"));
    g_game.setCanReportBugs(false);
    protocol->dispatchServerMessage(input);
    EXPECT_EQ(input->getUnreadSize(), 0);
    EXPECT_FALSE(g_game.canReportBugs());
    EXPECT_TRUE(m_log.contains("invalid missile id 9", Fw::LogError));
    EXPECT_EQ(missiles.size(), 2u);

    // The distance missile of servers without the short record.
    setVersion(1098, {});
    g_map.clean();
    EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire("85" + pos(100, 100, 7) + pos(104, 102, 7) + "03")));
    ASSERT_EQ(g_map.getFloorMissiles(7).size(), 1u);
    EXPECT_EQ(static_cast<const Missile&>(*g_map.getFloorMissiles(7)[0]).getDestination(), Position(104, 102, 7));
    setVersion(1510, { 95 });
    EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire("85 02 0100 85 03")));
}

TEST_F(ProtocolGameMapTest, AnimatedTextsAndEffectRemovalByClientVersion)
{
    setVersion(1098, {});
    EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire("84" + pos(100, 100, 7) + "1e 0200 3135")));
    // Texts join the map's list when the map dispatcher runs, between two draws.
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
    g_mapDispatcher.poll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    EXPECT_EQ(g_map.getAnimatedTexts()[0]->getText(), "15");
    EXPECT_EQ(g_map.getAnimatedTexts()[0]->getColor(), Creature::colorFromIndex(30));
    EXPECT_EQ(g_map.getAnimatedTexts()[0]->getPosition(), Position(100, 100, 7));

    setVersion(1320, {});
    const auto protocol = ProtocolGame::create();
    // Without a tile nothing happens; on one, the effect of that id goes.
    EXPECT_TRUE(consumedExactly(protocol, wire("84" + pos(100, 100, 7) + "02")));
    EXPECT_TRUE(m_log.messages().empty());
    put(Grass, { 100, 100, 7 });
    EXPECT_TRUE(consumedExactly(protocol, wire("83" + pos(100, 100, 7) + "03 02 03 03 00")));
    EXPECT_TRUE(consumedExactly(protocol, wire("84" + pos(100, 100, 7) + "02")));
    ASSERT_EQ(g_map.getTile({ 100, 100, 7 })->getEffects().size(), 1u);
    EXPECT_EQ(g_map.getTile({ 100, 100, 7 })->getEffects()[0]->getId(), 3u);
    EXPECT_TRUE(consumedExactly(protocol, wire("84" + pos(100, 100, 7) + "00")));
    EXPECT_TRUE(m_log.contains("[ProtocolGame::parseRemoveMagicEffect] - Invalid effectId type 0", Fw::LogWarning));
}

TEST_F(ProtocolGameMapTest, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    std::vector<gameserver::Profile> profiles = gameserver::Profile::named();
    expectCatalogueBodiesConsumed(profiles,
        { "parseChangeMapAwareRange", "parseMapShader", "parseFloorDescription", "parseMapDescription",
            "parseMapMoveNorth", "parseMapMoveEast", "parseMapMoveSouth", "parseMapMoveWest", "parseUpdateTile",
            "parseTileAddThing", "parseTileTransformThing", "parseTileRemoveThing", "parseCreatureMove",
            "parseWorldLight", "parseMagicEffect", "parseRemoveMagicEffect", "parseAnimatedText", "skipOpcode85",
            "parseDistanceMissile", "parseFloorChangeUp", "parseFloorChangeDown" },
        profiles.size() * 19);
}

} // namespace
