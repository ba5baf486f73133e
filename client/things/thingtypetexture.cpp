// The textures of thing types: one per animation phase, every frame of the phase in a grid of cells,
// each frame trimmed to its visible pixels; and the drawing of a frame into the current draw pool.
#include "thingtype.h"

#include <algorithm>
#include <array>
#include <bit>

#include <framework/core/logger.h>
#include <framework/core/threadpool.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>

#include <client/core/gameconfig.h>

#include "spriteappearances.h"
#include "spritemanager.h"

namespace {

// The colour of each mask layer in an outfit's second sprite layer; texture layer n + 1 shows where
// the outfit takes the colour of mask n.
const std::array<Color, 4> MaskColors = { Color::red, Color::green, Color::blue, Color::yellow };

const char* categoryName(const ThingCategory category)
{
    static constexpr std::array<const char*, 4> Names = { "item", "creature", "effect", "missile" };
    return category < Names.size() ? Names[category] : "unknown";
}

// The grid of a phase texture in tiles: the smallest of the power-of-two grids up to S x S tiles that
// holds every frame, the squarer one on equal area. A layout too large for S x S keeps the largest
// grid; its last frames then fall outside it.
struct Grid
{
    int columns;
    int rows;
};

Grid chooseGrid(const int width, const int height, const int frames, const int spriteSize)
{
    const int w = static_cast<int>(std::bit_ceil(static_cast<unsigned>(width)));
    const int h = static_cast<int>(std::bit_ceil(static_cast<unsigned>(height)));
    const int64_t cells = int64_t { w } * h * frames;
    // A type wider or taller than the grid's limit still gets one frame's room.
    Grid best { std::max(spriteSize, w), std::max(spriteSize, h) };
    int64_t bestArea = int64_t { best.columns } * best.rows;
    for (int columns = w; columns <= spriteSize; columns *= 2) {
        for (int rows = h; rows <= spriteSize; rows *= 2) {
            const int64_t area = int64_t { columns } * rows;
            if (area < cells)
                continue;
            if (area < bestArea || (area == bestArea && columns + rows < best.columns + best.rows)) {
                best = { columns, rows };
                bestArea = area;
            }
        }
    }
    return best;
}

// The bounding box of the pixels with alpha above 0 within the cell (clipped to the image); an
// empty rectangle when there are none.
Rect visibleBounds(const Image& image, const Rect& cell)
{
    const Rect area = cell.intersection(Rect(0, 0, image.getWidth(), image.getHeight()));
    int left = area.right() + 1, top = area.bottom() + 1, right = area.left() - 1, bottom = area.top() - 1;
    const uint8_t* pixels = image.getPixelData();
    const size_t stride = static_cast<size_t>(image.getWidth()) * 4;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = area.left(); x <= area.right(); ++x) {
            if (row[static_cast<size_t>(x) * 4 + 3] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (left > right)
        return Rect();
    return Rect(Point(left, top), Point(right, bottom));
}

// Clears the loading flag of a type when the build task ends, or when the pool drops the task
// without running it.
struct LoadingRelease
{
    LoadingRelease(ThingTypePtr owner, std::atomic<bool>* loading)
        : type(std::move(owner))
        , flag(loading)
    { }
    ~LoadingRelease() { flag->store(false, std::memory_order_release); }
    LoadingRelease(const LoadingRelease&) = delete;
    LoadingRelease& operator=(const LoadingRelease&) = delete;

    ThingTypePtr type;
    std::atomic<bool>* flag;
};

} // namespace

const PhaseTexturePtr& ThingType::emptyPhaseTexture()
{
    static const PhaseTexturePtr empty = std::make_shared<const PhaseTexture>();
    return empty;
}

void ThingType::preparePhaseTextures()
{
    m_phaseTextureCount = static_cast<size_t>(std::max({ 1, int { m_animationPhases }, getAnimationPhases() }));
    m_phaseTextures = std::make_unique<PhaseTextureSlot[]>(m_phaseTextureCount);
    m_exactSize.store(0, std::memory_order_relaxed);
}

PhaseTexturePtr ThingType::getPhaseTexture(const int phase) const
{
    if (phase < 0 || static_cast<size_t>(phase) >= m_phaseTextureCount)
        return nullptr;
    return m_phaseTextures[phase].load();
}

void ThingType::setPhaseTexture(const int phase, PhaseTexture texture)
{
    if (phase < 0)
        return;
    if (static_cast<size_t>(phase) >= m_phaseTextureCount)
        preparePhaseTextures();
    if (static_cast<size_t>(phase) >= m_phaseTextureCount)
        return;
    m_phaseTextures[phase].store(std::make_shared<const PhaseTexture>(std::move(texture)));
}

bool ThingType::hasTexture() const
{
    const PhaseTexturePtr first = getPhaseTexture(0);
    return first && first->texture;
}

void ThingType::unloadTextures()
{
    for (size_t phase = 0; phase < m_phaseTextureCount; ++phase) {
        PhaseTexturePtr current = m_phaseTextures[phase].load();
        if (!current || !current->texture)
            continue;
        auto stripped = std::make_shared<const PhaseTexture>(PhaseTexture { nullptr, current->frames });
        // A build that published meanwhile wins; its texture is new.
        m_phaseTextures[phase].compareExchange(current, std::move(stripped));
    }
}

PhaseTexturePtr ThingType::getTexture(const int phase)
{
    if (m_null || !isDrawable() || phase < 0 || static_cast<size_t>(phase) >= m_phaseTextureCount)
        return emptyPhaseTexture();
    restartLastUse();
    if (PhaseTexturePtr current = m_phaseTextures[phase].load(); current && current->texture)
        return current;

    bool idle = false;
    if (!m_loading.compare_exchange_strong(idle, true, std::memory_order_acq_rel))
        return emptyPhaseTexture();

    // Sheets decode slowly; the interface draws them at once, so that a window does not open empty.
    const bool async = g_sprites.isLoadingAsyncTexture()
        && !(SpriteManager::isUsingSheets() && g_drawPool.getCurrentType() == FOREGROUND);
    if (async) {
        const auto self = std::static_pointer_cast<ThingType>(weak_from_this().lock());
        if (self) {
            // Made in place: a moved-from temporary would clear the flag at once.
            auto release = std::make_shared<LoadingRelease>(self, &m_loading);
            g_threadPool.detach_task("ThingTypeTexture", [release] { release->type->buildAllPhases(); });
            return emptyPhaseTexture();
        }
    }

    loadTexture(phase);
    m_loading.store(false, std::memory_order_release);
    PhaseTexturePtr built = m_phaseTextures[phase].load();
    return built && built->texture ? built : emptyPhaseTexture();
}

void ThingType::buildAllPhases()
{
    for (int phase = 0; phase < static_cast<int>(m_phaseTextureCount); ++phase)
        loadTexture(phase);
}

void ThingType::loadTexture(const int phase)
{
    if (phase < 0 || static_cast<size_t>(phase) >= m_phaseTextureCount || !isDrawable())
        return;
    if (const PhaseTexturePtr current = m_phaseTextures[phase].load(); current && current->texture)
        return;
    try {
        if (std::shared_ptr<PhaseTexture> built = buildPhase(phase))
            m_phaseTextures[phase].store(std::move(built));
    } catch (const std::exception& e) {
        // The phase stays without a texture, and the next request tries again.
        g_logger.error("Failed to build the texture of thing {} ({}, {}), frame {}: {}", m_name, m_id,
            categoryName(m_category), phase, e.what());
    }
}

std::shared_ptr<PhaseTexture> ThingType::buildPhase(const int phase)
{
    const int spriteSize = std::max<int>(1, g_gameConfig.getSpriteSize());
    const int layers = getTextureLayers();
    const int frames = m_numPatternX * layers * m_numPatternY * m_numPatternZ;
    const Grid grid = chooseGrid(m_width, m_height, frames, spriteSize);
    const int64_t imageWidth = int64_t { grid.columns } * spriteSize;
    const int64_t imageHeight = int64_t { grid.rows } * spriteSize;
    if (imageWidth > Image::MaxDimension || imageHeight > Image::MaxDimension) {
        g_logger.error("Thing {} ({}, {}) needs a texture of {}x{}, larger than any texture can be", m_name, m_id,
            categoryName(m_category), imageWidth, imageHeight);
        return nullptr;
    }

    ImagePtr image;
    const bool custom = phase == 0 && !m_customImage.empty();
    try {
        image = custom ? Image::load(m_customImage)
                       : std::make_shared<Image>(Size(static_cast<int>(imageWidth), static_cast<int>(imageHeight)));
    } catch (const std::exception& e) {
        g_logger.error(
            "Failed to load the image of thing {} ({}, {}): {}", m_name, m_id, categoryName(m_category), e.what());
        return nullptr;
    }
    if (!image || image->getBpp() != 4)
        return nullptr;
    if (!custom && !drawSprites(*image, phase, grid.columns))
        return nullptr;

    auto built = std::make_shared<PhaseTexture>();
    built->frames.resize(static_cast<size_t>(frames));
    const Rect bounds(0, 0, image->getWidth(), image->getHeight());
    const Size cellSize(spriteSize * m_width, spriteSize * m_height);
    const int perRow = std::max(1, grid.columns / m_width);
    bool overflow = false;
    for (int index = 0; index < frames; ++index) {
        FrameRect& frame = built->frames[static_cast<size_t>(index)];
        frame.cell = Rect(Point(cellSize.width() * (index % perRow), cellSize.height() * (index / perRow)), cellSize);
        if (custom && !bounds.contains(frame.cell) && frame.cell.intersects(bounds))
            frame.cell = frame.cell.intersection(bounds);
        if (!bounds.contains(frame.cell)) {
            // The grid is capped; a frame whose cell lies past it has nothing to show.
            overflow = overflow || !custom;
            frame.rect = Rect();
            continue;
        }
        frame.rect = visibleBounds(*image, frame.cell);
        if (frame.rect.isValid())
            frame.offset = frame.rect.topLeft() - frame.cell.topLeft();
    }
    if (overflow && !m_overflowLogged.exchange(true))
        g_logger.error("Thing {} ({}, {}) has more frames than its texture holds; the last ones are not drawn", m_name,
            m_id, categoryName(m_category));

    if (m_opacity < 1.0f)
        image->setTransparentPixel(true);
    uint8_t undecided = 255;
    m_opaque.compare_exchange_strong(undecided, image->hasTransparentPixel() ? 0 : 1, std::memory_order_relaxed);

    built->texture = std::make_shared<Texture>(image, true, false);
    built->texture->allowAtlasCache();
    return built;
}

bool ThingType::drawSprites(Image& image, const int phase, const int columns)
{
    const int spriteSize = std::max<int>(1, g_gameConfig.getSpriteSize());
    const bool sheets = SpriteManager::isUsingSheets();
    const bool masked = getTextureLayers() > 1;
    const int spriteLayers = masked ? getTextureLayers() : m_layers;
    const int perRow = std::max(1, columns / m_width);

    // One sprite into the image; false when the build has to stop (the reason logged, unless the
    // sprite's reader is busy with another build, which is retried at the next request).
    const auto place = [&](const size_t spriteIndex, const Point& at, const int textureLayer, const int x, const int y,
                           const int z, const bool fitToFrame) {
        const uint32_t spriteId = spriteIndex < m_spritesIndex.size() ? m_spritesIndex[spriteIndex] : 0;
        if (spriteIndex < m_spritesIndex.size() && spriteId == 0)
            return true; // an empty tile
        ImagePtr sprite;
        bool busy = false;
        bool empty = false;
        if (spriteIndex < m_spritesIndex.size()) {
            try {
                sprite = sheets ? g_spriteAppearances.getSpriteImage(static_cast<int>(spriteId), busy)
                                : g_sprites.getSpriteImage(static_cast<int>(spriteId), busy, &empty);
            } catch (const std::exception&) {
                sprite = nullptr;
            }
        }
        if (busy)
            return false;
        // The sprite file lists blank sprites without pixels; they leave their tile transparent.
        if (empty)
            return true;
        if (!sprite || sprite->getBpp() != 4) {
            g_sprites.failureLog().log(fmt::format("fetch {}", spriteId),
                "Failed to fetch sprite id {} for thing {} ({}, {}), layer {}, pattern {}x{}x{}, frame {}", spriteId,
                m_name, m_id, categoryName(m_category), textureLayer, x, y, z, phase);
            return false;
        }
        if (masked && textureLayer > 0) {
            const auto maskImage = std::make_shared<Image>(sprite->getSize(), 4, sprite->getPixelData());
            maskImage->overwriteMask(MaskColors[textureLayer - 1].rgba(), Color::white.rgba(), 0);
            sprite = maskImage;
        }
        Point target = at;
        if (fitToFrame) {
            // A sheet sprite may cover several tiles; it sits in the frame's bottom-right corner.
            const int tilesWide = std::max(1, sprite->getWidth() / spriteSize);
            const int tilesHigh = std::max(1, sprite->getHeight() / spriteSize);
            target += Point((m_width - tilesWide) * spriteSize, (m_height - tilesHigh) * spriteSize);
        }
        if (sprite->hasTransparentPixel())
            image.setTransparentPixel(true);
        image.blit(target, *sprite);
        return true;
    };

    for (int z = 0; z < m_numPatternZ; ++z) {
        for (int y = 0; y < m_numPatternY; ++y) {
            for (int x = 0; x < m_numPatternX; ++x) {
                for (int k = 0; k < spriteLayers; ++k) {
                    const int textureLayer = masked ? k : 0;
                    // The masks are cut from the outfit's second sprite layer.
                    const int spriteLayer = masked ? std::min(k, 1) : k;
                    const int index = getTextureIndex(textureLayer, x, y, z);
                    const Point origin(
                        spriteSize * m_width * (index % perRow), spriteSize * m_height * (index / perRow));
                    if (sheets) {
                        const auto spriteIndex
                            = static_cast<size_t>(getSpriteIndex(-1, -1, spriteLayer, x, y, z, phase));
                        if (!place(spriteIndex, origin, textureLayer, x, y, z, true))
                            return false;
                        continue;
                    }
                    for (int row = 0; row < m_height; ++row) {
                        for (int column = 0; column < m_width; ++column) {
                            const auto spriteIndex
                                = static_cast<size_t>(getSpriteIndex(column, row, spriteLayer, x, y, z, phase));
                            // Tiles count from the bottom-right: the tile the thing stands on.
                            const Point at = origin
                                + Point((m_width - 1 - column) * spriteSize, (m_height - 1 - row) * spriteSize);
                            if (!place(spriteIndex, at, textureLayer, x, y, z, false))
                                return false;
                        }
                    }
                }
            }
        }
    }
    return true;
}

void ThingType::draw(const Point& dest, const int layer, const int xPattern, const int yPattern, const int zPattern,
    const int animationPhase, const Color& color, const bool drawThings, LightSink* lightView)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    const auto resetOnce = [pool] {
        if (pool)
            pool->resetOnlyOnce();
    };
    const int phases = getAnimationPhases();
    if (m_null || phases < 1 || !isDrawable())
        return;

    const int phase = (animationPhase % phases + phases) % phases;
    const PhaseTexturePtr record = getTexture(phase);
    if (!record->texture) {
        resetOnce();
        return;
    }
    const int index = getTextureIndex(layer, xPattern, yPattern, zPattern);
    if (index < 0 || static_cast<size_t>(index) >= record->frames.size()) {
        resetOnce();
        return;
    }
    const FrameRect& frame = record->frames[static_cast<size_t>(index)];

    const float scale = pool ? pool->getScaleFactor() : 1.0f;
    const int spriteSize = g_gameConfig.getSpriteSize();
    const Point anchor = Point(spriteSize * (m_width - 1), spriteSize * (m_height - 1)) + m_displacement;
    const Point shift = frame.offset - anchor;
    const Point topLeft = dest + Point(static_cast<int>(scale * shift.x), static_cast<int>(scale * shift.y));
    const Size size(static_cast<int>(scale * frame.rect.width()), static_cast<int>(scale * frame.rect.height()));
    const Rect destRect(topLeft, size);

    if (drawThings) {
        const Color drawn = m_opacity < 1.0f ? Color(color.r(), color.g(), color.b(), color.a() * m_opacity) : color;
        if (g_drawPool.shaderNeedFramebuffer()) {
            // The shader works on a square buffer around the frame, so that effects reaching past
            // the sprite (outlines, glows) have room.
            const int tiles = m_width * m_height < 3 ? 2 : m_width * m_height;
            const int side = static_cast<int>(static_cast<float>(spriteSize * tiles) * scale);
            Rect buffer(0, 0, side, side);
            buffer.moveCenter(destRect.center());
            g_drawPool.bindFrameBuffer(buffer.size());
            g_drawPool.addTexturedRect(
                destRect.translated(Point(-buffer.left(), -buffer.top())), record->texture, frame.rect, drawn);
            g_drawPool.releaseFrameBuffer(buffer);
            resetOnce();
        } else {
            g_drawPool.addTexturedRect(destRect, record->texture, frame.rect, drawn);
        }
    } else {
        resetOnce();
    }

    if (lightView && hasLight())
        lightView->addLightSource(destRect.center(), m_light, 1.0f);
}

int ThingType::getExactSize()
{
    if (m_null || !isDrawable())
        return 0;
    if (const uint8_t cached = m_exactSize.load(std::memory_order_relaxed); cached != 0)
        return cached;
    PhaseTexturePtr record = getPhaseTexture(0);
    if (!record || record->frames.empty())
        record = getTexture(0);
    if (record->frames.empty())
        return 0;
    const FrameRect& frame = record->frames.front();
    if (!frame.rect.isValid())
        return 0;
    const int size = std::clamp(frame.cell.bottom() - frame.offset.y - frame.cell.top() + 1, 0, 255);
    m_exactSize.store(static_cast<uint8_t>(size), std::memory_order_relaxed);
    return size;
}
