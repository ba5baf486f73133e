#include "lightview.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/painter.h>
#include <framework/graphics/texture.h>
#include <framework/stdext/hash.h>

#include <client/core/gameconfig.h>

namespace {

// A contribution below this is no light at all (the float 0.01 as a double).
constexpr double LightThreshold = 21474835.0 / 2147483648.0;
// The fall-off per tile, a float as the lights were tuned with.
constexpr double FallOff = static_cast<double>(0.2f);

DrawPool* lightPool()
{
    return g_drawPool.get(LIGHT);
}

uint64_t sourceHash(const Point& point, const Light& light, const float opacity)
{
    auto hash = static_cast<uint64_t>(static_cast<int64_t>(point.x * 15 + point.y + 1575));
    hash = stdext::hash_combine(hash, light.intensity);
    hash = stdext::hash_combine(hash, light.color);
    // A fading floor's lights are other lights.
    if (opacity < 1.0f)
        hash = stdext::hash_combine(hash, stdext::hash_float(opacity));
    return hash;
}

uint64_t cornerHash(const Point& corner)
{
    return static_cast<uint64_t>(
        ((static_cast<int64_t>(corner.x) * 76963) ^ 0x1E8537) * 54059 ^ (static_cast<int64_t>(corner.y) * 76963));
}

uint8_t channelByte(const float channel)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(channel * 255), 0, 255));
}

} // namespace

LightView::LightView(const Size& mapSize)
    : m_mapSize(mapSize)
{
    const int tiles = std::max(0, mapSize.width()) * std::max(0, mapSize.height());
    m_tileSourceIndices.assign(static_cast<size_t>(tiles), 0);
    m_pixels.assign(static_cast<size_t>(tiles) * 4, 0);
    m_backPixels = m_pixels;
    m_backSize = mapSize;
    m_sources.resize(64);
    m_sources[0].color = NoColor;
    m_sourceEnd = m_sources.data() + 1;
    m_passRoomEnd = m_sources.data();
}

LightView::~LightView() = default;

void LightView::setEnabled(const bool enabled)
{
    if (DrawPool* pool = lightPool())
        pool->setEnabled(enabled);
}

bool LightView::isEnabled()
{
    const DrawPool* pool = lightPool();
    return pool && pool->isEnabled();
}

void LightView::resize(const Size& mapSize, const uint16_t tileSize)
{
    if (mapSize == m_mapSize && tileSize == m_tileSize)
        return;
    m_mapSize = mapSize;
    m_tileSize = tileSize;
    // The fractional ratio: an integer one is 0 below sprite size and would put every light of a
    // zoomed-out view on its thing's corner.
    const int spriteSize = g_gameConfig.getSpriteSize();
    m_scale = spriteSize > 0 ? static_cast<float>(tileSize) / static_cast<float>(spriteSize) : 1.0f;
    if (DrawPool* pool = lightPool())
        pool->setScaleFactor(m_scale);

    const int tiles = std::max(0, mapSize.width()) * std::max(0, mapSize.height());
    m_tileSourceIndices.assign(static_cast<size_t>(tiles), 0);
    m_shadedTiles.clear();
    m_sourceEnd = m_sources.data() + 1;
    m_passRoomEnd = m_sources.data();
    m_mergedIndex = NoIndex;
    m_pixels.assign(static_cast<size_t>(tiles) * 4, 0);
    DrawPool* pool = lightPool();
    if (pool)
        pool->lock();
    m_backPixels.assign(m_pixels.size(), 0);
    m_backSize = mapSize;
    m_pixelsUpdated = false;
    if (pool)
        pool->unlock();
}

void LightView::addSourceSlowly(const Point& center, const Light& light, const float brightness)
{
    if (!m_dark || light.intensity == 0)
        return;
    if (m_sourceEnd == m_sources.data() + m_sources.size()) {
        const size_t used = static_cast<size_t>(m_sourceEnd - m_sources.data());
        m_sources.resize(m_sources.size() * 2);
        m_sourceEnd = m_sources.data() + used;
        // The short way's bound pointed into the storage just freed: outside a pass it must close
        // the short way again, or a new storage below the old one would let sources past its end.
        m_passRoomEnd = m_sources.data();
    }
    if (m_inPass) {
        if (!m_passReady) {
            m_passOpacity = m_passCurrentPool ? m_passCurrentPool->getOpacity() : 1.0f;
            m_passReady = true;
        }
        m_passRoomEnd = m_sources.data() + m_sources.size();
        addPassSource(center, light, brightness);
        return;
    }
    {
        Source& last = m_sourceEnd[-1];
        if (last.position == center && last.color == light.color) {
            last.intensity = std::max<uint16_t>(last.intensity, light.intensity);
            return;
        }
    }
    const DrawPool* current = g_drawPool.getCurrentPool();
    const float opacity = current ? current->getOpacity() : 1.0f;
    DrawPool* pool = lightPool();
    if (pool && !pool->offerHash(sourceHash(center, light, opacity)))
        return;
    *m_sourceEnd++ = { light.intensity, light.color, center, std::min(opacity, brightness) };
}

uint64_t LightView::passHash() const
{
    // Four interleaved running hashes of a multiply, xor and add step: the step is one-to-one in
    // the running hash, the point and the light alike, so one changed source always changes its
    // lane, and the lanes keep the processor busy where one chain would wait on each step.
    constexpr uint64_t Step = 0xff51afd7ed558ccdull;
    const auto step = [](const uint64_t lane, const Source& source) {
        const uint64_t point = static_cast<uint32_t>(source.position.x)
            | static_cast<uint64_t>(static_cast<uint32_t>(source.position.y)) << 32;
        const uint32_t light = source.intensity | static_cast<uint32_t>(source.color) << 16;
        return (lane ^ point) * Step + light;
    };
    uint64_t lanes[4] = { 1, 2, 3, 4 };
    const Source* source = firstSource();
    for (; source + 4 <= m_sourceEnd; source += 4) {
        lanes[0] = step(lanes[0], source[0]);
        lanes[1] = step(lanes[1], source[1]);
        lanes[2] = step(lanes[2], source[2]);
        lanes[3] = step(lanes[3], source[3]);
    }
    for (; source < m_sourceEnd; ++source)
        lanes[0] = step(lanes[0], *source);
    uint64_t hash = stdext::hash_mix(sourceCount());
    for (const uint64_t lane : lanes)
        hash = stdext::hash_combine(hash, stdext::hash_mix(lane));
    // A fading floor's lights are other lights.
    if (m_passOpacity < 1.0f)
        hash = stdext::hash_combine(hash, stdext::hash_float(m_passOpacity));
    return hash;
}

void LightView::resetShade(const Point& point)
{
    if (m_tileSize == 0 || point.x < 0 || point.y < 0 || point.x >= m_mapSize.width() * m_tileSize)
        return;
    const size_t index = static_cast<size_t>(point.y / m_tileSize) * static_cast<size_t>(m_mapSize.width())
        + static_cast<size_t>(point.x / m_tileSize);
    if (index >= m_tileSourceIndices.size() || sourceCount() == 0)
        return;
    if (m_tileSourceIndices[index] == 0)
        m_shadedTiles.push_back(static_cast<uint32_t>(index));
    m_tileSourceIndices[index] = sourceCount();
}

void LightView::clearSources()
{
    // The pass's pools are looked up once: a pass runs within one frame of one thread, and a
    // source costs little more than its append.
    m_passLightPool = lightPool();
    m_passCurrentPool = g_drawPool.getCurrentPool();
    m_inPass = true;
    m_passHashing = m_passLightPool != nullptr;
    m_passReady = false;
    m_passRoomEnd = m_sources.data();
    m_passOpacity = 1.0f;
    m_mergedIndex = NoIndex;
    m_sourceEnd = m_sources.data() + 1;
    // Only the shaded tiles: zeroing a large view's every index would cost an unchanged frame
    // more than all its sources do.
    for (const uint32_t index : m_shadedTiles)
        m_tileSourceIndices[index] = 0;
    m_shadedTiles.clear();
}

bool LightView::paletteSteps(const uint8_t color, int& red, int& green, int& blue)
{
    if (color == 0 || color > 215)
        return false;
    red = color / 36;
    green = (color / 6) % 6;
    blue = color % 6;
    return true;
}

void LightView::draw(const Rect& dest, const Rect& source)
{
    const bool inPass = m_inPass;
    m_inPass = false;
    m_passReady = false;
    m_passRoomEnd = m_sources.data();
    m_passLightPool = nullptr;
    m_passCurrentPool = nullptr;
    DrawPool* pool = lightPool();
    if (!pool)
        return;
    if (inPass)
        pool->offerHash(passHash());
    // The view moving by less than a tile, or the ambient light changing, changes the light map
    // as much as a new source does.
    pool->offerHash(cornerHash(source.topLeft()));
    pool->offerHash(m_globalLightColor.rgba());
    if (pool->getFrameHash() != pool->getPreviousFrameHash()) {
        updatePixels();
        pool->lock();
        m_backPixels.swap(m_pixels);
        m_backSize = m_mapSize;
        m_pixelsUpdated = true;
        pool->unlock();
    }
    pool->rollFrameHash();

    pool->addAction([self = std::static_pointer_cast<LightView>(shared_from_this()), dest, source] {
        self->drawOnRenderThread(dest, source);
    });
}

void LightView::updatePixels()
{
    ++m_pixelUpdates;
    const int width = m_mapSize.width();
    const int height = m_mapSize.height();
    if (width <= 0 || height <= 0 || m_pixels.size() < static_cast<size_t>(width) * height * 4)
        return;

    const uint8_t ambient[3] = { channelByte(m_globalLightColor.r()), channelByte(m_globalLightColor.g()),
        channelByte(m_globalLightColor.b()) };
    for (size_t offset = 0; offset < m_pixels.size(); offset += 4) {
        m_pixels[offset] = ambient[0];
        m_pixels[offset + 1] = ambient[1];
        m_pixels[offset + 2] = ambient[2];
        m_pixels[offset + 3] = 255;
    }

    // Each source only reaches the tiles whose centre lies within intensity tiles of it, and the
    // brightest contribution wins per channel whatever the order: so the sources are walked one by
    // one over their own squares, each tile taking a source only from its shade mark on.
    if (m_tileSize == 0)
        return;
    const int tile = m_tileSize;
    const double tileSize = tile;
    const int64_t tileSquared = static_cast<int64_t>(tile) * tile;
    const int half = tile / 2;
    const size_t count = sourceCount();
    const Source* const sources = firstSource();
    for (size_t index = 0; index < count; ++index) {
        const Source& source = sources[index];
        int steps[3];
        if (!paletteSteps(static_cast<uint8_t>(source.color), steps[0], steps[1], steps[2]))
            continue;
        const double channels[3] = { steps[0] * 51 / 255.0, steps[1] * 51 / 255.0, steps[2] * 51 / 255.0 };
        const int intensity = source.intensity;
        const int64_t reachSquared = tileSquared * intensity * intensity;
        const int centreX = (source.position.x - half) / tile;
        const int centreY = (source.position.y - half) / tile;
        const int firstX = std::max(0, centreX - intensity - 1);
        const int lastX = std::min(width - 1, centreX + intensity + 1);
        const int firstY = std::max(0, centreY - intensity - 1);
        const int lastY = std::min(height - 1, centreY + intensity + 1);
        for (int y = firstY; y <= lastY; ++y) {
            const int64_t dy = half + static_cast<int64_t>(y) * tile - source.position.y;
            const size_t row = static_cast<size_t>(y) * static_cast<size_t>(width);
            for (int x = firstX; x <= lastX; ++x) {
                if (index < m_tileSourceIndices[row + x])
                    continue;
                const int64_t dx = half + static_cast<int64_t>(x) * tile - source.position.x;
                const int64_t distanceSquared = dx * dx + dy * dy;
                if (reachSquared < distanceSquared)
                    continue;
                const double light = (intensity - std::sqrt(static_cast<double>(distanceSquared)) / tileSize) * FallOff;
                if (light < LightThreshold)
                    continue;
                const double ratio = std::min(1.0, light);
                uint8_t* pixel = &m_pixels[(row + x) * 4];
                for (int channel = 0; channel < 3; ++channel) {
                    const auto value = static_cast<int>(ratio * channels[channel] * 255);
                    if (value > pixel[channel])
                        pixel[channel] = static_cast<uint8_t>(std::min(value, 255));
                }
            }
        }
    }
}

void LightView::updateCoords(const Rect& dest, const Rect& source)
{
    if (dest == m_destRect && source == m_sourceRect && !m_coords.isEmpty())
        return;
    m_destRect = dest;
    m_sourceRect = source;
    m_coords.clear();
    const float tile = m_tileSize > 0 ? m_tileSize : 1.0f;
    m_coords.addQuad(static_cast<float>(dest.left()), static_cast<float>(dest.top()),
        static_cast<float>(dest.left() + dest.width()), static_cast<float>(dest.top() + dest.height()),
        static_cast<float>(source.left()) / tile, static_cast<float>(source.top()) / tile,
        static_cast<float>(source.left() + source.width()) / tile,
        static_cast<float>(source.top() + source.height()) / tile);
}

void LightView::drawOnRenderThread(const Rect& dest, const Rect& source)
{
    if (!g_painter)
        return;
    if (DrawPool* pool = lightPool()) {
        pool->lock();
        if (m_pixelsUpdated) {
            if (!m_texture) {
                m_texture = std::make_shared<Texture>();
                m_texture->setSmooth(true);
            }
            m_texture->uploadRgba(m_backSize, m_backPixels.data());
            m_pixelsUpdated = false;
        }
        pool->unlock();
    }
    if (!m_texture || m_texture->isEmpty())
        return;
    updateCoords(dest, source);

    Painter& painter = *g_painter;
    painter.setShaderProgram(nullptr);
    painter.setTransformMatrix(Matrix3());
    painter.setClipRect(Rect());
    painter.setOpacity(1.0f);
    painter.setCompositionMode(Painter::CompositionModeMultiply);
    painter.setColor(Color::white);
    painter.setTexture(m_texture.get());
    painter.drawCoords(m_coords, Painter::Triangles);
    painter.setCompositionMode(Painter::CompositionModeNormal);
}
