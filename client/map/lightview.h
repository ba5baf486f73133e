// The darkness-and-light layer of one map view: the light sources and shade marks of a frame, the
// light map of one texel per tile computed from them only when something changed, and its draw over
// the map image with a multiplying blend. Sources, shade marks and the front pixels belong to the
// thread that builds the light pool; the back pixels and their flag pass to the render thread under
// the light pool's spin lock; the texture lives on the render thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include <client/things/declarations.h>

class LightView final : public LuaObject, public LightSink
{
public:
    struct Source
    {
        // Bytes in wider fields: a byte store may alias any object, and storing a source would
        // then make the pass reload the view's own fields after each one.
        uint16_t intensity { 0 };
        uint16_t color { 0 };
        Point position;
        // Kept with the source for its drawer; the light map does not use it.
        float brightness { 1.0f };
    };

    explicit LightView(const Size& mapSize);
    ~LightView() override;

    // The light pool's enabled flag: whether the light layer is drawn at all.
    static void setEnabled(bool enabled);
    static bool isEnabled();

    // A new light-map size in tiles, or pixels per tile in the map view's frame buffer: drops the
    // sources and clears both pixel buffers.
    void resize(const Size& mapSize, uint16_t tileSize);

    // Light sources are points in frame-buffer pixels; collected only while dark. Within a light
    // pass a source is only appended here: the pass's sources are hashed together when it is
    // drawn, so that an unchanged frame costs little more than that hash.
    void addLightSource(const Point& center, const Light& light, float brightness = 1.0f) override
    {
        if (m_sourceEnd < m_passRoomEnd && light.intensity != 0)
            addPassSource(center, light, brightness);
        else
            addSourceSlowly(center, light, brightness);
    }
    // An opaque tile over the point: the sources added so far no longer light that tile.
    void resetShade(const Point& point);
    // The start of a light pass, on the thread building the light pool: no sources, and every
    // tile lit by all of the coming ones. The pass ends with draw().
    void clearSources();

    // Builder of the light pool: recomputes the light map when the frame's hash changed, hands it
    // to the render thread and adds the draw of the light map over dest.
    void draw(const Rect& dest, const Rect& source);
    // The light map of the current sources into the front pixels.
    void updatePixels();
    // Render thread: the two triangles over dest and their texels, rebuilt when a rect changed.
    void updateCoords(const Rect& dest, const Rect& source);

    void setDark(const bool dark)
    {
        m_dark = dark;
        m_passReady = false;
        m_passRoomEnd = m_sources.data();
    }
    bool isDark() const { return m_dark; }
    void setGlobalLight(const Color& color) { m_globalLightColor = color; }
    const Color& getGlobalLightColor() const { return m_globalLightColor; }

    const Size& getMapSize() const { return m_mapSize; }
    uint16_t getTileSize() const { return m_tileSize; }
    // Tile size over sprite size: the light pool's scale, so that things place their lights in the
    // frame buffer's pixels at every zoom.
    float getScale() const { return m_scale; }
    std::span<const Source> getSources() const { return { firstSource(), sourceCount() }; }
    // The front pixels: RGBA, rows from the top, one pixel per tile.
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    // How often the light map was computed.
    uint64_t getPixelUpdateCount() const { return m_pixelUpdates; }
    // Render thread: the texture, once the first pixels were uploaded.
    const TexturePtr& getTexture() const { return m_texture; }

    // The 8-bit palette's channel steps (0 .. 5) of a colour; false for the colours that stand for
    // none (0 and above 215).
    static bool paletteSteps(uint8_t color, int& red, int& green, int& blue);

private:
    static constexpr size_t NoIndex = ~size_t { 0 };
    // The colour of the slot before the first source, which no light has: every source has one
    // before it to be merged with.
    static constexpr uint16_t NoColor = 0xFFFF;
    // The point as the light pool's hash of a source sees it.
    static int pointCode(const Point& point) { return point.x * 15 + point.y; }
    const Source* firstSource() const { return m_sources.data() + 1; }
    size_t sourceCount() const { return static_cast<size_t>(m_sourceEnd - firstSource()); }
    // A source of a dark pass whose opacity is known: merged into the last one at its point and
    // colour, or dropped when it hashes as the one offered just before it (the last one's point
    // code, colour and intensity before any merge), as the pool's own hashing would.
    void addPassSource(const Point& center, const Light& light, const float brightness)
    {
        Source& last = m_sourceEnd[-1];
        if (last.color == light.color) [[unlikely]] {
            const size_t lastIndex = sourceCount() - 1;
            if (last.position == center) {
                if (m_mergedIndex != lastIndex) {
                    m_mergedIndex = lastIndex;
                    m_mergedIntensity = last.intensity;
                }
                last.intensity = std::max<uint16_t>(last.intensity, light.intensity);
                return;
            }
            const uint16_t offered = m_mergedIndex == lastIndex ? m_mergedIntensity : last.intensity;
            if (m_passHashing && light.intensity == offered && pointCode(last.position) == pointCode(center))
                return;
        }
        *m_sourceEnd++ = { light.intensity, light.color, center, std::min(m_passOpacity, brightness) };
    }
    // Outside a pass, a pass's first source, or one that needs more room.
    void addSourceSlowly(const Point& center, const Light& light, float brightness);
    // The pass's sources, opacity and source count as one hash for the light pool.
    uint64_t passHash() const;

    // Render thread: the pending pixels into the texture, then the light map over the map image.
    void drawOnRenderThread(const Rect& dest, const Rect& source);

    bool m_dark { false };
    // Between the start of a light pass and its draw: the light pool and the pool being built.
    bool m_inPass { false };
    DrawPool* m_passLightPool { nullptr };
    const DrawPool* m_passCurrentPool { nullptr };
    bool m_passHashing { false };
    // In a dark pass whose opacity was read: the pool being built has one opacity for all its
    // lights.
    bool m_passReady { false };
    // The end of the storage while the pass is ready, else its start: one test tells a source
    // that it can take the short way.
    const Source* m_passRoomEnd { nullptr };
    float m_passOpacity { 1.0f };
    // The last source a merge raised, and its intensity before: the one its hash was made of.
    size_t m_mergedIndex { NoIndex };
    uint16_t m_mergedIntensity { 0 };
    Size m_mapSize;
    uint16_t m_tileSize { 32 };
    float m_scale { 1.0f };
    Color m_globalLightColor { Color::white };
    uint64_t m_pixelUpdates { 0 };
    std::vector<size_t> m_tileSourceIndices;
    // The tiles whose index is not 0, so that a new pass resets only those.
    std::vector<uint32_t> m_shadedTiles;
    // A slot of colour NoColor, the frame's sources up to m_sourceEnd, and room for the next ones.
    std::vector<Source> m_sources;
    Source* m_sourceEnd { nullptr };
    std::vector<uint8_t> m_pixels;

    // Guarded by the light pool's spin lock.
    std::vector<uint8_t> m_backPixels;
    Size m_backSize;
    bool m_pixelsUpdated { false };

    // Render thread.
    TexturePtr m_texture;
    Rect m_destRect;
    Rect m_sourceRect;
    CoordsBuffer m_coords;
};

using LightViewPtr = std::shared_ptr<LightView>;
