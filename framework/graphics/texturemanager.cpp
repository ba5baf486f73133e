/*
 * Loads pictures into textures, caches them by resolved path and looks after them: animations are
 * advanced by polling, changed files are uploaded again and textures nobody holds are dropped
 * after a while. It also hands out texture-coordinate matrices, shared by every texture of the
 * same size and orientation. A shared mutex guards the cache and the animated list; files are read
 * and decoded outside it, because registering an animation takes that lock itself. The matrix
 * table has its own mutex for writers, while readers go without a lock and rely on the published
 * count.
 */
#include "texturemanager.h"

#include <algorithm>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/events/eventdispatcher.h>
#include <framework/events/scheduledevent.h>
#include <framework/stdext/time.h>

#include "animatedtexture.h"
#include "apngdecoder.h"
#include "gifdecoder.h"
#include "image.h"
#include "jpegdecoder.h"
#include "texture.h"

TextureManager g_textures;

namespace {

constexpr int PollMillis = 15;
constexpr int LiveReloadMillis = 1000;

uint64_t matrixKey(const Size& size, const bool upsideDown)
{
    // Bit 0 holds the orientation, the width starts at bit 1 and the height at bit 33, so
    // different sizes never collide. A width of 32 adds 64, or 65 when upside down.
    return (upsideDown ? 1u : 0u) + 2 * static_cast<uint64_t>(size.width())
        + (static_cast<uint64_t>(size.height()) << 33);
}

Matrix3 texelMatrix(const Size& size, const bool upsideDown)
{
    // Scales pixel positions to the 0 to 1 range: in a texture 64 wide, x = 32 becomes 0.5. Upside
    // down, y turns into 1 - y / height, so row 0 lands on 1.
    const float w = 1.0f / static_cast<float>(size.width());
    const float h = 1.0f / static_cast<float>(size.height());
    if (upsideDown)
        return { w, 0, 0, 0, -h, 0, 0, 1, 1 };
    return { w, 0, 0, 0, h, 0, 0, 0, 1 };
}

// The file of a cache key. A name whose file name carries an extension of its own and exists as it
// is (a ".gif" or ".jpg" picture) is read as it is; any other name is tried with ".png" added.
std::string filePathOf(const std::string& key)
{
    if (ResourceManager::isFileType(key, "png"))
        return key;
    // Only the file name is searched for a dot, so a dotted directory such as "/v1.2/icon" still
    // gets ".png" added.
    const std::string fileName = ResourceManager::getFileName(key);
    if (fileName.find('.') != std::string::npos && g_resources.fileExists(key))
        return key;
    return ResourceManager::guessFilePath(key, "png");
}

} // namespace

std::string TextureManager::imageFileOf(const std::string& fileName)
{
    return filePathOf(g_resources.resolvePath(fileName));
}

void TextureManager::init()
{
    m_emptyTexture = std::make_shared<Texture>();
    m_lastPoll = 0;
}

void TextureManager::terminate()
{
    // The event's callback uses this manager, so it is cancelled before anything is torn down.
    if (m_liveReloadEvent) {
        m_liveReloadEvent->cancel();
        m_liveReloadEvent = nullptr;
    }
    {
        const std::unique_lock lock(m_mutex);
        m_textures.clear();
        m_animatedTextures.clear();
    }
    freeMatrices();
    m_emptyTexture = nullptr;
}

TexturePtr TextureManager::getTexture(const std::string& fileName, const bool smooth)
{
    const std::string key = g_resources.resolvePath(fileName);
    TexturePtr texture;
    {
        const std::shared_lock lock(m_mutex);
        if (const auto it = m_textures.find(key); it != m_textures.end())
            texture = it->second;
    }

    // A downloaded body takes precedence over a cached texture. Its texture is not stored, so
    // every such call decodes it again; if decoding fails and nothing is cached, the file route
    // below is tried.
    if (ResourceManager::isDownloadPath(key)) {
        if (auto body = g_resources.findDownload(key))
            texture = loadTexture(*body, key);
    }

    if (!texture) {
        const std::string path = filePathOf(key);
        // No lock is held here, as loadTexture may take it exclusively for an animation. Two
        // threads missing the same key can therefore both load it; the later store stays in the
        // cache and the other caller keeps its own copy.
        texture = loadTexture(g_resources.readFileContents(path), path);
        if (!texture)
            return nullptr;
        texture->setTime(stdext::time());
        texture->allowAtlasCache();
        const std::unique_lock lock(m_mutex);
        // Stored under the key rather than the file path, because the lookup above searches by
        // key.
        m_textures[key] = texture;
    }

    texture->restartLastUse();
    // The texture is shared, so the latest caller's choice of filtering applies to everyone who
    // holds it.
    if (texture->isSmooth() != smooth)
        texture->setSmooth(smooth);
    return texture;
}

TexturePtr TextureManager::loadTexture(const std::string_view bytes, const std::string& name)
{
    // The format is told from the leading bytes; the name serves for messages, not for choosing a
    // decoder.
    if (ApngDecoder::hasPngSignature(bytes)) {
        ApngDecoder::Frames decoded;
        std::string error;
        if (!ApngDecoder::decodeFrames(bytes, decoded, error)) {
            g_logger.error("unable to load texture '{}': {}", name, error);
            return nullptr;
        }

        const Size size(decoded.width, decoded.height);
        // Decoded pictures lie one after another: at 32x32 with 4 bytes per pixel each takes 4096
        // bytes, and picture 2 starts at 8192.
        const size_t pictureBytes = static_cast<size_t>(decoded.width) * decoded.height * decoded.bpp;
        const auto picture = [&](const uint32_t index) {
            return std::make_shared<Image>(size, decoded.bpp, decoded.pixels.data() + pictureBytes * index);
        };

        // The announced range is held to the pictures the file really has: a damaged or cut file
        // announces more.
        const int64_t first = decoded.firstFrame;
        // The last frame is exclusive. With first 1, last 5 and 3 pictures in the file, min(4, 2)
        // leaves 2 frames, pictures 1 and 2. Signed arithmetic lets a first frame past the end go
        // negative and be clamped to 0, and the delay count caps the result so that delays[i]
        // stays in range.
        const int64_t frames = std::clamp(std::min<int64_t>(static_cast<int64_t>(decoded.lastFrame) - first,
                                              static_cast<int64_t>(decoded.frameCount) - first),
            int64_t { 0 }, static_cast<int64_t>(decoded.delays.size()));
        if (frames >= 2) {
            std::vector<ImagePtr> images;
            std::vector<uint16_t> durations;
            images.reserve(frames);
            durations.reserve(frames);
            for (int64_t i = 0; i < frames; ++i) {
                durations.push_back(decoded.delays[i]);
                images.push_back(picture(static_cast<uint32_t>(first + i)));
            }
            // Capped before narrowing: 70000 plays become 65535, where a bare cast would give
            // 4464.
            const auto plays = static_cast<uint16_t>(std::min<uint32_t>(decoded.plays, 0xFFFF));
            auto texture = std::make_shared<AnimatedTexture>(size, images, std::move(durations), plays);
            addAnimatedTexture(texture);
            return texture;
        }
        // With fewer than two frames the result is a still: the announced first frame if the range
        // is not empty and the picture exists, else picture 0.
        const uint32_t index = decoded.lastFrame > decoded.firstFrame && decoded.firstFrame < decoded.frameCount
            ? decoded.firstFrame
            : 0;
        return std::make_shared<Texture>(picture(index));
    }

    if (!JpegDecoder::hasJpegSignature(bytes) && !GifDecoder::hasGifSignature(bytes)) {
        g_logger.error("unable to load texture '{}': unknown image format", name);
        return nullptr;
    }
    // The decoders log why a picture cannot be read.
    const ImagePtr image = Image::loadFromMemory(bytes, name);
    if (!image)
        return nullptr;
    if (image->getFrameCount() > 0) {
        auto texture = std::make_shared<AnimatedTexture>(
            image->getSize(), image->getFrames(), image->getFrameDelays(), image->getLoopCount());
        addAnimatedTexture(texture);
        return texture;
    }
    return std::make_shared<Texture>(image);
}

void TextureManager::addAnimatedTexture(const AnimatedTexturePtr& texture)
{
    // Takes the lock exclusively, so no caller may hold m_mutex already.
    const std::unique_lock lock(m_mutex);
    m_animatedTextures.push_back(texture);
}

void TextureManager::clearCache()
{
    // Textures held elsewhere live on, but an animated one is no longer advanced by poll(), and
    // the next request for a name loads its file again.
    const std::unique_lock lock(m_mutex);
    m_animatedTextures.clear();
    m_textures.clear();
}

void TextureManager::liveReload()
{
    // A second call keeps the running event, so there is never more than one reload cycle.
    if (m_liveReloadEvent)
        return;
    m_liveReloadEvent = g_renderDispatcher.cycleEvent([this] { reloadChangedFiles(); }, LiveReloadMillis);
}

void TextureManager::reloadChangedFiles()
{
    // Works on a copy so that the lock is not held during file reads and uploads; the copied
    // pointers also keep the textures alive meanwhile.
    std::vector<std::pair<std::string, TexturePtr>> entries;
    {
        const std::shared_lock lock(m_mutex);
        entries.assign(m_textures.begin(), m_textures.end());
    }
    for (const auto& [key, texture] : entries) {
        // An animation's GL texture is one of its frames; a new picture would overwrite that frame.
        if (texture->isAnimatedTexture())
            continue;
        const std::string path = filePathOf(key);
        // Both times are seconds since 1970.
        if (texture->getTime() >= g_resources.getFileTime(path))
            continue;
        try {
            const ImagePtr image = Image::load(path);
            // An empty picture or an exception leaves both the old picture and its old time, so
            // the file is tried again on the next cycle.
            if (!image->isEmpty()) {
                texture->uploadPixels(image, texture->hasMipmaps(), false);
                texture->setTime(stdext::time());
            }
        } catch (const std::exception& e) {
            g_logger.error("unable to reload texture '{}': {}", path, e.what());
        }
    }
}

void TextureManager::poll()
{
    const int64_t now = g_clock.millis();
    // Frequent calls are cheap: the animations advance only when at least 16 ms have passed since
    // the last pass.
    if (now - m_lastPoll <= PollMillis)
        return;
    m_lastPoll = now;
    const std::shared_lock lock(m_mutex);
    // update() runs under the shared lock, so it must not call back into anything here that locks
    // exclusively.
    for (const auto& texture : m_animatedTextures)
        texture->update();
}

void TextureManager::releaseUnusedTextures()
{
    // getTexture copies its pointer under the shared lock, so with the exclusive one held no new
    // holder can appear from the cache between the count and the erase.
    const std::unique_lock lock(m_mutex);
    // An animated texture loaded by name is held by the cache and by the animated list: both are
    // the manager's own references, so it goes from the cache here and from the list below.
    absl::erase_if(m_textures, [](const auto& entry) {
        const TexturePtr& texture = entry.second;
        const long ownReferences = texture->isAnimatedTexture() ? 2 : 1;
        return texture.use_count() <= ownReferences && texture->getLastUseElapsed() > UnusedTextureMillis;
    });
    // Runs after the cache pass on purpose: an animation just dropped there is down to one
    // reference and can go in the same call.
    std::erase_if(m_animatedTextures, [](const AnimatedTexturePtr& texture) {
        return texture.use_count() == 1 && texture->getLastUseElapsed() > UnusedTextureMillis;
    });
}

uint16_t TextureManager::getMatrixIndex(const Size& size, const bool upsideDown)
{
    const uint64_t key = matrixKey(size, upsideDown);
    const std::lock_guard lock(m_matrixMutex);
    if (const auto it = m_matrixIndexes.find(key); it != m_matrixIndexes.end())
        return it->second;

    const uint32_t index = m_matrixCount.load(std::memory_order_relaxed);
    // When the table is full, index 0 is returned, so the texture gets the matrix of the first
    // registered size and its coordinates are scaled for that size.
    if (index >= MaxMatrices) {
        g_logger.error(
            "too many texture sizes: {}x{} shares the texture matrix of another size", size.width(), size.height());
        return 0;
    }
    MatrixBlock* block = m_matrixBlocks[index / MatrixBlockSize].load(std::memory_order_relaxed);
    // Blocks are allocated on demand and never moved, so pointers from getMatrix() survive later
    // additions.
    if (!block) {
        block = new MatrixBlock();
        m_matrixBlocks[index / MatrixBlockSize].store(block, std::memory_order_release);
    }
    block->matrices[index % MatrixBlockSize] = texelMatrix(size, upsideDown);
    m_matrixIndexes.emplace(key, static_cast<uint16_t>(index));
    // Published last: a reader that sees the new count also sees the block and the finished
    // matrix.
    m_matrixCount.store(index + 1, std::memory_order_release);
    return static_cast<uint16_t>(index);
}

const Matrix3* TextureManager::getMatrix(const uint16_t index) const
{
    // An index not handed out yet, or any index after freeMatrices(), gives null.
    if (index >= m_matrixCount.load(std::memory_order_acquire))
        return nullptr;
    return &m_matrixBlocks[index / MatrixBlockSize].load(std::memory_order_acquire)->matrices[index % MatrixBlockSize];
}

void TextureManager::freeMatrices()
{
    const std::lock_guard lock(m_matrixMutex);
    // The count drops to 0 before the blocks are deleted, so later readers get null. Pointers
    // obtained earlier dangle, so nobody may still be using one when this runs.
    m_matrixCount.store(0, std::memory_order_release);
    m_matrixIndexes.clear();
    for (auto& block : m_matrixBlocks)
        delete block.exchange(nullptr, std::memory_order_acq_rel);
}

size_t TextureManager::getCachedTextureCount() const
{
    const std::shared_lock lock(m_mutex);
    return m_textures.size();
}

size_t TextureManager::getAnimatedTextureCount() const
{
    // Includes animations decoded from memory that have no cache entry, so this can exceed the
    // cached count.
    const std::shared_lock lock(m_mutex);
    return m_animatedTextures.size();
}
