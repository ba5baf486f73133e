// The textures of image files (g_textures): loaded by name and kept by their resolved path, the
// animated ones advanced every frame, changed files reloaded on request, and the shared list of
// texture-coordinate matrices that textures name by a 16-bit index. Textures are asked for on any
// thread (logic thread, pool tasks) and get their GL objects on the render thread, which also
// polls the animations and runs the reload check.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <framework/events/declarations.h>
#include <framework/util/size.h>

#include "declarations.h"
#include "matrix3.h"

class TextureManager
{
public:
    // Unused this long, a texture only the manager holds is let go.
    static constexpr int64_t UnusedTextureMillis = 1'500'000;

    void init();
    void terminate();

    // The texture of an image file; a name without extension is tried with ".png". A file that
    // cannot be opened throws the resource manager's error; one that cannot be decoded gives null
    // with a logged error. Paths under "/downloads/" are served from finished downloads, uncached.
    TexturePtr getTexture(const std::string& fileName, bool smooth = false);
    // The file getTexture reads for a name, for those who read the same picture as an image.
    static std::string imageFileOf(const std::string& fileName);
    // Decodes a picture file held in memory: PNG (animated when it has two frames or more), then
    // JPEG or GIF (animated when it has frames). Null, with a logged error, when it cannot.
    TexturePtr loadTexture(std::string_view bytes, const std::string& name);

    void preload(const std::string& fileName, bool smooth) { getTexture(fileName, smooth); }
    void clearCache();
    // From now on, every second on the render thread, textures whose file changed are loaded again.
    void liveReload();

    // Render thread, every frame: advances the animated textures, at most once every 16 ms.
    void poll();
    // Lets go of the cached and animated textures that nothing else holds and that were not asked
    // for during the last UnusedTextureMillis.
    void releaseUnusedTextures();

    // The index of the matrix that turns texels of a texture of this size into the 0..1 range
    // (flipped for textures drawn upside down). Any thread.
    uint16_t getMatrixIndex(const Size& size, bool upsideDown);
    // Null past the end of the list. Lock-free: the render thread asks for it at every texture
    // change, and matrices never move once made.
    const Matrix3* getMatrix(uint16_t index) const;

    const TexturePtr& getEmptyTexture() const { return m_emptyTexture; }

    size_t getCachedTextureCount() const;
    size_t getAnimatedTextureCount() const;

private:
    // Matrices are kept in blocks of 256 that never move, so that an index stays a pointer.
    static constexpr size_t MatrixBlockSize = 256;
    static constexpr size_t MaxMatrices = 65536;
    struct MatrixBlock
    {
        std::array<Matrix3, MatrixBlockSize> matrices;
    };

    void reloadChangedFiles();
    void addAnimatedTexture(const AnimatedTexturePtr& texture);
    void freeMatrices();

    absl::flat_hash_map<std::string, TexturePtr> m_textures;
    std::vector<AnimatedTexturePtr> m_animatedTextures;
    TexturePtr m_emptyTexture;
    ScheduledEventPtr m_liveReloadEvent;
    // Guards the cache and the animated list.
    mutable std::shared_mutex m_mutex;

    std::mutex m_matrixMutex;
    absl::flat_hash_map<uint64_t, uint16_t> m_matrixIndexes;
    std::array<std::atomic<MatrixBlock*>, MaxMatrices / MatrixBlockSize> m_matrixBlocks {};
    std::atomic<uint32_t> m_matrixCount { 0 };

    // Render thread.
    int64_t m_lastPoll { 0 };
};

extern TextureManager g_textures;
