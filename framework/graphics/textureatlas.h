// Packs small textures into a few large frame-buffer textures ("layers"), one set of layers per
// filtering, so that draws of different small textures share one texture and one draw record.
// Placement, removal and the copy into the layers run on the render thread; builders of draw pools
// only read a texture's region once its ready flag is set.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "coordsbuffer.h"
#include "declarations.h"
#include "texture.h"

// Where one texture lies in an atlas layer. Owned by the atlas; its cell is kept for a later
// texture of the same size once the texture is removed.
struct AtlasRegion
{
    uint32_t textureId { 0 };
    uint16_t x { 0 };
    uint16_t y { 0 };
    uint8_t layer { 0 };
    uint8_t pool { 0 };
    uint16_t width { 0 };
    uint16_t height { 0 };
    uint16_t matrixIndex { 0 };
    TexturePtr layerTexture;
    // The texture that holds this region in its slot, so that the slot can be cleared when the
    // atlas goes first.
    std::weak_ptr<Texture> owner;
    // Set once the pixels are in the layer; the fields above are written before it.
    std::atomic<uint8_t> ready { 0 };

    bool isReady() const { return ready.load(std::memory_order_acquire) != 0; }
};

class TextureAtlas
{
public:
    enum PoolIndex : uint8_t
    {
        Nearest = 0,
        Linear = 1,
    };

    // Render thread: the first layer of each pool is made at once.
    TextureAtlas(Texture::AtlasKind kind, int size, bool withLinear);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Whether a texture of this size and filtering fits the atlas's size rule. Any thread.
    bool canAdd(const Texture& texture) const;
    // Render thread: places the texture; it is copied into its layer at the next flush.
    void addTexture(const TexturePtr& texture);
    // Render thread: the region of the GL texture leaves the atlas and waits for a texture of its
    // size. The region's own filtering decides the pool it waits in.
    void removeTexture(uint32_t textureId, bool smooth);
    // Render thread: copies every waiting texture into its layer.
    void flush();
    std::string getStats() const;

    // The region a draw may use for the texture: one whose pixels are in the layer and that still
    // belongs to the texture. Any thread.
    static const AtlasRegion* usableRegion(const Texture& texture, Texture::AtlasKind kind);

    Texture::AtlasKind getKind() const { return m_kind; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    size_t getLayerCount(PoolIndex pool) const
    {
        const std::lock_guard lock(m_mutex);
        return m_pools[pool].layers.size();
    }
    bool hasLinear() const { return m_withLinear; }

private:
    struct FreeRect
    {
        int x, y, width, height;
        uint8_t layer;
        auto operator<=>(const FreeRect&) const = default;
    };
    struct Layer
    {
        FrameBufferPtr frameBuffer;
        std::vector<AtlasRegion*> waiting;
    };
    struct LayerPool
    {
        std::vector<Layer> layers;
        std::set<FreeRect> free;
        std::map<int64_t, std::set<FreeRect>> byArea;
        absl::flat_hash_map<uint64_t, std::vector<AtlasRegion*>> inactive;
    };

    void createLayer(PoolIndex pool);
    void insertFree(LayerPool& pool, const FreeRect& rect);
    void attach(AtlasRegion& region, const TexturePtr& texture);
    static uint64_t sizeKey(int width, int height)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 | static_cast<uint32_t>(height);
    }

    // The render thread changes the atlas; its statistics are read by scripts on the logic thread.
    mutable std::mutex m_mutex;
    const Texture::AtlasKind m_kind;
    int m_width { 0 };
    int m_height { 0 };
    bool m_withLinear { false };
    std::array<LayerPool, 2> m_pools;
    absl::flat_hash_map<uint32_t, AtlasRegion*> m_cached;
    std::vector<std::unique_ptr<AtlasRegion>> m_regions;
    CoordsBuffer m_coords { 64 };
};
