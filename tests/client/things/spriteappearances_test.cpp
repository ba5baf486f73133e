#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <sys/resource.h>
#include <unistd.h>

#include <framework/core/threadpool.h>

#include <tools/fixturemaker/sheetwriter.h>
#include <tools/fixturemaker/sprwriter.h>

#include "spritestestsupport.h"
#include "testsupport.h"

using spritestest::pixelAt;
using thingstest::LogWatch;

namespace {

class SpriteSheets : public spritestest::SpriteTest
{
protected:
    // Writes a sheet of a sprite type holding ids from firstId and registers it.
    SpriteSheetPtr addSheet(const std::string& file, const int spriteType, const int firstId, const int lastId,
        fixtures::SheetSpec spec = {})
    {
        if (spec.rgba.empty())
            spec.rgba = fixtures::sheetCanvas(spriteType, static_cast<uint32_t>(firstId));
        write(file, fixtures::writeSheet(spec));
        auto sheet = std::make_shared<SpriteSheet>(firstId, lastId, spriteType, file);
        m_sheets.push_back(sheet);
        g_spriteAppearances.setSheets("/", m_sheets);
        return sheet;
    }

    ImagePtr sprite(const int id, bool* busyOut = nullptr)
    {
        bool busy = false;
        ImagePtr image = g_spriteAppearances.getSpriteImage(id, busy);
        if (busyOut)
            *busyOut = busy;
        else
            EXPECT_FALSE(busy);
        return image;
    }

    // Every pixel of sprite k of a sheet written from sheetCanvas.
    static void expectSprite(const Image& image, const int spriteType, const uint32_t firstId, const int k)
    {
        const auto [width, height] = fixtures::sheetSpriteSize(spriteType);
        ASSERT_EQ(image.getSize(), Size(width, height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(pixelAt(image, x, y), fixtures::sheetSpritePixel(spriteType, firstId, k, x, y))
                    << "sprite " << k << " at " << x << "," << y;
        }
    }

    std::vector<SpriteSheetPtr> m_sheets;
};

} // namespace

// Sprites are cut from their grid cell: colours swapped back from the file's order, magenta keyed
// out, rows the right way up, for square and oblong sprite types.
TEST_F(SpriteSheets, SpritesAreCutFromTheirCells)
{
    addSheet("square.lzma", 0, 1, 144);
    addSheet("wide.lzma", 24, 145, 168); // 192 x 32, two columns
    addSheet("tall.lzma", 11, 169, 174); // 64 x 384, one row

    EXPECT_EQ(g_spriteAppearances.getSpritesCount(), 175);
    for (const int k : { 0, 1, 13, 143 }) {
        SCOPED_TRACE(k);
        const ImagePtr image = sprite(1 + k);
        ASSERT_TRUE(image);
        expectSprite(*image, 0, 1, k);
    }
    for (const int k : { 0, 3, 23 }) {
        const ImagePtr image = sprite(145 + k);
        ASSERT_TRUE(image);
        expectSprite(*image, 24, 145, k);
    }
    const ImagePtr tall = sprite(174);
    ASSERT_TRUE(tall);
    expectSprite(*tall, 11, 169, 5);

    // Sprite 13 of a 32 x 32 sheet is grid row 1, column 1: its first pixel is the sheet's
    // (32, 32), the top row of the picture the file stores last.
    const SpriteSheetPtr sheet = m_sheets[0];
    const uint8_t* pixels = sheet->getPixels();
    ASSERT_TRUE(pixels);
    const auto colour = fixtures::spriteColor(1 + 13);
    const uint8_t* at = pixels + (32 * 384 + 32 + 13 % 8) * 4;
    EXPECT_EQ((std::array<uint8_t, 4> { at[0], at[1], at[2], at[3] }), colour);

    EXPECT_FALSE(sprite(0));
    EXPECT_FALSE(sprite(175));
    EXPECT_FALSE(sprite(-4));
}

// Four fully transparent pixels leave a sprite unflagged, five flag it (magenta counts as one).
TEST_F(SpriteSheets, TransparencyFlagFromTheFifthPixel)
{
    addSheet("flags.lzma", 0, 1, 144);
    EXPECT_FALSE(sprite(1 + 3)->hasTransparentPixel()); // three plus magenta
    EXPECT_TRUE(sprite(1 + 4)->hasTransparentPixel());
    EXPECT_FALSE(sprite(1 + 0)->hasTransparentPixel());
}

// A sprite type outside the table is read as 32 x 32.
TEST_F(SpriteSheets, UnknownSpriteTypeIsTypeZero)
{
    for (const int type : { 36, 40, -1 }) {
        const SpriteSheet sheet(1, 10, type, "x");
        EXPECT_EQ(sheet.getSpriteType(), 0);
        EXPECT_EQ(sheet.getSpriteSize(), Size(32, 32));
        EXPECT_EQ(sheet.getSpritesPerSheet(), 144);
    }
    EXPECT_EQ(SpriteSheet::spritesPerSheetOf(21), 9);
    EXPECT_EQ(SpriteSheet::spriteSizeOf(33), Size(384, 128));
}

// Broken sheets are refused with the reason, leave nothing behind, and are tried again later:
// a picture offset past the header, a cut stream, and a stream that ends before the whole picture
// (decoded right after a good sheet, whose pixels must not show through).
TEST_F(SpriteSheets, BrokenSheetsAreRefusedAndRetried)
{
    addSheet("good.lzma", 0, 1, 144);
    ASSERT_TRUE(sprite(1));

    fixtures::SheetSpec offset;
    offset.pixelOffsetField = 123;
    fixtures::SheetSpec cut;
    cut.fileBytes = 2000;
    fixtures::SheetSpec shortPicture;
    shortPicture.bmpBytes = 122 + 384 * 4 * 100;
    struct Case
    {
        std::string file;
        fixtures::SheetSpec spec;
        std::string reason;
    };
    int first = 145;
    for (const Case& c : { Case { "offset.lzma", offset, "sprite sheet image offset out of bounds" },
             Case { "cut.lzma", cut, "LZMA decompression failed" },
             Case { "short.lzma", shortPicture, "LZMA decompression failed" } }) {
        SCOPED_TRACE(c.file);
        const SpriteSheetPtr sheet = addSheet(c.file, 0, first, first + 143, c.spec);
        const LogWatch log;
        EXPECT_FALSE(sprite(first));
        EXPECT_EQ(log.count("Failed to load single sprite sheet '" + c.file + "': " + c.reason), 1);
        EXPECT_EQ(sheet->getLoadState(), SpriteSheet::NotLoaded);
        EXPECT_FALSE(sheet->getPixels());

        // Mended on disk, the sheet loads on the next request.
        write(c.file, fixtures::writeSheet({ fixtures::sheetCanvas(0, static_cast<uint32_t>(first)) }));
        const ImagePtr mended = sprite(first + 2);
        ASSERT_TRUE(mended);
        expectSprite(*mended, 0, static_cast<uint32_t>(first), 2);
        first += 144;
    }
}

// The decoder sets up the whole dictionary a header announces, on every worker that decodes, but
// no sheet reaches back further than its own size. Under an address-space limit far below the
// 4 GiB a header can announce, a good sheet announcing that much still decodes, and the sheet a
// fuzzer found is refused for its data rather than for want of memory.
TEST_F(SpriteSheets, AnnouncedDictionaryIsHeldToTheSheetSize)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
    fixtures::SheetSpec announced;
    announced.dictionarySize = 0xFFFFFFFF;
    addSheet("big.lzma", 0, 1, 144, announced);
    const std::string found = fromHex("0100000000005dffffffff000000000000000000");
    write("found.lzma", std::vector<uint8_t>(found.begin(), found.end()));
    m_sheets.push_back(std::make_shared<SpriteSheet>(145, 288, 0, "found.lzma"));
    g_spriteAppearances.setSheets("/", m_sheets);

    // The limit holds only in the child process that runs the decode.
    const auto decodeUnderLimit = [] {
        std::ifstream status("/proc/self/statm");
        uint64_t pages = 0;
        status >> pages;
        const rlim_t limit = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + (256ull << 20);
        const rlimit space { limit, limit };
        setrlimit(RLIMIT_AS, &space);

        const LogWatch log;
        bool busy = false;
        const ImagePtr image = g_spriteAppearances.getSpriteImage(1 + 13, busy);
        const bool decoded = image && pixelAt(*image, 31, 0) == fixtures::spriteColor(1 + 13);
        const bool refused = !g_spriteAppearances.getSpriteImage(145, busy)
            && log.count("Failed to load single sprite sheet 'found.lzma': LZMA decompression failed") == 1;
        std::_Exit(decoded && refused ? 0 : 1);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(decodeUnderLimit(), testing::ExitedWithCode(0), "");
}

// A missing file gives nothing without a message and without busy, and is looked for again.
TEST_F(SpriteSheets, MissingSheetIsLookedForAgain)
{
    m_sheets.push_back(std::make_shared<SpriteSheet>(1, 144, 0, "later.lzma"));
    g_spriteAppearances.setSheets("/", m_sheets);
    const LogWatch log;
    EXPECT_FALSE(sprite(5));
    EXPECT_EQ(log.count(""), 0);
    write("later.lzma", fixtures::writeSheet({ fixtures::sheetCanvas(0, 1) }));
    EXPECT_TRUE(sprite(5));
}

// A range wider than the grid is refused per sprite with its bounds.
TEST_F(SpriteSheets, IdPastTheGridIsRefused)
{
    addSheet("narrow.lzma", 35, 1, 3); // one sprite of 384 x 384
    EXPECT_TRUE(sprite(1));
    const LogWatch log;
    EXPECT_FALSE(sprite(2));
    EXPECT_EQ(log.count("Sprite id 2 is out of bounds for sheet narrow.lzma (offset 1, max 1)"), 1);
}

// Many pool workers asking for sprites of sheets nobody has decoded yet: a worker that meets a
// sheet being decoded is told busy, none sees a half-decoded sheet, and every sheet ends loaded.
TEST_F(SpriteSheets, ParallelRequestsSeeWholeSheetsOnly)
{
    constexpr int Sheets = 4;
    for (int s = 0; s < Sheets; ++s)
        addSheet("p" + std::to_string(s) + ".lzma", 0, 1 + s * 144, 144 + s * 144);

    std::atomic<int> wrong { 0 }, busyCount { 0 };
    std::vector<std::future<void>> tasks;
    for (size_t t = 0; t < g_threadPool.get_thread_count() * 2; ++t) {
        tasks.push_back(g_threadPool.submit_task([&, t] {
            for (int i = 0; i < 200; ++i) {
                const int id = 1 + static_cast<int>((t * 37 + i * 11) % (Sheets * 144));
                bool busy = false;
                const ImagePtr image = g_spriteAppearances.getSpriteImage(id, busy);
                if (!image) {
                    busyCount += busy ? 1 : 0;
                    wrong += busy ? 0 : 1;
                    continue;
                }
                const int k = (id - 1) % 144;
                const auto colour = fixtures::spriteColor(static_cast<uint32_t>(id));
                if (pixelAt(*image, 31, 0) != colour || pixelAt(*image, 31, 31) != std::array<uint8_t, 4> {}
                    || (k % 8 > 0 && pixelAt(*image, 0, 0) != std::array<uint8_t, 4> {}))
                    ++wrong;
            }
        }));
    }
    for (auto& task : tasks)
        task.get();
    EXPECT_EQ(wrong.load(), 0);
    for (const SpriteSheetPtr& sheet : m_sheets)
        EXPECT_EQ(sheet->getLoadState(), SpriteSheet::Loaded);
}

// The script helpers write PNG files of one sprite and of a whole sheet.
TEST_F(SpriteSheets, SavesSpriteAndSheetAsPng)
{
    addSheet("save.lzma", 0, 1, 144);
    // Pictures are saved into the write directory.
    ASSERT_TRUE(g_resources.setWriteDir(m_vfs.root().string()));
    const std::string spriteFile = (m_vfs.root() / "sprite.png").string();
    const std::string sheetFile = (m_vfs.root() / "sheet.png").string();
    g_spriteAppearances.saveSpriteToFile(14, "/sprite.png");
    g_spriteAppearances.saveSheetToFileBySprite(14, "/sheet.png");
    g_spriteAppearances.saveSheetToFileBySprite(0, "/none.png");

    const auto load = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        return Image::loadFromMemory(bytes, path);
    };
    const ImagePtr savedSprite = load(spriteFile);
    ASSERT_TRUE(savedSprite);
    expectSprite(*savedSprite, 0, 1, 13);
    const ImagePtr savedSheet = load(sheetFile);
    ASSERT_TRUE(savedSheet);
    EXPECT_EQ(savedSheet->getSize(), Size(384, 384));
    EXPECT_EQ(savedSheet->getPixels(),
        std::vector<uint8_t>(m_sheets[0]->getPixels(), m_sheets[0]->getPixels() + SpriteSheet::SheetBytes));
    EXPECT_FALSE(std::filesystem::exists(m_vfs.root() / "none.png"));
}
