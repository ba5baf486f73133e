// A texture of several frames, each shown for its own time: the frames are textures of their own,
// and the animated texture shows the current frame's GL texture as its own. The texture manager's
// poll advances it on the render thread and particles advance theirs on the logic thread, so the
// animation state is kept under a lock of its own; GL work on the frames runs on the render thread.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include <framework/core/timer.h>

#include "texture.h"

class AnimatedTexture : public Texture
{
public:
    // Without a usable size the texture stays without frames. A frame without a duration of its
    // own is shown for 0 ms.
    AnimatedTexture(const Size& size, const std::vector<ImagePtr>& frames, std::vector<uint16_t> durations,
        uint16_t numPlays, bool buildMipmaps = false, bool compress = false);
    ~AnimatedTexture() override;

    void create() override;
    void buildHardwareMipmaps() override;
    void setSmooth(bool smooth) override;
    void setRepeat(bool repeat) override;
    bool isAnimatedTexture() const override { return true; }
    void allowAtlasCache() override;

    // Moves to the next frame once the current one has been shown for its time, and asks the draw
    // pool that shows the texture to paint again. The first call only takes the current frame's GL
    // texture.
    void update();
    // An animation of the caller's own: the frame at frameIndex until the caller's timer reaches
    // its time, then the next one (the index and timer move on).
    TexturePtr get(uint32_t& frameIndex, Timer& timer) const;
    TexturePtr getCurrentFrame() const;
    // The shared animation starts over from its first frame, its plays counted anew.
    void restart();

    size_t getFramesCount() const { return m_frames.size(); }
    uint32_t getCurrentFrameIndex() const;
    // False once the animation played its number of plays.
    bool isPlaying() const;

    // Whether the texture is shown on the map (else in the interface): the pool it repaints.
    void setOnMap(bool onMap) { m_onMap.store(onMap, std::memory_order_relaxed); }
    bool isOnMap() const { return m_onMap.load(std::memory_order_relaxed); }

private:
    // Applies the work to every frame on the render thread.
    void forEachFrameOnRenderThread(std::function<void(Texture&)> work);

    std::vector<TexturePtr> m_frames;
    std::vector<uint16_t> m_durations;
    std::atomic<bool> m_onMap { false };

    mutable std::mutex m_mutex;
    uint32_t m_currentFrame { 0 };
    int32_t m_playCount { 0 };
    uint32_t m_numPlays { 0 };
    Timer m_animationTimer;
};
