// The satellite map: the chunk file names, the folder scan and the indexes by floor and level, the
// levels of detail by scale, the LZMA and BMP readers with their refusals, and the drawing of the
// chunks through the minimap widget, coarse then fine, lower floors faded, failures left blank.
#include <cstring>
#include <filesystem>
#include <fstream>

#include <client/game/client.h>
#include <client/map/minimap.h>
#include <client/map/satellitemap.h>
#include <client/ui/uiminimap.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>

#include "framework/ui/uiwidgetdrawfixture.h"
#include "satellitechunks.h"

namespace {

using namespace satellitetest;

class SatelliteMapTest : public WidgetDrawTest
{
protected:
    // The chunk index is global, so it is emptied before and after each test. The log restarts
    // last, which keeps messages of the set-up out of the counts.
    void SetUp() override
    {
        WidgetDrawTest::SetUp();
        g_client.registerLuaFunctions();
        g_minimap.init();
        g_satelliteMap.clear();
        m_log.restart();
    }
    void TearDown() override
    {
        g_satelliteMap.clear();
        g_minimap.terminate();
        WidgetDrawTest::TearDown();
    }

    // Scripts and loaders reach these files by the folder's virtual path, such as /chunks. The
    // stream is a temporary and closes at the end of its statement, so the file is complete on
    // return.
    void writeChunk(const std::string& name, const std::string& bytes, const std::string& folder = "chunks") const
    {
        std::filesystem::create_directories(m_root / folder);
        std::ofstream(m_root / folder / name, std::ios::binary) << bytes;
    }

    // No chunk name is passed, so a message that names the chunk says 'chunk'.
    static std::vector<uint8_t> unpack(const std::string& file) { return SatelliteMap::decompressLzma(file); }
};

TEST_F(SatelliteMapTest, ChunkFileNamesGiveKindLevelPlaceAndFloor)
{
    struct Case
    {
        const char* name;
        bool accepted;
        // Rejected cases leave these out, which makes them zero; the loop skips them before they
        // are read.
        int lod, x, y, floor;
        bool satellite;
    };
    // A name is kind, level, x, y, floor and free text, joined by dashes, with .bmp.lzma behind.
    // The free text may be empty but its dash may not be missing. Level 20 is refused where 16, 32
    // and 64 pass, as are floors outside 0 to 15, a capital in the kind, anything in front of it
    // and a number too large for an int. More text after .bmp.lzma is accepted.
    const Case cases[] = {
        { "satellite-16-100-200-7-anything at all.bmp.lzma", true, 16, 100, 200, 7, true },
        { "minimap-64-0-3-15-.bmp.lzma", true, 64, 0, 3, 15, false },
        { "satellite-32-1-2-0-x.bmp.lzma.old", true, 32, 1, 2, 0, true },
        { "satellite-20-100-200-7-a.bmp.lzma", false },
        { "satellite-16-100-200-16-a.bmp.lzma", false },
        { "satellite-16-100-200--1-a.bmp.lzma", false },
        { "terrain-16-100-200-7-a.bmp.lzma", false },
        { "Satellite-16-100-200-7-a.bmp.lzma", false },
        { "satellitesatellite-16-1-2-7-a.bmp.lzma", false },
        { "satellite-16-100-200-7-a.bmp", false },
        { "satellite-16-100-200-7.bmp.lzma", false },
        { "satellite-16-99999999999-200-7-a.bmp.lzma", false },
        { ".bmp.lzma", false },
    };
    for (const Case& c : cases) {
        SatelliteMap::ChunkFile file;
        // Fatal, because the fields compared below have no meaning when a name is wrongly refused.
        ASSERT_EQ(SatelliteMap::parseChunkFileName(c.name, file), c.accepted) << c.name;
        if (!c.accepted)
            continue;
        EXPECT_EQ(file.lod, c.lod) << c.name;
        EXPECT_EQ(file.x, c.x) << c.name;
        EXPECT_EQ(file.y, c.y) << c.name;
        EXPECT_EQ(file.floor, c.floor) << c.name;
        EXPECT_EQ(file.satellite, c.satellite) << c.name;
    }
    // The chunk's top-left tile counts 32 tiles a step.
    SatelliteMap::ChunkFile file;
    ASSERT_TRUE(SatelliteMap::parseChunkFileName("satellite-16-100-200-7-a.bmp.lzma", file));
    EXPECT_EQ(file.x * 32, 3200);
    EXPECT_EQ(file.y * 32, 6400);
}

TEST_F(SatelliteMapTest, LevelsOfDetailFollowTheScale)
{
    // Scale, coarse level, fine level. The boundaries belong to the closer view: exactly 2 gets
    // the levels of 4, and exactly 1 those of 1.5. At 0.5 and under both levels are 64, so there
    // is no finer one to lay on top.
    const std::tuple<float, int, int> cases[] = {
        { 4.0f, 32, 16 },
        { 2.0f, 32, 16 },
        { 1.5f, 64, 32 },
        { 1.0f, 64, 32 },
        { 0.5f, 64, 64 },
        { 0.125f, 64, 64 },
    };
    for (const auto& [scale, coarse, fine] : cases) {
        const SatelliteMap::Levels levels = SatelliteMap::levelsForScale(scale);
        EXPECT_EQ(levels.coarse, coarse) << scale;
        EXPECT_EQ(levels.fine, fine) << scale;
    }
}

TEST_F(SatelliteMapTest, FoldersAreIndexedByFloorAndLevelOnceEach)
{
    // A single letter is enough as content, since indexing goes by the file names and opens
    // nothing.
    writeChunk("satellite-32-0-0-7-a.bmp.lzma", "x");
    writeChunk("satellite-16-0-0-7-a.bmp.lzma", "x");
    writeChunk("satellite-32-0-0-8-a.bmp.lzma", "x");
    writeChunk("minimap-32-0-0-3-a.bmp.lzma", "x");
    writeChunk("notes.txt", "x");
    writeChunk("satellite-64-0-0-2-a.bmp.lzma", "x", "other");
    // The folder holds four chunk files besides the notes. Floors 7 to 7 take two of them; the
    // wider call adds the two left, floor 8 and the minimap chunk of floor 3; the third call finds
    // nothing new.
    run(R"lua(
assert(g_satelliteMap.hasChunksForFloor(7) == false)
assert(g_satelliteMap.loadFloors('/chunks', 7, 7) == 2)
assert(g_satelliteMap.hasChunksForFloor(7) and not g_satelliteMap.hasChunksForFloor(8))
-- The same folder is not scanned again; what is indexed already is not added twice.
assert(g_satelliteMap.loadFloors('/chunks', 0, 15) == 2)
assert(g_satelliteMap.loadFloors('/chunks', 0, 15) == 0)
)lua");
    // A file added since the scan is not seen until the folder is loaded afresh.
    writeChunk("satellite-64-0-0-6-a.bmp.lzma", "x");
    // The remembered scan answers the first call, so the new file on floor 6 stays unknown. Going
    // to /other drops that scan, and loadDirectory then reads /chunks afresh and finds five files.
    run(R"lua(
assert(g_satelliteMap.loadFloors('/chunks', 0, 15) == 0)
assert(g_satelliteMap.hasChunksForFloor(6) == false)
assert(g_satelliteMap.hasChunksForFloor(8) == true)
assert(g_satelliteMap.hasChunksForView(8) == false, 'below the ground floor')
assert(g_satelliteMap.hasChunksForView(5) == true, 'floor 7 shows under floor 5')
assert(g_satelliteMap.hasChunksForView(7) == true)
assert(g_satelliteMap.hasMinimapChunksForFloor(3) == true)
assert(g_satelliteMap.hasMinimapChunksForFloor(7) == false)
assert(g_satelliteMap.hasChunksForFloor(3) == false)
-- Another folder replaces everything.
assert(g_satelliteMap.loadFloors('/other', 0, 15) == 1)
assert(g_satelliteMap.hasChunksForFloor(7) == false and g_satelliteMap.hasChunksForFloor(2) == true)
assert(g_satelliteMap.hasMinimapChunksForFloor(3) == false)
assert(g_satelliteMap.loadDirectory('/chunks') == 5)
assert(g_satelliteMap.hasChunksForFloor(6) == true)
g_satelliteMap.clear()
assert(g_satelliteMap.hasChunksForView(5) == false)
)lua");
    EXPECT_EQ(g_satelliteMap.getChunkCount(), 0u);
}

TEST_F(SatelliteMapTest, BmpPicturesOfEveryAcceptedLayoutDecodeToRgba)
{
    // 3 x 2: rows of 9 bytes padded to 12 at 24 bits.
    const auto pixel = [](const int x, const int y) { return rgba(10 * x + 1, 100 + y, 200, 128); };
    struct Case
    {
        BmpSpec spec;
        bool keepsAlpha;
    };
    const Case cases[] = {
        { { 3, 2, 24, false, 0 }, false },
        { { 3, 2, 24, true, 0 }, false },
        { { 3, 2, 32, false, 0 }, true },
        { { 3, 2, 32, true, 0 }, true },
        { { 3, 2, 32, false, 3 }, true },
    };
    for (const Case& c : cases) {
        const ImagePtr image = SatelliteMap::decodeBmp(makeBmp(c.spec, pixel));
        ASSERT_TRUE(image) << c.spec.bitsPerPixel << " " << c.spec.topDown;
        ASSERT_EQ(image->getWidth(), 3);
        ASSERT_EQ(image->getHeight(), 2);
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                uint32_t got;
                // Copied rather than cast, as the pixel bytes need not be aligned for a 32-bit
                // read. The decoded picture is top row first without padding: pixel (2, 1) starts
                // at (1 * 3 + 2) * 4 = 20.
                std::memcpy(&got, image->getPixelData() + (y * 3 + x) * 4, 4);
                // 24-bit pixels carry no alpha, so the decoder has to make them opaque.
                const uint32_t expected = c.keepsAlpha ? pixel(x, y) : (pixel(x, y) | 0xff000000u);
                EXPECT_EQ(got, expected) << x << "," << y << " bpp " << c.spec.bitsPerPixel << " top-down "
                                         << c.spec.topDown << " compression " << c.spec.compression;
            }
        }
    }
}

TEST_F(SatelliteMapTest, BmpFieldsAreCheckedAgainstTheFileBeforeUse)
{
    const auto plain = [](const BmpSpec& spec) { return makeBmp(spec, [](int, int) { return rgba(1, 2, 3); }); };
    // Starts from a valid picture and overwrites one 32-bit field, so that a refusal has a single
    // cause. The offsets are those makeBmp writes: 10 the start of the pixels, 18 the width, 22
    // the height, 30 the compression.
    const auto patched = [&](const BmpSpec& spec, const size_t at, const uint32_t value) {
        std::vector<uint8_t> bytes = plain(spec);
        putU32(bytes, at, value);
        return bytes;
    };
    // A 4 x 4 picture takes 54 + 4 * 12 = 102 bytes, so one byte less cuts its last row.
    std::vector<uint8_t> cut = plain({ 4, 4, 24, false, 0 });
    cut.pop_back();
    std::vector<uint8_t> noMagic = plain({ 2, 2, 24, false, 0 });
    noMagic[0] = 'P';
    std::vector<uint8_t> depth16 = plain({ 2, 2, 24, false, 0 });
    // Only two bytes wide: a 32-bit write at 28 would run into the compression field at 30.
    putU16(depth16, 28, 16);
    // Some values aim at the arithmetic of the checks. A pixel start of 0xffffffff plus the 16
    // bytes of a 2 x 2 picture wraps to 15 in 32 bits and would seem to fit. A width of 0xffffffff
    // is -1 when signed. A height of 0x80000000 is the lowest int, which has no positive
    // counterpart. The 53 bytes are one short of the smallest header, and the 1 x 1 picture has 54
    // + 4 = 58 bytes while its masks would end at 66.
    const std::pair<std::vector<uint8_t>, const char*> cases[] = {
        { patched({ 2, 2, 24, false, 0 }, 30, 1), "SatelliteMap: unsupported BMP compression 1" },
        { patched({ 2, 2, 24, false, 0 }, 30, 3), "SatelliteMap: BI_BITFIELDS only supported for 32-bpp" },
        { cut, "SatelliteMap: truncated BMP" },
        { patched({ 2, 2, 24, false, 0 }, 10, 4000), "SatelliteMap: truncated BMP" },
        { patched({ 2, 2, 24, false, 0 }, 10, 0xffffffffu), "SatelliteMap: truncated BMP" },
        { patched({ 2, 2, 24, false, 0 }, 18, 0xffffffffu), "SatelliteMap: BMP size" },
        { patched({ 2, 2, 24, false, 0 }, 18, 0), "SatelliteMap: BMP size" },
        { patched({ 2, 2, 24, false, 0 }, 22, 0), "SatelliteMap: BMP size" },
        { patched({ 2, 2, 24, false, 0 }, 22, 0x80000000u), "SatelliteMap: BMP size" },
        { patched({ 2, 2, 24, false, 0 }, 22, 4097), "SatelliteMap: BMP size" },
        { depth16, "SatelliteMap: unsupported BMP depth of 16 bits" },
        { noMagic, "SatelliteMap: not a BMP picture" },
        { std::vector<uint8_t>(53, 'B'), "SatelliteMap: not a BMP picture" },
        // A 1 x 1 picture of 32 bits with bit fields ends before its masks.
        { patched({ 1, 1, 32, false, 0 }, 30, 3), "SatelliteMap: truncated BMP: 58 bytes hold no bit masks" },
    };
    for (const auto& [bytes, message] : cases) {
        m_log.restart();
        EXPECT_FALSE(SatelliteMap::decodeBmp(bytes)) << message;
        EXPECT_TRUE(m_log.contains(message, Fw::LogWarning)) << message;
    }
}

TEST_F(SatelliteMapTest, LzmaStreamsUnpackWhateverSizeTheirHeaderClaims)
{
    const std::vector<uint8_t> bmp = makeBmp({ 64, 64, 24, false, 0 }, [](int x, int y) { return rgba(x, y, 7); });
    std::string file = chunkOf(bmp);
    EXPECT_EQ(unpack(file), bmp);
    // A wrong unpacked size in the header is overwritten before decoding.
    std::memset(file.data() + 32 + 5, 0, 8);
    file[32 + 5] = 3;
    EXPECT_EQ(unpack(file), bmp);

    // What a packer on the command line writes reads the same.
    const std::filesystem::path bmpPath = m_root / "picture.bmp";
    std::ofstream(bmpPath, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), bmp.size());
    // The quotes keep a path with spaces in one piece. The packer leaves the picture in place and
    // writes next to it, with .lzma added to the name.
    if (std::system(("xz --format=lzma --keep --force '" + bmpPath.string() + "'").c_str()) == 0) {
        std::ifstream packed(bmpPath.string() + ".lzma", std::ios::binary);
        const std::string stream { std::istreambuf_iterator<char>(packed), std::istreambuf_iterator<char>() };
        // The packer writes a bare stream, so the 32 bytes that the reader skips are put in front.
        EXPECT_EQ(unpack(std::string(32, 'H') + stream), bmp);
    } else {
        ADD_FAILURE() << "xz is needed for this test (tools/bootstrap.sh installs xz-utils)";
    }
    EXPECT_EQ(m_log.count("SatelliteMap:"), 0u);
}

TEST_F(SatelliteMapTest, BrokenStreamsAndBombsAreRefusedWithTheirMessages)
{
    const std::string good = chunkOf(makeBmp({ 64, 64, 24, false, 0 }, [](int x, int) { return rgba(x * 3, 0, 0); }));
    std::string dictionary = good;
    // A dictionary of 1 GiB is over the decoder's memory limit.
    const uint32_t huge = 1u << 30;
    // The dictionary size follows the one byte of properties; the stream itself stays as it was.
    std::memcpy(dictionary.data() + 32 + 1, &huge, 4);
    std::string garbage = good;
    // The 13 bytes of the LZMA header are left intact, so the decoder starts normally and fails on
    // the data.
    for (size_t i = 32 + 13; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>(i * 7);
    // 45 bytes are the 32 skipped ones and the 13 of the LZMA header, with no data behind: the
    // result is empty and nothing is logged, marked here by the null message. The codes are
    // liblzma's own: 10 when the input runs out before the stream ends, 6 when the memory limit is
    // reached. The zeros pack very small and unpack to one byte over the limit.
    const std::pair<std::string, const char*> cases[] = {
        { good.substr(0, 45), nullptr },
        { good.substr(0, good.size() / 2), "SatelliteMap: LZMA decompression error (10)" },
        { garbage, "SatelliteMap: LZMA decompression error" },
        { dictionary, "SatelliteMap: LZMA decompression error (6)" },
        { chunkFile(lzmaZeros(SatelliteMap::MaxDecompressedSize + 1)),
            "SatelliteMap: decompressed size exceeds limit, aborting 'chunk'" },
    };
    for (const auto& [file, message] : cases) {
        // Restarted for each case, so that a message of the case before cannot satisfy this one.
        m_log.restart();
        EXPECT_TRUE(unpack(file).empty()) << (message ? message : "short");
        if (message) {
            EXPECT_TRUE(m_log.contains(message, Fw::LogWarning)) << message;
        } else {
            EXPECT_EQ(m_log.count("SatelliteMap:"), 0u);
        }
    }
    // Exactly at the limit is still a picture's worth of bytes, as far as the unpacking goes.
    EXPECT_EQ(
        unpack(chunkFile(lzmaZeros(SatelliteMap::MaxDecompressedSize))).size(), SatelliteMap::MaxDecompressedSize);
}

TEST_F(SatelliteMapTest, ChunkTexturesAreMadeOnlyFromReadablePicturesOfTheChunkSize)
{
    writeChunk("good.bmp.lzma", solidChunk(rgba(1, 2, 3)));
    // A readable picture, so only its size can be the reason for the refusal.
    writeChunk("small.bmp.lzma", chunkOf(makeBmp({ 256, 128, 24, false, 0 }, [](int, int) { return 0u; })));
    const TexturePtr texture = g_satelliteMap.loadChunkTexture("/chunks/good.bmp.lzma");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->getSize(), Size(512, 512));
    EXPECT_FALSE(texture->isSmooth());

    EXPECT_FALSE(g_satelliteMap.loadChunkTexture("/chunks/small.bmp.lzma"));
    // A wrong size is logged as an error, while a file that cannot be read, checked below, is only
    // a warning.
    EXPECT_TRUE(m_log.contains(
        "SatelliteMap: chunk '/chunks/small.bmp.lzma' has unexpected size 256x128 (expected 512x512), skipping",
        Fw::LogError));
    EXPECT_FALSE(g_satelliteMap.loadChunkTexture("/chunks/none.bmp.lzma"));
    EXPECT_TRUE(m_log.contains("SatelliteMap: cannot read '/chunks/none.bmp.lzma': ", Fw::LogWarning));
}

TEST_F(SatelliteMapTest, ChunksDrawCoarseThenFineWithLowerFloorsFadedAndFailuresLeftBlank)
{
    // At scale 1 and camera (600, 600): the rect's centre is (49, 49), a level-64 chunk is 1024
    // pixels and a level-32 one 512.
    writeChunk("satellite-64-0-0-7-a.bmp.lzma", solidChunk(rgba(255, 0, 0)));
    writeChunk("satellite-32-16-16-7-a.bmp.lzma", solidChunk(rgba(0, 255, 0)));
    // Not drawn at this scale, and off the rect: never read, so their damage goes unnoticed.
    writeChunk("satellite-16-36-36-7-a.bmp.lzma", "broken");
    // Its left edge would be at 49 + 100 * 32 - 600 = 2649, far right of the 100 pixels of the
    // widget.
    writeChunk("satellite-32-100-100-7-a.bmp.lzma", "broken");
    // Visible on the centre floor: fails once, is logged once and stays blank.
    writeChunk("satellite-32-16-16-6-a.bmp.lzma", "broken");
    writeChunk("minimap-32-16-16-6-a.bmp.lzma", "broken");
    // All six files count, the broken ones too, as their contents are not looked at before they
    // are drawn.
    ASSERT_EQ(g_satelliteMap.loadDirectory("/chunks"), 6);

    const auto widget = std::make_shared<UIMinimap>();
    g_ui.getRootWidget()->addChild(widget);
    widget->setRect(Rect(0, 0, 100, 100));
    widget->setColor(Color(1.0f, 1.0f, 1.0f, 0.5f));
    widget->setCameraPosition(Position(600, 600, 6));
    widget->setSatelliteMode(true);
    widget->setFloorSeparatorOpacity(0.5f);

    // Keeps the chunks and leaves out the plain background, which has no texture.
    const auto textured = [](const std::vector<DrawnRecord>& drawn) {
        std::vector<DrawnRecord> found;
        std::copy_if(drawn.begin(), drawn.end(), std::back_inserter(found),
            [](const DrawnRecord& record) { return record.texture != nullptr; });
        return found;
    };
    // The second frame shows that a failed chunk is remembered: a new attempt would log a second
    // message.
    for (int frame = 0; frame < 2; ++frame) {
        const std::vector<DrawnRecord> drawn = drawFrame();
        const std::vector<DrawnRecord> chunks = textured(drawn);
        ASSERT_EQ(chunks.size(), 2u);
        // At one pixel a tile, a chunk's left edge is 49 plus its first tile minus 600. The coarse
        // chunk starts at tile 0, which gives -551; the fine one at 16 * 32 = 512, which gives
        // -39. The fine chunk comes second and so covers the coarse one.
        EXPECT_EQ(chunks[0].bounds, Rect(-551, -551, 1024, 1024));
        EXPECT_EQ(chunks[1].bounds, Rect(-39, -39, 512, 512));
        for (const DrawnRecord& chunk : chunks) {
            // Both the widget colour's alpha and the separator opacity are 0.5; a product of the
            // two would give 0.25.
            EXPECT_FLOAT_EQ(chunk.opacity, 0.5f);
            EXPECT_EQ(chunk.clip, Rect(0, 0, 100, 100));
            EXPECT_EQ(chunk.texels, Rect(0, 0, 512, 512));
        }
        // Off the ground floor the background is black, at the widget colour's alpha.
        const auto background = inColor(drawn, Color::from8bit(0, 0, 0, 127));
        ASSERT_EQ(background.size(), 1u);
        EXPECT_EQ(background[0].bounds, Rect(0, 0, 100, 100));
    }
    EXPECT_EQ(m_log.count("SatelliteMap: failed to load chunk '/chunks/satellite-32-16-16-6-a.bmp.lzma'"), 1u);
    // One failure in total: the damaged chunks of the other level and outside the rect were not
    // tried.
    EXPECT_EQ(m_log.count("SatelliteMap: failed to load chunk"), 1u);

    // Lower floors at opacity 0 are left out; the ground floor has the sea's background.
    widget->setFloorSeparatorOpacity(0.0f);
    // Floor 7 is left out and the only visible chunk of floor 6 is the failed one, so nothing
    // textured is drawn.
    EXPECT_TRUE(textured(drawFrame()).empty());
    widget->setCameraPosition(Position(600, 600, 7));
    const std::vector<DrawnRecord> ground = drawFrame();
    // Floor 7 is now the camera's own floor, so the separator opacity, still 0, does not hide it.
    EXPECT_EQ(textured(ground).size(), 2u);
    EXPECT_EQ(inColor(ground, Color::from8bit(39, 76, 165, 127)).size(), 1u);

    // The minimap chunks have their own failure message.
    widget->setSatelliteMode(false);
    widget->setUseStaticMinimap(true);
    widget->setCameraPosition(Position(600, 600, 6));
    // The only minimap chunk is the broken one on floor 6, and the satellite chunks of floor 7 do
    // not stand in for it.
    EXPECT_TRUE(textured(drawFrame()).empty());
    EXPECT_EQ(m_log.count("SatelliteMap: failed to load minimap chunk '/chunks/minimap-32-16-16-6-a.bmp.lzma'"), 1u);
    widget->destroy();
}

} // namespace
