// The minimap: records of map tiles, painting a picture on unseen positions, the screen transforms,
// the block textures and the cache file with its damaged forms.
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include <framework/graphics/image.h>

#include "minimapfixture.h"

using namespace maptest;

namespace {

std::string readFile(const std::string& name)
{
    return g_resources.readFileContents(name);
}

// The header a save writes, with another version or signature when asked.
std::string header(const uint16_t version = 1, const std::string_view signature = "QVMM")
{
    // Every number in the header and in the records goes low byte first, so 22 becomes 0x16 0x00.
    std::string bytes(signature);
    const auto u16 = [&bytes](const uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xff));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    // 22 equals the bytes of the whole header with its four signature characters: 4 + 2 + 2 + 4 +
    // 2 + 8. A longer text below changes it, and the 8 in front of the text as well.
    u16(22);
    u16(version);
    bytes.append(4, '\0');
    u16(8);
    bytes += "QVMM 1.0";
    return bytes;
}

// A block record whose payload inflates to `size` bytes of the tile (flags 1, colour c, speed 12).
std::string record(const uint16_t x, const uint16_t y, const uint8_t z, const uint8_t colour, const size_t size = 12288)
{
    std::vector<uint8_t> tiles(size);
    // Tiles are three bytes each: flags, colour, speed. The full 12288 bytes are 64 x 64 tiles of
    // them. The bound i + 2 keeps the last tile inside the buffer.
    for (size_t i = 0; i + 2 < size; i += 3) {
        tiles[i] = 1;
        tiles[i + 1] = colour;
        tiles[i + 2] = 12;
    }
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(size)));
    // Going in, this is the room compress2 may fill; coming out, the length it wrote.
    // compressBound gives the worst case, so the buffer cannot be too small.
    uLongf packedSize = packed.size();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_EQ(compress2(packed.data(), &packedSize, tiles.data(), static_cast<uLong>(size), 3), Z_OK);
    std::string bytes;
    const auto u16 = [&bytes](const uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xff));
        bytes.push_back(static_cast<char>(v >> 8));
    };
    u16(x);
    u16(y);
    bytes.push_back(static_cast<char>(z));
    // The length field has 16 bits, which is enough here because one repeated tile packs to a
    // small fraction of its size.
    u16(static_cast<uint16_t>(packedSize));
    bytes.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    return bytes;
}

// The end record takes the place of the x, y and z of a next block, all bits set, and no length
// follows. Block corners are multiples of 64, so no record starts with 0xffff.
const std::string EndRecord("\xff\xff\xff\xff\xff", 5);

TEST_F(MinimapTest, MapTilesBecomeRecords)
{
    struct Case
    {
        const char* name;
        std::vector<uint16_t> things;
        // Flags, colour, speed. Bit 1 marks a seen tile, 2 one that is not pathable and 4 one that
        // is not walkable, so seen and blocked is 5. A ground speed of 150 is kept as 15, and 255
        // is the colour of a tile that has none.
        MinimapTile expected;
    };
    const std::vector<Case> cases {
        { "grass", { Grass }, { 1, 255, 15 } },
        { "coloured", { ColouredGround }, { 1, GroundColour, 10 } },
        { "not walkable", { Grass, Blocking }, { 5, 255, 15 } },
        { "not pathable", { Grass, NotPathableThing }, { 3, 255, 15 } },
    };
    // The cases take x 95 to 98, inside the block that spans 64 to 127, which is why one block is
    // counted further down.
    int x = 95;
    for (const Case& c : cases) {
        const Position position(x++, 100, 7);
        for (const uint16_t id : c.things)
            g_map.addThing(item(id), position);
        EXPECT_EQ(g_minimap.getTile(position), c.expected) << c.name;
    }
    EXPECT_TRUE(g_minimap.getBlock(Centre)->wasSeen());

    // A clean where the map holds no tile records the position as unwalkable; the default record
    // makes no block.
    g_map.cleanTile(Position(99, 101, 7));
    // 6 is 2 + 4 without the seen bit; colour 255 and speed 10 are the values of a default record.
    EXPECT_EQ(g_minimap.getTile(Position(99, 101, 7)), (MinimapTile { 6, 255, 10 }));
    EXPECT_EQ(minimapBlocks(), 1u);
    g_minimap.updateTile(Position(500, 500, 7), MinimapTile {});
    EXPECT_EQ(minimapBlocks(), 1u);
    // Reading a tile where no block exists answers with the default record and makes no block, as
    // the next line checks.
    EXPECT_EQ(g_minimap.getTile(Position(500, 500, 7)), MinimapTile {});
    EXPECT_FALSE(g_minimap.hasBlock(Position(500, 500, 7)));
    // A floor above 15 has no blocks, so the answer is null, while a valid position without a
    // block gets one made by the same call.
    EXPECT_EQ(g_minimap.getBlock(Position(100, 100, 16)), nullptr);
}

// With blocks of 64 x 64 tiles, x 63 and 64 lie in different blocks, and so do y 127 and 128. The
// six positions fall into four blocks: three on floor 7 and one on floor 6.
TEST_F(MinimapTest, RecordsLandInTheirOwnBlocksAlsoAfterAClean)
{
    // Writes alternate between blocks and floors, come back to positions and blocks written before,
    // and the minimap drops every block between the two rounds, whose first write is in the block
    // of the last one before.
    const std::vector<Position> positions { { 63, 100, 7 }, { 64, 100, 7 }, { 63, 100, 6 }, { 63, 128, 7 },
        { 64, 100, 7 }, { 63, 127, 7 } };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The colour tells the writes apart: 10 to 15 in the first round, 11 to 16 in the second.
        for (size_t i = 0; i < positions.size(); ++i)
            g_minimap.updateTile(positions[i], MinimapTile { 1, static_cast<uint8_t>(10 + i + round), 12 });
        for (size_t i = 0; i < positions.size(); ++i) {
            // A position written twice must hold its later record. (64, 100, 7) is at index 1 and
            // 4, so for i = 1 the expected colour in round 0 is 14, not 11.
            size_t last = i;
            for (size_t later = i + 1; later < positions.size(); ++later)
                last = positions[later] == positions[i] ? later : last;
            EXPECT_EQ(g_minimap.getTile(positions[i]), (MinimapTile { 1, static_cast<uint8_t>(10 + last + round), 12 }))
                << i;
        }
        EXPECT_EQ(minimapBlocks(), 4u);
        g_minimap.clean();
        EXPECT_EQ(minimapBlocks(), 0u);
        EXPECT_EQ(g_minimap.getTile(positions[0]), MinimapTile {});
    }

    // A record the block already holds still makes an unseen block seen.
    const Position painted(200, 200, 7);
    const MinimapBlockPtr block = g_minimap.getBlock(painted);
    // Painting sets the colour and nothing else, which leaves flags 0 and speed 10. The record
    // written below is therefore equal to the one in the block.
    block->paintTile(MinimapBlock::indexOf(painted), 30);
    ASSERT_FALSE(block->wasSeen());
    g_minimap.updateTile(painted, MinimapTile { 0, 30, 10 });
    EXPECT_TRUE(block->wasSeen());
    EXPECT_EQ(g_minimap.getTile(painted), (MinimapTile { 0, 30, 10 }));
}

TEST_F(MinimapTest, PaintingLeavesSeenPositionsAndTheSavedSet)
{
    // This position has to be seen before the picture is loaded, since its fifth pixel lands here.
    g_map.addThing(item(ColouredGround), Position(200, 200, 7));
    // Five pixels: red, the colour left out, a transparent one, blue, and red on the seen position.
    const std::vector<uint8_t> rgba { 255, 0, 0, 255, 0x33, 0x00, 0xcc, 255, 255, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0,
        255 };
    Image(Size(5, 1), std::vector<uint8_t>(rgba)).savePNG("/paint.png");

    // The last argument scales the colours, and 0 leaves them as they are: red 255 still gives the
    // full palette red below.
    ASSERT_TRUE(g_minimap.loadImage("/paint.png", Position(196, 200, 7), 0));
    const auto colourAt = [](const int x) { return g_minimap.getTile(Position(x, 200, 7)); };
    // In the palette index a step of red counts 36 and a step of blue 1, with 255 being step 5.
    // Red is 5 * 36 = 180 and the blue pixel further down is 5.
    EXPECT_EQ(colourAt(196), (MinimapTile { 0, 180, 10 }));
    EXPECT_EQ(colourAt(197), MinimapTile {});
    EXPECT_EQ(colourAt(198), MinimapTile {});
    EXPECT_EQ(colourAt(199), (MinimapTile { 0, 5, 10 }));
    EXPECT_EQ(colourAt(200), (MinimapTile { 1, GroundColour, 10 }));

    // Half the colour: red 255 becomes 127, palette red 2.
    ASSERT_TRUE(g_minimap.loadImage("/paint.png", Position(1000, 1000, 7), 0.5f));
    // Two steps of red are 2 * 36 = 72.
    EXPECT_EQ(g_minimap.getTile(Position(1000, 1000, 7)).color, 72);
    EXPECT_FALSE(g_minimap.getBlock(Position(1000, 1000, 7))->wasSeen());

    EXPECT_FALSE(g_minimap.loadImage("/missing.png", Position(0, 0, 7), 1));
    EXPECT_EQ(m_log.count("Failed to load QVMM minimap: "), 1u);
}

TEST_F(MinimapTest, ScreenAndMapCoordinatesMeet)
{
    const Rect rect(10, 20, 100, 100);
    // The centre of the rect is its left plus (width - 1) / 2, here 10 + 49 = 59, and 20 + 49 = 69
    // downwards. At scale 2 a tile is two pixels, so (101, 99) lies at (61, 67).
    EXPECT_EQ(g_minimap.getTilePoint(Centre, rect, Centre, 2), Point(59, 69));
    EXPECT_EQ(g_minimap.getTilePoint(Position(101, 99, 7), rect, Centre, 2), Point(61, 67));
    EXPECT_EQ(g_minimap.getTilePosition(Point(59, 69), rect, Centre, 2), Centre);
    EXPECT_EQ(g_minimap.getTilePosition(Point(61, 67), rect, Centre, 2), Position(101, 99, 7));
    // 32 pixels a tile at scale 1: the square centred on the tile point.
    EXPECT_EQ(g_minimap.getTileRect(Centre, rect, Centre, 1), Rect(59 - 15, 69 - 15, 32, 32));

    // Without an area there is no centre to measure from, so each transform returns its own value
    // for no answer. A position on another floor than the camera's gets the same from the point
    // and the rect.
    const Rect invalid(10, 20, 0, -5);
    EXPECT_EQ(g_minimap.getTilePoint(Centre, invalid, Centre, 2), Point(-1, -1));
    EXPECT_EQ(g_minimap.getTilePosition(Point(59, 69), invalid, Centre, 2), Position());
    EXPECT_EQ(g_minimap.getTilePoint(Position(100, 100, 6), rect, Centre, 2), Point(-1, -1));
    EXPECT_EQ(g_minimap.getTileRect(Position(100, 100, 6), rect, Centre, 2), Rect(0, 0, -1, -1));
}

TEST_F(MinimapTest, BlockTexturesFollowTheirTiles)
{
    MinimapBlock block;
    EXPECT_TRUE(block.mustUpdate());
    EXPECT_EQ(block.getTexture(), nullptr) << "nothing coloured, nothing to draw";
    // The call clears the mark even though it made no texture; otherwise a colourless block would
    // be worked through again on every draw.
    EXPECT_FALSE(block.mustUpdate());

    block.updateTile(5, { 1, 255, 10 });
    EXPECT_FALSE(block.mustUpdate()) << "the same colour keeps the texture";
    block.updateTile(5, { 1, GroundColour, 10 });
    EXPECT_TRUE(block.mustUpdate());
    const TexturePtr texture = block.getTexture();
    EXPECT_NE(texture, nullptr);
    EXPECT_EQ(block.getTexture(), texture) << "a fresh texture is kept";
}

TEST_F(MinimapTest, AnEmptyMinimapSavesTheHeaderAndTheEndRecord)
{
    g_minimap.saveQvmm("/empty.qvmm");
    EXPECT_EQ(readFile("/empty.qvmm"), header() + EndRecord);
    ASSERT_TRUE(g_minimap.loadQvmm("/empty.qvmm"));
    EXPECT_EQ(minimapBlocks(), 0u);
}

TEST_F(MinimapTest, SeenBlocksLoadBackAsTheyWere)
{
    const std::vector<Position> places { Position(0, 0, 0), Position(64 * 700 + 3, 64 * 900 + 7, 7),
        Position(65535, 65535, 15) };
    uint8_t colour = 30;
    for (const Position& p : places) {
        g_minimap.updateTile(p, MinimapTile { 3, colour++, 25 });
        // Flipping the lowest bit of x gives a neighbour in the same block and in range: 0 becomes
        // 1, and 65535 becomes 65534 where adding one would overflow.
        g_minimap.updateTile(Position(p.x ^ 1, p.y, p.z), MinimapTile { 5, colour++, 7 });
    }
    // Painted alone, a block is not worth saving.
    g_minimap.getBlock(Position(3000, 3000, 7))->paintTile(0, 40);
    // The bytes are copied because the blocks they belong to are dropped by the clean before
    // loading.
    std::vector<std::vector<uint8_t>> before;
    for (const Position& p : places) {
        const uint8_t* bytes = g_minimap.getBlock(p)->getBytes();
        before.emplace_back(bytes, bytes + MinimapBlock::ByteCount);
    }
    g_minimap.saveQvmm("/three.qvmm");
    const std::string saved = readFile("/three.qvmm");

    g_minimap.clean();
    ASSERT_TRUE(g_minimap.loadQvmm("/three.qvmm"));
    EXPECT_EQ(minimapBlocks(), 3u);
    for (size_t i = 0; i < places.size(); ++i) {
        const MinimapBlockPtr block = g_minimap.getBlock(places[i]);
        EXPECT_TRUE(block->wasSeen());
        EXPECT_TRUE(block->mustUpdate());
        EXPECT_EQ(std::memcmp(block->getBytes(), before[i].data(), MinimapBlock::ByteCount), 0) << i;
    }
    // Saving what was loaded must give the same bytes, which also holds the order of the blocks
    // and the packing steady.
    g_minimap.saveQvmm("/again.qvmm");
    EXPECT_EQ(readFile("/again.qvmm"), saved);
}

TEST_F(MinimapTest, DamagedFilesKeepWhatCameBeforeTheFault)
{
    const Position a(64, 64, 7);
    const Position b(128, 64, 7);
    const Position c(192, 64, 7);
    struct Case
    {
        const char* name;
        std::string bytes;
        // What loadQvmm returns. True does not mean that the whole file was read: a block that
        // unpacks to the wrong size ends the loading with a logged message and still returns true.
        bool result;
        std::string logged;
        std::vector<Position> loaded; // blocks with the record's tiles
        std::vector<Position> defaults; // blocks made with default tiles
    };
    // Loading stops at the first fault, so the record at (192, 64) that follows one is never
    // loaded. A block is made before its payload is read, which leaves a default block at (128,
    // 64). The cut at 20 bytes keeps the 7 bytes of x, y, z and length and 13 of the payload.
    // Floor 16 ends the loading quietly and before a block is made.
    const std::vector<Case> cases {
        { "version 2", header(2) + EndRecord, false, "Failed to load QVMM minimap: QVMM version not supported", {},
            {} },
        { "signature", header(1, "QVMX") + EndRecord, false, "Failed to load QVMM minimap: invalid QVMM file", {}, {} },
        { "short inflate", header() + record(64, 64, 7, 9) + record(128, 64, 7, 9, 300) + record(192, 64, 7, 9), true,
            "does not inflate to 12288 bytes", { a }, { b } },
        { "long inflate", header() + record(64, 64, 7, 9) + record(128, 64, 7, 9, 12291) + EndRecord, true,
            "does not inflate to 12288 bytes", { a }, { b } },
        { "cut short", header() + record(64, 64, 7, 9) + record(128, 64, 7, 9).substr(0, 20), false,
            "Failed to load QVMM minimap: ", { a }, { b } },
        { "floor past the highest", header() + record(64, 64, 7, 9) + record(128, 64, 16, 9) + record(192, 64, 7, 9),
            true, "", { a }, {} },
        { "no end record", header() + record(64, 64, 7, 9), false, "Failed to load QVMM minimap: ", { a }, {} },
    };
    for (const Case& k : cases) {
        g_minimap.clean();
        // The temporary stream closes the file at the end of this statement, so the load sees all
        // of it.
        std::ofstream(m_vfs.root() / "damaged.qvmm", std::ios::binary) << k.bytes;
        m_log.restart();
        EXPECT_EQ(g_minimap.loadQvmm("/damaged.qvmm"), k.result) << k.name;
        if (!k.logged.empty()) {
            EXPECT_EQ(m_log.count(k.logged), 1u) << k.name;
        }
        // The total catches a block loaded beyond the fault, which the two loops below would not
        // notice.
        EXPECT_EQ(minimapBlocks(), k.loaded.size() + k.defaults.size()) << k.name;
        for (const Position& p : k.loaded)
            EXPECT_EQ(g_minimap.getTile(p), (MinimapTile { 1, 9, 12 })) << k.name;
        for (const Position& p : k.defaults) {
            // Checked apart from the tile, because a missing block reads as default tiles too.
            EXPECT_TRUE(g_minimap.hasBlock(p)) << k.name;
            EXPECT_EQ(g_minimap.getTile(p), MinimapTile {}) << k.name;
        }
    }
    EXPECT_FALSE(g_minimap.loadQvmm("/nothing-here.qvmm"));
}

TEST_F(MinimapTest, ScriptsSaveAndLoadTheCacheFile)
{
    g_minimap.updateTile(Centre, MinimapTile { 1, 12, 10 });
    run(R"lua(
g_minimap.saveQvmm('/lua.qvmm')
g_minimap.saveImage('/ignored.png', {x = 0, y = 0, width = 10, height = 10})
g_minimap.clean()
assert(g_minimap.loadQvmm('/lua.qvmm') == true)
assert(g_minimap.loadQvmm('/missing.qvmm') == false)
)lua");
    // The script cleaned the minimap, so this tile came from the file, and the failed load after
    // it took nothing away.
    EXPECT_EQ(g_minimap.getTile(Centre), (MinimapTile { 1, 12, 10 }));
    EXPECT_FALSE(g_resources.fileExists("/ignored.png"));
}

} // namespace
