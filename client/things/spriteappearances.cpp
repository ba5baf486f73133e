#include "spriteappearances.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <lzma.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/image.h>
#include <framework/stdext/exception.h>

#include "spritemanager.h"

SpriteAppearances g_spriteAppearances;

namespace {

// Width and height in pixels of the sprites of each sprite type.
constexpr std::array<std::pair<int, int>, SpriteSheet::SpriteTypeCount> SpriteSizes = { {
    { 32, 32 },
    { 32, 64 },
    { 64, 32 },
    { 64, 64 },
    { 32, 96 },
    { 32, 128 },
    { 32, 192 },
    { 32, 384 },
    { 64, 96 },
    { 64, 128 },
    { 64, 192 },
    { 64, 384 },
    { 96, 32 },
    { 96, 64 },
    { 96, 96 },
    { 96, 128 },
    { 96, 192 },
    { 96, 384 },
    { 128, 32 },
    { 128, 64 },
    { 128, 96 },
    { 128, 128 },
    { 128, 192 },
    { 128, 384 },
    { 192, 32 },
    { 192, 64 },
    { 192, 96 },
    { 192, 128 },
    { 192, 192 },
    { 192, 384 },
    { 384, 32 },
    { 384, 64 },
    { 384, 96 },
    { 384, 128 },
    { 384, 192 },
    { 384, 384 },
} };

// The decompressed sheet: a BMP of a 122-byte header and 384 x 384 BGRA pixels, bottom row first.
constexpr size_t BmpSize = 589946;
constexpr size_t BmpPixelOffsetField = 10;
constexpr size_t RowBytes = SpriteSheet::SheetSide * 4;
constexpr int TransparentPixelsForFlag = 5;

// Decode output of this thread; a decode never allocates more than its sheet's own pixels.
std::vector<uint8_t>& decodeBuffer()
{
    thread_local std::vector<uint8_t> buffer;
    if (buffer.size() != BmpSize)
        buffer.resize(BmpSize);
    return buffer;
}

// One row of the file's BGRA pixels as RGBA, magenta keyed out to transparent black. Pixels are
// handled as little-endian words so the loop is branch-free and vectorises.
void convertRow(const uint8_t* __restrict source, uint8_t* __restrict target)
{
    static_assert(std::endian::native == std::endian::little);
    for (size_t i = 0; i < RowBytes; i += 4) {
        uint32_t bgra;
        std::memcpy(&bgra, source + i, 4);
        const uint32_t rgba = (bgra & 0xFF00FF00u) | (bgra & 0xFFu) << 16 | (bgra >> 16 & 0xFFu);
        const uint32_t keep = (bgra & 0x00FFFFFFu) == 0x00FF00FFu ? 0u : 0xFFFFFFFFu;
        const uint32_t value = rgba & keep;
        std::memcpy(target + i, &value, 4);
    }
}

// Sets the transparency flag on the fifth fully transparent pixel.
void flagTransparency(Image& image)
{
    if (image.hasTransparentPixel())
        return;
    const std::vector<uint8_t>& pixels = image.getPixels();
    int transparent = 0;
    for (size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] == 0 && ++transparent >= TransparentPixelsForFlag) {
            image.setTransparentPixel(true);
            return;
        }
    }
}

} // namespace

SpriteSheet::SpriteSheet(const int32_t firstId, const int32_t lastId, const int32_t spriteType, std::string file)
    : m_firstId(firstId)
    , m_lastId(lastId)
    , m_spriteType(spriteType >= 0 && spriteType < SpriteTypeCount ? spriteType : 0)
    , m_file(std::move(file))
{ }

Size SpriteSheet::spriteSizeOf(const int32_t spriteType)
{
    const auto& [width, height] = SpriteSizes[spriteType >= 0 && spriteType < SpriteTypeCount ? spriteType : 0];
    return { width, height };
}

int SpriteSheet::spritesPerSheetOf(const int32_t spriteType)
{
    const Size size = spriteSizeOf(spriteType);
    return (SheetSide / size.width()) * (SheetSide / size.height());
}

void SpriteAppearances::init()
{
    auto registry = std::make_shared<Registry>();
    registry->sheets.reserve(4000);
    const std::lock_guard lock(m_registryMutex);
    m_registry = std::move(registry);
}

void SpriteAppearances::terminate()
{
    const std::lock_guard lock(m_registryMutex);
    m_registry = std::make_shared<Registry>();
}

void SpriteAppearances::setSheets(std::string path, std::vector<SpriteSheetPtr> sheets)
{
    auto registry = std::make_shared<Registry>();
    int64_t largest = -1;
    for (const SpriteSheetPtr& sheet : sheets)
        largest = std::max<int64_t>(largest, sheet->getLastId());
    // The count is a signed 32-bit value: the largest id + 1 must not wrap.
    registry->spritesCount = static_cast<int32_t>(std::min<int64_t>(largest + 1, INT32_MAX));
    registry->path = std::move(path);
    registry->sheets = std::move(sheets);
    const std::lock_guard lock(m_registryMutex);
    m_registry = std::move(registry);
}

void SpriteAppearances::addSpriteSheet(const SpriteSheetPtr& sheet)
{
    const std::shared_ptr<const Registry> current = getRegistry();
    std::vector<SpriteSheetPtr> sheets;
    sheets.reserve(std::max<size_t>(4000, current->sheets.size() + 1));
    sheets = current->sheets;
    sheets.push_back(sheet);
    setSheets(current->path, std::move(sheets));
}

void SpriteAppearances::restoreRegistry(std::shared_ptr<const Registry> registry)
{
    if (!registry)
        registry = std::make_shared<Registry>();
    const std::lock_guard lock(m_registryMutex);
    m_registry = std::move(registry);
}

int32_t SpriteAppearances::getSpritesCount() const
{
    return getRegistry()->spritesCount;
}

std::string SpriteAppearances::getPath() const
{
    return getRegistry()->path;
}

std::shared_ptr<const SpriteAppearances::Registry> SpriteAppearances::getRegistry() const
{
    const std::lock_guard lock(m_registryMutex);
    return m_registry;
}

bool SpriteAppearances::loadSpriteSheet(const SpriteSheetPtr& sheet)
{
    if (!sheet)
        return false;
    const int32_t state = sheet->m_loadState.load(std::memory_order_acquire);
    if (state == SpriteSheet::Loaded)
        return true;
    if (state == SpriteSheet::Loading)
        return false;

    int32_t expected = SpriteSheet::NotLoaded;
    if (!sheet->m_loadState.compare_exchange_strong(expected, SpriteSheet::Loading, std::memory_order_acq_rel))
        return expected == SpriteSheet::Loaded;

    const std::string path = getPath() + sheet->m_file;
    if (!g_resources.fileExists(path)) {
        sheet->m_loadState.store(SpriteSheet::NotLoaded, std::memory_order_release);
        return false;
    }

    try {
        decodeSheet(path, *sheet);
    } catch (const std::exception& e) {
        sheet->m_loadState.store(SpriteSheet::NotLoaded, std::memory_order_release);
        // Every frame that draws from the sheet tries it again.
        g_sprites.failureLog().log(
            "sheet " + sheet->m_file, "Failed to load single sprite sheet '{}': {}", sheet->m_file, e.what());
        return false;
    }
    sheet->m_loadState.store(SpriteSheet::Loaded, std::memory_order_release);
    return true;
}

void SpriteAppearances::decodeSheet(const std::string& path, SpriteSheet& sheet)
{
    const std::string file = g_resources.readFileContents(path);
    const auto* const bytes = reinterpret_cast<const uint8_t*>(file.data());
    const size_t size = file.size();
    size_t pos = 0;
    const auto need = [&](const size_t count) {
        if (size - pos < count)
            throw stdext::exception(std::string("read failed"));
    };

    // Zero padding, then five bytes starting with the first non-zero one, then a variable-length
    // integer: none of it is needed to decode.
    while (true) {
        need(1);
        if (bytes[pos] != 0)
            break;
        ++pos;
    }
    need(5);
    pos += 5;
    while (true) {
        need(1);
        if ((bytes[pos++] & 0x80) == 0)
            break;
    }

    need(1 + 4 + 8);
    const uint8_t properties = bytes[pos++];
    lzma_options_lzma options {};
    options.lc = properties % 9;
    options.lp = (properties / 9) % 5;
    options.pb = properties / 45;
    const uint32_t dictionarySize = static_cast<uint32_t>(bytes[pos]) | static_cast<uint32_t>(bytes[pos + 1]) << 8
        | static_cast<uint32_t>(bytes[pos + 2]) << 16 | static_cast<uint32_t>(bytes[pos + 3]) << 24;
    // The decoder allocates the whole dictionary up front, on every thread that decodes. No match
    // of a stream that yields one sheet reaches further back than the sheet itself, so a larger
    // announced dictionary decodes the same within the sheet's size; a stream that needs more is
    // not a sheet and fails to decode.
    options.dict_size = std::min<uint32_t>(dictionarySize, BmpSize);
    pos += 4 + 8; // the uncompressed size is not trusted: the output size is fixed

    const lzma_filter filters[2] = {
        { LZMA_FILTER_LZMA1, &options },
        { LZMA_VLI_UNKNOWN, nullptr },
    };
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_raw_decoder(&stream, filters);
    if (init != LZMA_OK)
        throw stdext::exception("failed to initialize lzma raw decoder result: {}", static_cast<int>(init));

    std::vector<uint8_t>& output = decodeBuffer();
    stream.next_in = bytes + pos;
    stream.avail_in = size - pos;
    stream.next_out = output.data();
    stream.avail_out = output.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    const size_t produced = output.size() - stream.avail_out;
    lzma_end(&stream);
    // A stream that ends early also reports its end: without the full picture the rest of the
    // buffer would still hold the pixels of an earlier sheet.
    if (result != LZMA_STREAM_END || produced != BmpSize)
        throw stdext::exception(std::string("LZMA decompression failed"));

    const uint32_t offset = static_cast<uint32_t>(output[BmpPixelOffsetField])
        | static_cast<uint32_t>(output[BmpPixelOffsetField + 1]) << 8
        | static_cast<uint32_t>(output[BmpPixelOffsetField + 2]) << 16
        | static_cast<uint32_t>(output[BmpPixelOffsetField + 3]) << 24;
    if (static_cast<uint64_t>(offset) + SpriteSheet::SheetBytes > BmpSize)
        throw stdext::exception(std::string("sprite sheet image offset out of bounds"));

    // BGRA bottom-up into RGBA top-down, magenta (whatever its alpha) keyed out.
    auto pixels = std::make_unique_for_overwrite<uint8_t[]>(SpriteSheet::SheetBytes);
    for (int row = 0; row < SpriteSheet::SheetSide; ++row)
        convertRow(
            output.data() + offset + (SpriteSheet::SheetSide - 1 - row) * RowBytes, pixels.get() + row * RowBytes);
    sheet.m_pixels = std::move(pixels);
}

SpriteSheetPtr SpriteAppearances::getSheetBySpriteId(const int id, const bool load, bool* const busy)
{
    const std::shared_ptr<const Registry> registry = getRegistry();
    for (const SpriteSheetPtr& sheet : registry->sheets) {
        if (sheet->m_firstId > id || sheet->m_lastId < id)
            continue;
        if (load && !loadSpriteSheet(sheet)) {
            // Another thread may have finished the decode between the two looks.
            const int32_t state = sheet->getLoadState();
            if (state == SpriteSheet::Loaded)
                return sheet;
            if (busy && state == SpriteSheet::Loading)
                *busy = true;
            return nullptr;
        }
        return sheet;
    }
    return nullptr;
}

ImagePtr SpriteAppearances::getSpriteImage(const int id, bool& busy)
{
    if (id == 0)
        return nullptr;
    try {
        const SpriteSheetPtr sheet = getSheetBySpriteId(id, true, &busy);
        if (!sheet)
            return nullptr;
        const uint8_t* const pixels = sheet->getPixels();
        if (!pixels)
            return nullptr;

        const Size size = sheet->getSpriteSize();
        const int offset = id - sheet->m_firstId;
        const int max = sheet->getSpritesPerSheet();
        if (offset < 0 || offset >= max) {
            g_sprites.failureLog().log(fmt::format("bounds {}", id),
                "Sprite id {} is out of bounds for sheet {} (offset {}, max {})", id, sheet->m_file, offset, max);
            return nullptr;
        }

        auto image = std::make_shared<Image>(size, 4);
        const int columns = SpriteSheet::SheetSide / size.width();
        const int gridRow = offset / columns;
        const int gridColumn = offset % columns;
        const size_t spriteRowBytes = static_cast<size_t>(size.width()) * 4;
        uint8_t* const target = image->getPixelData();
        for (int y = 0; y < size.height(); ++y) {
            const size_t sourceRow = static_cast<size_t>(gridRow * size.height() + y);
            std::memcpy(target + y * spriteRowBytes, pixels + sourceRow * RowBytes + gridColumn * spriteRowBytes,
                spriteRowBytes);
        }
        flagTransparency(*image);
        return image;
    } catch (const std::exception& e) {
        g_sprites.failureLog().log(fmt::format("get {}", id), "Failed to get sprite id {}: {}", id, e.what());
        return nullptr;
    }
}

void SpriteAppearances::saveSpriteToFile(const int id, const std::string& file)
{
    bool busy = false;
    if (const ImagePtr image = getSpriteImage(id, busy))
        image->savePNG(file);
}

void SpriteAppearances::saveSheetToFileBySprite(const int id, const std::string& file)
{
    if (id == 0)
        return;
    const SpriteSheetPtr sheet = getSheetBySpriteId(id, true);
    if (!sheet || !sheet->getPixels())
        return;
    const Image image({ SpriteSheet::SheetSide, SpriteSheet::SheetSide }, 4, sheet->getPixels());
    image.savePNG(file);
}
