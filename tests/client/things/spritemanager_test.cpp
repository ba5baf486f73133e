#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <framework/core/threadpool.h>

#include <tools/fixturemaker/imagewriter.h>
#include <tools/fixturemaker/jqzwriter.h>
#include <tools/fixturemaker/sprwriter.h>

#include "spritestestsupport.h"

using spritestest::pixelAt;
using thingstest::LogWatch;

namespace {

constexpr int Side = 32;
constexpr size_t PictureBytes = Side * Side * 4;

// A picture whose pixel i has a colour of its own; the pixels listed are transparent.
std::vector<uint8_t> picture(const uint32_t seed, const std::vector<int>& transparent, const uint8_t alpha = 255)
{
    std::vector<uint8_t> rgba(PictureBytes);
    for (int i = 0; i < Side * Side; ++i) {
        rgba[i * 4] = static_cast<uint8_t>(seed + i);
        rgba[i * 4 + 1] = static_cast<uint8_t>(i >> 2);
        rgba[i * 4 + 2] = static_cast<uint8_t>(seed * 7);
        rgba[i * 4 + 3] = alpha;
    }
    for (const int i : transparent)
        std::fill_n(rgba.begin() + i * 4, 4, 0);
    return rgba;
}

std::vector<int> range(const int first, const int count)
{
    std::vector<int> out;
    for (int i = first; i < first + count; ++i)
        out.push_back(i);
    return out;
}

void expectPixels(const Image& image, const std::vector<uint8_t>& expected)
{
    ASSERT_EQ(image.getWidth(), Side);
    ASSERT_EQ(image.getHeight(), Side);
    for (int i = 0; i < Side * Side; ++i) {
        const auto got = pixelAt(image, i % Side, i / Side);
        const std::array<uint8_t, 4> want
            = { expected[i * 4], expected[i * 4 + 1], expected[i * 4 + 2], expected[i * 4 + 3] };
        ASSERT_EQ(got, want) << "pixel " << i;
    }
}

class SpriteFile : public spritestest::SpriteTest
{
protected:
    ImagePtr sprite(const int id)
    {
        bool busy = false;
        ImagePtr image = g_sprites.getSpriteImage(id, busy);
        EXPECT_FALSE(busy);
        return image;
    }
};

} // namespace

// Run-length sprites in every layout (16- or 32-bit count, three- or four-byte pixels) read back
// exactly as written: transparent runs at the start, in the middle and at the end, empty ids.
TEST_F(SpriteFile, PixelsMatchWhatWasWrittenInEveryLayout)
{
    struct Layout
    {
        bool countU32;
        bool alpha;
    };
    for (const Layout layout :
        { Layout { true, false }, Layout { false, false }, Layout { true, true }, Layout { false, true } }) {
        SCOPED_TRACE(testing::Message() << "u32 " << layout.countU32 << " alpha " << layout.alpha);
        g_game.setFeature(Qrv::GameSpritesU32, layout.countU32);
        g_game.setFeature(Qrv::GameSpritesAlphaChannel, layout.alpha);

        fixtures::SprImagesSpec spec;
        spec.signature = 0x1234ABCD;
        spec.countU32 = layout.countU32;
        spec.alpha = layout.alpha;
        std::vector<int> scattered = range(0, 3);
        for (const int i : range(200, 40))
            scattered.push_back(i);
        for (const int i : range(1000, 24))
            scattered.push_back(i);
        spec.sprites = {
            picture(1, {}),
            picture(2, scattered),
            {}, // address 0
            picture(4, range(512, 512)), // lower half left to the reader
            picture(5, {}, layout.alpha ? 128 : 255),
        };
        write("things.spr", fixtures::writeSprImages(spec));

        ASSERT_TRUE(g_sprites.loadSpr("/things"));
        EXPECT_TRUE(g_sprites.isLoaded());
        EXPECT_FALSE(g_sprites.isJqz());
        EXPECT_EQ(g_sprites.getSprSignature(), 0x1234ABCDu);
        EXPECT_EQ(g_sprites.getSpritesCount(), 5);

        for (const int id : { 1, 2, 4, 5 }) {
            SCOPED_TRACE(id);
            const ImagePtr image = sprite(id);
            ASSERT_TRUE(image);
            expectPixels(*image, spec.sprites[id - 1]);
        }
        EXPECT_FALSE(sprite(1)->hasTransparentPixel());
        EXPECT_TRUE(sprite(2)->hasTransparentPixel());
        EXPECT_TRUE(sprite(4)->hasTransparentPixel());
        EXPECT_EQ(sprite(5)->hasTransparentPixel(), layout.alpha); // translucent only with its own alpha
        EXPECT_FALSE(sprite(0));
        EXPECT_FALSE(sprite(3));
        EXPECT_FALSE(sprite(6));
        EXPECT_FALSE(sprite(-1));
        g_sprites.unload();
    }
}

// Four transparent pixels do not flag a sprite, five do; a record too short for a run gives a
// transparent picture.
TEST_F(SpriteFile, TransparencyFlagNeedsFivePixels)
{
    fixtures::SprImagesSpec spec;
    spec.sprites = { picture(1, range(100, 4)), picture(2, range(100, 5)), picture(3, range(1020, 4)), {} };
    spec.rawRecords = { { 4, { 3, 0, 0, 0, 0 } } }; // three bytes of pixel data
    write("flags.spr", fixtures::writeSprImages(spec));
    ASSERT_TRUE(g_sprites.loadSpr("/flags"));

    EXPECT_FALSE(sprite(1)->hasTransparentPixel());
    EXPECT_TRUE(sprite(2)->hasTransparentPixel());
    EXPECT_FALSE(sprite(3)->hasTransparentPixel()); // four pixels left to the reader at the end
    const ImagePtr empty = sprite(4);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->hasTransparentPixel());
    expectPixels(*empty, std::vector<uint8_t>(PictureBytes, 0));
}

// Damaged records never write outside the picture and never read past their data or the file:
// each gives a bounded picture or none with the reason logged.
TEST_F(SpriteFile, CorruptRecordsStayInBounds)
{
    const auto u16 = [](std::vector<uint8_t>& out, const uint16_t value) {
        out.push_back(static_cast<uint8_t>(value));
        out.push_back(static_cast<uint8_t>(value >> 8));
    };
    std::vector<uint8_t> runPastData; // claims 500 coloured pixels, carries 2
    u16(runPastData, 4 + 6);
    u16(runPastData, 0);
    u16(runPastData, 500);
    runPastData.insert(runPastData.end(), { 1, 2, 3, 4, 5, 6 });
    std::vector<uint8_t> longRun; // more coloured pixels than one run may copy, then more runs
    u16(longRun, 4 + 3 * 5000);
    u16(longRun, 0);
    u16(longRun, 5000);
    longRun.insert(longRun.end(), 3 * 5000, 0x7F);
    std::vector<uint8_t> hugeTransparent; // a transparent run longer than the picture
    u16(hugeTransparent, 4 + 3);
    u16(hugeTransparent, 60000);
    u16(hugeTransparent, 1);
    hugeTransparent.insert(hugeTransparent.end(), { 9, 9, 9 });

    fixtures::SprImagesSpec spec;
    spec.sprites = { {}, {}, {} };
    spec.rawRecords = { { 1, runPastData }, { 2, longRun }, { 3, hugeTransparent } };
    write("corrupt.spr", fixtures::writeSprImages(spec));
    ASSERT_TRUE(g_sprites.loadSpr("/corrupt"));

    const ImagePtr partial = sprite(1);
    ASSERT_TRUE(partial);
    EXPECT_EQ(pixelAt(*partial, 0, 0), (std::array<uint8_t, 4> { 0, 0, 0, 0 }));
    EXPECT_TRUE(partial->hasTransparentPixel());

    const ImagePtr cut = sprite(2);
    ASSERT_TRUE(cut);
    EXPECT_EQ(pixelAt(*cut, Side - 1, Side - 1), (std::array<uint8_t, 4> { 0x7F, 0x7F, 0x7F, 255 }));

    const ImagePtr transparent = sprite(3);
    ASSERT_TRUE(transparent);
    expectPixels(*transparent, std::vector<uint8_t>(PictureBytes, 0));
    EXPECT_FALSE(sprite(4));
}

// A file whose table sends a sprite past its end, whose last record runs past it, or that was cut
// short is refused when it is loaded, with the reason, and leaves nothing loaded to draw from.
TEST_F(SpriteFile, FilesWhoseRecordsLiePastTheirEndAreRefused)
{
    std::vector<uint8_t> sizePastFile; // a data size longer than the rest of the file
    sizePastFile.push_back(0x60);
    sizePastFile.push_back(0xEA);
    fixtures::SprImagesSpec whole;
    for (uint32_t id = 1; id <= 40; ++id)
        whole.sprites.push_back(picture(id, range(0, static_cast<int>(id) * 7 % 50)));
    const std::vector<uint8_t> wholeBytes = fixtures::writeSprImages(whole);

    struct Case
    {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    fixtures::SprImagesSpec addressPastEnd = whole;
    addressPastEnd.addressOverrides = { { 4, 0x7FFFFF00 } };
    fixtures::SprImagesSpec lastRecordPastEnd = whole;
    lastRecordPastEnd.rawRecords = { { 40, sizePastFile } };
    std::vector<uint8_t> cut = wholeBytes;
    cut.resize(cut.size() / 40);
    std::vector<uint8_t> cutInLastRecord = wholeBytes;
    cutInLastRecord.pop_back();
    const std::vector<Case> cases = {
        { "address", fixtures::writeSprImages(addressPastEnd), "sprite 4 lies at 2147483392, past the end" },
        { "record", fixtures::writeSprImages(lastRecordPastEnd), "the record of 60000 bytes at" },
        { "cut", cut, "past the end of the file of " + std::to_string(cut.size()) + " bytes" },
        { "lastbyte", cutInLastRecord, "runs past the end of the file of " + std::to_string(cutInLastRecord.size()) },
    };
    for (const Case& c : cases) {
        write(c.name + ".spr", c.bytes);
        const LogWatch log;
        EXPECT_FALSE(g_sprites.loadSpr("/" + c.name)) << c.name;
        EXPECT_FALSE(g_sprites.isLoaded()) << c.name;
        EXPECT_EQ(g_sprites.getSpritesCount(), 0) << c.name;
        EXPECT_EQ(log.count("Failed to load sprites from '/" + c.name + ".spr'"), 1) << c.name;
        EXPECT_EQ(log.count(c.reason), 1) << c.name << ": " << log.count("");
        EXPECT_FALSE(sprite(1)) << c.name;
    }

    write("whole.spr", wholeBytes);
    ASSERT_TRUE(g_sprites.loadSpr("/whole"));
    ASSERT_TRUE(sprite(40));
    expectPixels(*sprite(40), picture(40, range(0, 40 * 7 % 50)));
}

// A count whose offset table does not fit in the file is refused at load.
TEST_F(SpriteFile, CountLargerThanTheFileIsRefused)
{
    fixtures::SprImagesSpec spec;
    spec.sprites = { picture(1, {}) };
    spec.countOverride = 0x40000000;
    write("overflow.spr", fixtures::writeSprImages(spec));
    const LogWatch log;
    EXPECT_FALSE(g_sprites.loadSpr("/overflow"));
    EXPECT_FALSE(g_sprites.isLoaded());
    EXPECT_EQ(g_sprites.getSpritesCount(), 0);
    EXPECT_EQ(log.count("Failed to load sprites from '/overflow.spr'"), 1);
    EXPECT_FALSE(sprite(1));
}

// A JQZ container wins over a sprite file of the same name; with neither the load fails, naming both.
TEST_F(SpriteFile, JqzTakesPrecedenceAndLaterDuplicatesWin)
{
    g_gameConfig.setSpriteSize(64);
    const std::vector<uint8_t> red(64 * 64 * 4, 0);
    std::vector<uint8_t> first(64 * 64 * 4), second(64 * 64 * 4), other(48 * 40 * 4);
    for (size_t i = 0; i < first.size(); i += 4) {
        first[i] = 200, first[i + 3] = 255;
        second[i + 1] = 100, second[i + 3] = 255;
    }
    for (size_t i = 0; i < other.size(); i += 4)
        other[i + 2] = 50, other[i + 3] = 255;

    fixtures::JqzSpec jqz;
    jqz.spriteCount = 3;
    jqz.entries = {
        { "7", fixtures::encodePng(64, 64, first), {} },
        { "9", fixtures::encodePng(48, 40, other), {} },
        { "7", fixtures::encodePng(64, 64, second), {} },
    };
    write("both.jqz", fixtures::writeJqz(jqz));
    fixtures::SprImagesSpec spr;
    spr.spriteSize = 64;
    spr.sprites = { red };
    write("both.spr", fixtures::writeSprImages(spr));

    ASSERT_TRUE(g_sprites.loadSpr("/both"));
    EXPECT_TRUE(g_sprites.isJqz());
    EXPECT_EQ(g_sprites.getPath(), "/both.jqz");
    EXPECT_EQ(g_sprites.getSpritesCount(), 3);
    EXPECT_EQ(g_sprites.getSprSignature(), 0u);
    EXPECT_EQ(g_sprites.getJqzEntries().size(), 2u);

    const ImagePtr seven = sprite(7);
    ASSERT_TRUE(seven);
    EXPECT_EQ(pixelAt(*seven, 10, 10), (std::array<uint8_t, 4> { 0, 100, 0, 255 }));
    const ImagePtr nine = sprite(9); // served whatever its size
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->getSize(), Size(48, 40));
    EXPECT_FALSE(sprite(1));

    const LogWatch log;
    EXPECT_FALSE(g_sprites.loadSpr("/neither"));
    EXPECT_EQ(log.count("Failed to load sprites from '/neither': neither '/neither.spr' nor '/neither.jqz' exists"), 1);
    EXPECT_FALSE(g_sprites.isLoaded());
}

// The refusals of a JQZ container, each with its message; a sprite size of 32 keeps the slots
// that were open.
TEST_F(SpriteFile, JqzRefusals)
{
    fixtures::SprImagesSpec spr;
    spr.sprites = { picture(1, {}) };
    write("classic.spr", fixtures::writeSprImages(spr));
    ASSERT_TRUE(g_sprites.loadSpr("/classic"));
    const auto slot = g_sprites.getSlot(0);

    fixtures::JqzSpec good;
    good.spriteCount = 1;
    good.entries = { { "1", fixtures::encodePng(64, 64, std::vector<uint8_t>(64 * 64 * 4, 255)), {} } };
    write("good.jqz", fixtures::writeJqz(good));
    {
        const LogWatch log;
        EXPECT_FALSE(g_sprites.loadSpr("/good"));
        EXPECT_EQ(log.count("Change your sprite size to 64x64 or larger for JQZ support '/good.jqz'"), 1);
        EXPECT_EQ(g_sprites.getSlot(0), slot);
    }

    g_gameConfig.setSpriteSize(64);
    struct Case
    {
        std::string name;
        fixtures::JqzSpec spec;
        std::string message;
    };
    fixtures::JqzSpec version = good;
    version.version = 2;
    fixtures::JqzSpec empty = good;
    empty.spriteCount = 0;
    fixtures::JqzSpec named = good;
    named.entries[0].name = "one";
    for (const Case& c : { Case { "version", version, "Invalid JQZ file version - /version.jqz" },
             Case { "empty", empty, "Failed to load sprites from '/empty.jqz' - no sprites" },
             Case { "named", named, "Failed to load sprites from '/named.jqz': " } }) {
        SCOPED_TRACE(c.name);
        write(c.name + ".jqz", fixtures::writeJqz(c.spec));
        const LogWatch log;
        EXPECT_FALSE(g_sprites.loadSpr("/" + c.name));
        EXPECT_FALSE(g_sprites.isLoaded());
        EXPECT_TRUE(g_sprites.isJqz());
        EXPECT_EQ(log.count(c.message), 1);
    }
}

// An entry whose size runs past the file is refused before anything is allocated for it.
TEST_F(SpriteFile, JqzEntryPastTheFileIsRefused)
{
    g_gameConfig.setSpriteSize(64);
    fixtures::JqzSpec jqz;
    jqz.spriteCount = 2;
    jqz.entries = { { "1", fixtures::encodePng(64, 64, std::vector<uint8_t>(64 * 64 * 4, 255)), {} },
        { "2", fixtures::encodePng(64, 64, std::vector<uint8_t>(64 * 64 * 4, 255)), 0xFFFFFFF0 } };
    write("big.jqz", fixtures::writeJqz(jqz));
    ASSERT_TRUE(g_sprites.loadSpr("/big"));
    const LogWatch log;
    EXPECT_TRUE(sprite(1));
    EXPECT_FALSE(sprite(2));
    EXPECT_EQ(log.count("Failed to read sprite id 2"), 1);
}

// From protocol 1281 the sheets answer, unless sprites are forced from the file.
TEST_F(SpriteFile, ProtocolRoutesToSheets)
{
    fixtures::SprImagesSpec spr;
    spr.sprites = { picture(1, {}) };
    write("routed.spr", fixtures::writeSprImages(spr));
    ASSERT_TRUE(g_sprites.loadSpr("/routed"));

    g_game.setProtocolVersion(1281);
    EXPECT_FALSE(sprite(1)); // no sheet is registered
    g_game.enableFeature(Qrv::GameLoadSprInsteadProtobuf);
    EXPECT_TRUE(sprite(1));
    g_game.disableFeature(Qrv::GameLoadSprInsteadProtobuf);
    g_game.setProtocolVersion(1280);
    EXPECT_TRUE(sprite(1));
}

// A reader that finds its slot taken reports busy and gets nothing; once the slot is free again
// the sprite is read. Unload closes every slot.
TEST_F(SpriteFile, TakenSlotReportsBusy)
{
    fixtures::SprImagesSpec spr;
    spr.sprites = { picture(1, {}) };
    write("busy.spr", fixtures::writeSprImages(spr));
    ASSERT_TRUE(g_sprites.loadSpr("/busy"));
    const auto slot = g_sprites.getSlot(0);
    ASSERT_TRUE(slot);

    slot->state.store(SpriteManager::Slot::InUse);
    bool busy = false;
    EXPECT_FALSE(g_sprites.getSpriteImage(1, busy));
    EXPECT_TRUE(busy);
    slot->state.store(SpriteManager::Slot::Free);
    busy = false;
    EXPECT_TRUE(g_sprites.getSpriteImage(1, busy));
    EXPECT_FALSE(busy);
    EXPECT_EQ(slot->state.load(), SpriteManager::Slot::Free);

    g_sprites.unload();
    EXPECT_EQ(g_sprites.getSlotCount(), 0u);
    EXPECT_EQ(g_sprites.getSpritesCount(), 0);
    EXPECT_TRUE(g_sprites.isLoaded()); // the flag tells the last load's outcome
    EXPECT_FALSE(g_sprites.getSpriteImage(1, busy));
}

// With asynchronous textures every pool worker reads through its own handle; reads in parallel,
// while the logic thread reopens the handles, all give the right pixels.
TEST_F(SpriteFile, ParallelReadsThroughPerThreadHandles)
{
    constexpr int Count = 64;
    fixtures::SprImagesSpec spr;
    for (int id = 1; id <= Count; ++id)
        spr.sprites.push_back(picture(static_cast<uint32_t>(id), range(id, id % 9)));
    write("parallel.spr", fixtures::writeSprImages(spr));
    g_sprites.setAsyncTextureCheck([] { return true; });
    ASSERT_TRUE(g_sprites.loadSpr("/parallel"));
    EXPECT_EQ(g_sprites.getSlotCount(), g_threadPool.get_thread_count());

    std::atomic<int> wrong { 0 }, read { 0 };
    std::vector<std::future<void>> tasks;
    for (size_t t = 0; t < g_threadPool.get_thread_count() * 2; ++t) {
        tasks.push_back(g_threadPool.submit_task([&] {
            for (int round = 0; round < 20; ++round) {
                for (int id = 1; id <= Count; ++id) {
                    bool busy = false;
                    const ImagePtr image = g_sprites.getSpriteImage(id, busy);
                    if (!image)
                        continue; // a slot shared with another thread: asked again later
                    ++read;
                    if (image->getPixels() != spr.sprites[id - 1])
                        ++wrong;
                }
            }
        }));
    }
    for (int i = 0; i < 5; ++i) {
        g_sprites.onAsyncTextureChanged();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (auto& task : tasks)
        task.get();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(read.load(), 0);
}
