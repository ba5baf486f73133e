// One OpenGL 2D texture: its size, filtering and wrapping, the picture still to be uploaded and the
// index of its texture-coordinate matrix. A texture may be made and asked for on any thread, but
// every GL call runs on the render thread: work asked from elsewhere is posted there, and the
// fields the render thread writes while other threads read them are atomic.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include <framework/util/size.h>

#include "declarations.h"

class Texture : public std::enable_shared_from_this<Texture>
{
public:
    enum Property : uint16_t
    {
        HasMipmaps = 0x01,
        Smooth = 0x02,
        UpsideDown = 0x04,
        Repeat = 0x08,
        Compress = 0x10,
        BuildMipmaps = 0x20,
        AtlasEligible = 0x40,
    };

    // The atlases a texture may be copied into: the map's and the interface's.
    enum AtlasKind : uint8_t
    {
        MapAtlas = 0,
        ForegroundAtlas = 1,
    };

    // No GL object and no size.
    Texture();
    // Render thread: a blank RGBA texture of the size, made at once (frame buffers use it).
    explicit Texture(const Size& size);
    // Keeps the picture until create() uploads it on the render thread; makes no GL call.
    explicit Texture(const ImagePtr& image, bool buildMipmaps = false, bool compress = false);
    virtual ~Texture();

    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Render thread: uploads the pending picture, if any, into a new GL texture.
    virtual void create();
    virtual void buildHardwareMipmaps();
    virtual void setSmooth(bool smooth);
    virtual void setRepeat(bool repeat);
    virtual bool isAnimatedTexture() const { return false; }
    // Lets the draw pools copy the texture into an atlas; such a texture filters by nearest texel
    // itself, whatever its smooth flag asks of the atlas.
    virtual void allowAtlasCache();

    // False, with a logged error, for a size past the driver's maximum; the size stays as it was.
    bool setupSize(const Size& size);
    // Render thread: the picture into the GL texture (made when there is none yet).
    void uploadPixels(const ImagePtr& image, bool buildMipmaps, bool compress);
    // Render thread: size x 4 bytes of RGBA, rows from the top, into the GL texture (made when
    // there is none yet, resized when the size differs), with no picture kept.
    void uploadRgba(const Size& size, const uint8_t* pixels);
    void setUpsideDown(bool upsideDown);

    // The region of this texture in an atlas, set and read by the atlas; null when it has none.
    AtlasRegion* getAtlasRegion(AtlasKind kind) const { return m_atlasRegions[kind].load(std::memory_order_acquire); }
    void setAtlasRegion(AtlasKind kind, AtlasRegion* region)
    {
        m_atlasRegions[kind].store(region, std::memory_order_release);
    }

    // The picture that create() will upload; null once it is uploaded. Read on the render thread, or
    // on any thread while no render thread runs.
    const ImagePtr& getPendingImage() const { return m_image; }
    uint32_t getUniqueId() const { return m_uniqueId; }
    // The GL name; 0 while no GL object exists.
    uint32_t getId() const { return m_id.load(); }
    uint64_t getHash() const { return m_hash.load(std::memory_order_relaxed); }
    Size getSize() const;
    int getWidth() const { return getSize().width(); }
    int getHeight() const { return getSize().height(); }
    uint16_t getMatrixIndex() const { return m_matrixIndex.load(std::memory_order_relaxed); }
    // Wall-clock seconds of the last load or reload (the texture manager sets it).
    int64_t getTime() const { return m_time.load(std::memory_order_relaxed); }
    void setTime(int64_t time) { m_time.store(time, std::memory_order_relaxed); }
    uint16_t getProperties() const { return m_properties.load(); }
    bool hasProperty(Property property) const { return (getProperties() & property) != 0; }
    bool isSmooth() const { return hasProperty(Smooth); }
    bool isRepeat() const { return hasProperty(Repeat); }
    bool isUpsideDown() const { return hasProperty(UpsideDown); }
    bool hasMipmaps() const { return hasProperty(HasMipmaps); }
    bool canCacheInAtlas() const { return hasProperty(AtlasEligible); }
    bool isEmpty() const { return getId() == 0; }

    // The last-use timer over g_clock: restarted by every cache lookup, read by the release of
    // unused textures. Any thread.
    void restartLastUse();
    int64_t getLastUseElapsed() const;

    // Textures made and destroyed in this process.
    static uint64_t getCreatedCount() { return s_created.load(std::memory_order_relaxed); }
    static uint64_t getDestroyedCount() { return s_destroyed.load(std::memory_order_relaxed); }

protected:
    // The GL name changes: the hash follows it.
    void setId(uint32_t id);
    void setProperty(Property property, bool on);
    // Runs the work now when called on the render thread, else posts it there with this texture
    // held, so that it runs on a living texture.
    void onRenderThread(std::function<void(Texture&)> work);
    // Render thread only, on the bound GL texture.
    void applyWrap(bool repeat) const;
    void applyFilters(bool smooth) const;

private:
    void generateName();
    void uploadLevel(const Image& image, int level, bool compress) const;

    const uint32_t m_uniqueId;
    std::array<std::atomic<AtlasRegion*>, 2> m_atlasRegions {};
    std::atomic<uint32_t> m_id { 0 };
    std::atomic<int64_t> m_time { 0 };
    std::atomic<uint64_t> m_hash { 0 };
    // Width in the low half, height in the high half, so that both change together.
    std::atomic<uint64_t> m_size;
    std::atomic<int64_t> m_lastUse { 0 };
    std::atomic<uint16_t> m_matrixIndex { 0 };
    ImagePtr m_image;
    std::atomic<uint16_t> m_properties { 0 };

    static std::atomic<uint32_t> s_nextUniqueId;
    static std::atomic<uint64_t> s_created;
    static std::atomic<uint64_t> s_destroyed;
};
