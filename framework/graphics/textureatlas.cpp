/*
 * Packs textures into shared frame-buffer layers in two steps. Adding a texture picks a pool by
 * its filtering, takes a given-back cell of the same size or cuts a new one from the free
 * rectangles, and queues the region on its layer; a flush then draws the queued textures into the
 * layers and raises their ready flags. Until that flag is up, draws get no region. Removing a
 * texture keeps its cell for another of equal size instead of merging it into free space. One
 * mutex guards pools, cache and queues, and the private helpers expect addTexture to hold it
 * already.
 */
#include "textureatlas.h"

#include <algorithm>

#include <GL/glew.h>

#include <fmt/format.h>

#include "framebuffer.h"
#include "graphics.h"
#include "painter.h"

namespace {

// Smooth textures get two pixels of their own edge on each side, so that linear filtering at the
// border never samples a neighbour.
constexpr int SmoothPadding = 4;

int paddingOf(const Texture& texture)
{
    return texture.isSmooth() ? SmoothPadding : 0;
}

} // namespace

TextureAtlas::TextureAtlas(const Texture::AtlasKind kind, const int size, const bool withLinear)
    : m_kind(kind)
    , m_withLinear(withLinear)
{
    const int maxSize = g_graphics.getMaxTextureSize();
    // A driver limit of 0 or less counts as unknown and the requested size stands; otherwise 8192
    // asked under a limit of 4096 gives 4096.
    m_width = m_height = maxSize > 0 ? std::min(size, maxSize) : size;
    createLayer(Nearest);
    if (withLinear)
        createLayer(Linear);
}

TextureAtlas::~TextureAtlas()
{
    // Textures that outlive the atlas must not keep pointing at its regions.
    for (const auto& region : m_regions) {
        // The slot is cleared only while it still points at this region, since the texture may
        // have been given another one since.
        if (const TexturePtr owner = region->owner.lock(); owner && owner->getAtlasRegion(m_kind) == region.get())
            owner->setAtlasRegion(m_kind, nullptr);
    }
}

bool TextureAtlas::canAdd(const Texture& texture) const
{
    // The size rule counts the padding: a smooth 4x4 texture measures 8x8 and passes the minimum,
    // while an unsmoothed 4x4 one is refused.
    const int padding = paddingOf(texture);
    const int width = texture.getWidth() + padding;
    const int height = texture.getHeight() + padding;
    // One texture may take at most 35% of a layer: for 2048x2048 that is 1468006 pixels, so
    // 1211x1211 fits and 1212x1212 does not.
    const auto largest = static_cast<int64_t>(static_cast<float>(m_width) * static_cast<float>(m_height) * 0.35f);
    return width > 0 && height > 0 && width <= m_width && height <= m_height && width >= 8 && height >= 8
        && static_cast<int64_t>(width) * height <= largest;
}

const AtlasRegion* TextureAtlas::usableRegion(const Texture& texture, const Texture::AtlasKind kind)
{
    const AtlasRegion* region = texture.getAtlasRegion(kind);
    // The id check is needed because removeTexture leaves the old texture's slot pointing at the
    // region. Once the cell serves another texture, the ids differ and the old one gets null. A
    // texture whose GL name has changed is refused the same way.
    if (!region || !region->isReady() || region->textureId != texture.getId())
        return nullptr;
    return region;
}

void TextureAtlas::createLayer(const PoolIndex pool)
{
    Layer layer;
    layer.frameBuffer = std::make_shared<FrameBuffer>();
    layer.frameBuffer->setSmooth(pool == Linear);
    layer.frameBuffer->setResetPainterOnBind(true);
    // A layer gathers its pictures over many flushes, so binding it must not wipe what is already
    // there.
    layer.frameBuffer->setClearOnBind(false);
    layer.frameBuffer->resize(Size(m_width, m_height));
    LayerPool& layers = m_pools[pool];
    layers.layers.push_back(std::move(layer));
    // A new layer starts as one free rectangle covering it whole, tagged with the index it just
    // received.
    insertFree(layers, { 0, 0, m_width, m_height, static_cast<uint8_t>(layers.layers.size() - 1) });
}

void TextureAtlas::insertFree(LayerPool& pool, const FreeRect& rect)
{
    pool.free.insert(rect);
    // Both containers must hold the same rectangles: whoever takes one out has to erase it from
    // each.
    pool.byArea[static_cast<int64_t>(rect.width) * rect.height].insert(rect);
}

void TextureAtlas::attach(AtlasRegion& region, const TexturePtr& texture)
{
    region.textureId = texture->getId();
    region.matrixIndex = texture->getMatrixIndex();
    region.owner = texture;
    // The flag stays down until flush() has drawn the new picture, so a reused cell never shows
    // its former content under the new id.
    region.ready.store(0, std::memory_order_release);
    texture->setAtlasRegion(m_kind, &region);
    m_pools[region.pool].layers[region.layer].waiting.push_back(&region);
    m_cached[region.textureId] = &region;
}

void TextureAtlas::addTexture(const TexturePtr& texture)
{
    const std::lock_guard lock(m_mutex);
    // Id 0 means there is no GL object to copy from. A texture already placed keeps its region, so
    // adding it twice does nothing.
    if (!texture || texture->getId() == 0 || m_cached.contains(texture->getId()))
        return;
    // At most two passes are needed: a fresh layer is empty, and canAdd has already made sure the
    // padded size fits one. A texture that fails the rule is left without a region.
    while (canAdd(*texture)) {
        // An atlas made without a linear pool opens one for its first smooth texture: a smooth
        // texture in the nearest pool would be drawn without filtering and without its padding.
        const PoolIndex poolIndex = texture->isSmooth() ? Linear : Nearest;
        LayerPool& pool = m_pools[poolIndex];
        const int padding = poolIndex == Linear ? SmoothPadding : 0;
        const int offset = padding / 2;
        const int width = texture->getWidth();
        const int height = texture->getHeight();

        // The key is the size without padding, which is enough because the cells of one pool share
        // the same padding. Emptied lists stay in the map, hence the second test.
        if (const auto cached = pool.inactive.find(sizeKey(width, height));
            cached != pool.inactive.end() && !cached->second.empty()) {
            AtlasRegion* region = cached->second.back();
            cached->second.pop_back();
            attach(*region, texture);
            return;
        }

        const int cellWidth = width + padding;
        const int cellHeight = height + padding;
        const FreeRect* chosen = nullptr;
        // Starts at the smallest sufficient area to keep large rectangles whole. Area alone does
        // not decide: a 1984x64 strip has room for 10000 pixels but cannot take a 100x100 cell.
        for (auto area = pool.byArea.lower_bound(static_cast<int64_t>(cellWidth) * cellHeight);
             area != pool.byArea.end() && !chosen; ++area) {
            for (const FreeRect& rect : area->second) {
                if (rect.width >= cellWidth && rect.height >= cellHeight) {
                    chosen = &rect;
                    break;
                }
            }
        }
        if (!chosen) {
            createLayer(poolIndex);
            continue;
        }

        // Copied first, because the pointer leads into the set that the next line erases from.
        const FreeRect cell = *chosen;
        pool.byArea[static_cast<int64_t>(cell.width) * cell.height].erase(cell);
        pool.free.erase(cell);
        const auto split = [&](const int x, const int y, const int w, const int h) {
            if (w > 0 && h > 0)
                insertFree(pool, { x, y, w, h, cell.layer });
        };
        // The cell takes the top left corner and the rest becomes up to three rectangles. A 64x64
        // cell cut from an empty 2048x2048 layer leaves 1984x64 on its right, 64x1984 below and
        // 1984x1984 diagonally.
        split(cell.x + cellWidth, cell.y, cell.width - cellWidth, cellHeight);
        split(cell.x, cell.y + cellHeight, cellWidth, cell.height - cellHeight);
        split(cell.x + cellWidth, cell.y + cellHeight, cell.width - cellWidth, cell.height - cellHeight);

        auto region = std::make_unique<AtlasRegion>();
        // The region names the picture itself, inside the padding: a smooth texture in a cell at
        // 0,0 starts at 2,2.
        region->x = static_cast<uint16_t>(cell.x + offset);
        region->y = static_cast<uint16_t>(cell.y + offset);
        region->layer = cell.layer;
        region->pool = poolIndex;
        region->width = static_cast<uint16_t>(width);
        region->height = static_cast<uint16_t>(height);
        region->layerTexture = pool.layers[cell.layer].frameBuffer->getTexture();
        attach(*region, texture);
        m_regions.push_back(std::move(region));
        return;
    }
}

void TextureAtlas::removeTexture(const uint32_t textureId, bool /*smooth*/)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_cached.find(textureId);
    if (found == m_cached.end())
        return;
    AtlasRegion* region = found->second;
    m_cached.erase(found);
    region->ready.store(0, std::memory_order_release);
    LayerPool& pool = m_pools[region->pool];
    // A region that was never copied must not be copied now: its GL texture is on its way out.
    std::erase(pool.layers[region->layer].waiting, region);
    // The region object stays in m_regions, so this pointer remains valid until the atlas is
    // destroyed.
    pool.inactive[sizeKey(region->width, region->height)].push_back(region);
    region->owner.reset();
}

void TextureAtlas::flush()
{
    if (!g_painter)
        return;
    const std::lock_guard lock(m_mutex);
    // The layers write alpha; the target drawn after them keeps its own setting.
    const bool alphaWriting = g_painter->isAlphaWriting();
    for (const PoolIndex poolIndex : { Nearest, Linear }) {
        const int padding = poolIndex == Linear ? SmoothPadding / 2 : 0;
        for (Layer& layer : m_pools[poolIndex].layers) {
            if (layer.waiting.empty())
                continue;
            layer.frameBuffer->bind();
            // Without blending the texels replace the layer's content, alpha included, rather than
            // mixing with it.
            glDisable(GL_BLEND);
            for (AtlasRegion* region : layer.waiting) {
                const int x = region->x;
                const int y = region->y;
                const int w = region->width;
                const int h = region->height;
                g_painter->clearRect(Color::alpha, Rect(x - padding, y - padding, w + 2 * padding, h + 2 * padding));
                g_painter->setClipRect(Rect());
                g_painter->setTexture(region->textureId, region->matrixIndex);
                m_coords.clear();
                // The wider quad goes first and fills the padding by sampling two texels past each
                // edge; the exact quad then covers the middle. A 32x32 texture at 2,2 fills 0 to
                // 36 from texels -2 to 34. The literal 2 must stay half of SmoothPadding.
                if (poolIndex == Linear)
                    m_coords.addQuad(x - 2, y - 2, x + w + 2, y + h + 2, -2, -2, w + 2, h + 2);
                m_coords.addQuad(x, y, x + w, y + h, 0, 0, w, h);
                g_painter->drawCoords(m_coords);
                // Raised only after the draw, since builders on other threads may use the region
                // from this moment.
                region->ready.store(1, std::memory_order_release);
            }
            glEnable(GL_BLEND);
            layer.waiting.clear();
            layer.frameBuffer->release();
            g_painter->setAlphaWriting(alphaWriting);
        }
    }
}

std::string TextureAtlas::getStats() const
{
    const std::lock_guard lock(m_mutex);
    // The cached figure includes textures still waiting for their copy. The inactive figure counts
    // sizes for which a cell was ever given back, not the cells themselves.
    std::string stats = fmt::format("size={}x{} cached={}", m_width, m_height, m_cached.size());
    for (const PoolIndex poolIndex : { Nearest, Linear }) {
        const LayerPool& pool = m_pools[poolIndex];
        size_t waiting = 0;
        for (const Layer& layer : pool.layers)
            waiting += layer.waiting.size();
        stats += fmt::format(" | {}:layers={} textures={} free={} inactive={}",
            poolIndex == Linear ? "linear" : "nearest", pool.layers.size(), waiting, pool.free.size(),
            pool.inactive.size());
    }
    return stats;
}
