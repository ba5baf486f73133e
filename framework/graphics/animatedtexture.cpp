/*
 * Shows one of several frame textures at a time by taking over the GL name of the current one.
 * Once create has made the frames' GL textures, update steps through them by m_durations, with
 * position and timer under m_mutex. Smoothing, repeat and mipmap changes reach the frames through
 * the render dispatcher. get walks the same frames with the caller's own index and timer.
 */
#include "animatedtexture.h"

#include <framework/events/eventdispatcher.h>

#include "drawpoolmanager.h"
#include "image.h"

AnimatedTexture::AnimatedTexture(const Size& size, const std::vector<ImagePtr>& frames, std::vector<uint16_t> durations,
    const uint16_t numPlays, const bool buildMipmaps, const bool compress)
{
    if (!setupSize(size))
        return;
    m_frames.reserve(frames.size());
    for (const auto& image : frames)
        m_frames.push_back(std::make_shared<Texture>(image, buildMipmaps, compress));
    setProperty(HasMipmaps, buildMipmaps);
    // Keeps each frame index valid in m_durations: for 3 frames, {100} becomes {100, 0, 0}, and a
    // frame with 0 gives way at the next update.
    durations.resize(m_frames.size(), 0);
    m_durations = std::move(durations);
    m_numPlays = numPlays;
    m_animationTimer.restart();
}

AnimatedTexture::~AnimatedTexture()
{
    // The GL name shown is the current frame's, which that frame deletes itself; the base must not
    // delete it again (the driver may have given the name to another texture by then).
    setId(0);
}

void AnimatedTexture::create()
{
    // The current frame stands for all: once it has a GL name, nothing is created again.
    const TexturePtr current = getCurrentFrame();
    if (!current || current->getId() != 0)
        return;
    for (const auto& frame : m_frames)
        frame->create();
}

void AnimatedTexture::forEachFrameOnRenderThread(std::function<void(Texture&)> work)
{
    // The captured pointer keeps the frames alive until the event runs; it needs an object already
    // owned by a shared_ptr.
    auto self = std::static_pointer_cast<AnimatedTexture>(shared_from_this());
    g_renderDispatcher.addEvent([self = std::move(self), work = std::move(work)] {
        for (const auto& frame : self->m_frames)
            work(*frame);
    });
}

void AnimatedTexture::buildHardwareMipmaps()
{
    if (hasMipmaps())
        return;
    setProperty(HasMipmaps, true);
    forEachFrameOnRenderThread([](Texture& frame) { frame.buildHardwareMipmaps(); });
}

void AnimatedTexture::setSmooth(const bool smooth)
{
    if (smooth == isSmooth())
        return;
    setProperty(Smooth, smooth);
    forEachFrameOnRenderThread([smooth](Texture& frame) { frame.setSmooth(smooth); });
}

void AnimatedTexture::setRepeat(const bool repeat)
{
    if (repeat == isRepeat())
        return;
    setProperty(Repeat, repeat);
    forEachFrameOnRenderThread([repeat](Texture& frame) { frame.setRepeat(repeat); });
}

void AnimatedTexture::allowAtlasCache()
{
    for (const auto& frame : m_frames)
        frame->allowAtlasCache();
}

void AnimatedTexture::update()
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_animationTimer.isStopped() || m_frames.empty())
            return;
        // Without a GL name no frame has been shown yet, so the current one is taken without
        // advancing.
        if (getId() != 0) {
            if (m_animationTimer.ticksElapsed() < m_durations[m_currentFrame])
                return;
            // Time overrun is dropped: 250 ms into a 100 ms frame moves on by one frame, not two.
            m_animationTimer.restart();
            if (++m_currentFrame >= m_frames.size()) {
                m_currentFrame = 0;
                // With m_numPlays 2, the second wrap to frame 0 stops the timer and frame 0 stays
                // shown; 0 loops without end.
                if (m_numPlays != 0 && ++m_playCount == static_cast<int32_t>(m_numPlays))
                    m_animationTimer.stop();
            }
        }
        setId(m_frames[m_currentFrame]->getId());
    }
    g_drawPool.repaint(isOnMap() ? MAP : FOREGROUND);
}

TexturePtr AnimatedTexture::get(uint32_t& frameIndex, Timer& timer) const
{
    if (m_frames.empty())
        return nullptr;
    // The index is the caller's and may come from a longer animation.
    if (frameIndex >= m_frames.size())
        frameIndex = 0;
    if (timer.ticksElapsed() < m_durations[frameIndex])
        return m_frames[frameIndex];
    timer.restart();
    if (++frameIndex >= m_frames.size())
        frameIndex = 0;
    return m_frames[frameIndex];
}

void AnimatedTexture::restart()
{
    {
        const std::lock_guard lock(m_mutex);
        m_currentFrame = 0;
        m_playCount = 0;
        // Also clears the stopped flag, so a finished animation plays again.
        m_animationTimer.restart();
        if (!m_frames.empty() && getId() != 0)
            setId(m_frames[0]->getId());
    }
    g_drawPool.repaint(isOnMap() ? MAP : FOREGROUND);
}

TexturePtr AnimatedTexture::getCurrentFrame() const
{
    const std::lock_guard lock(m_mutex);
    return m_frames.empty() ? nullptr : m_frames[m_currentFrame];
}

uint32_t AnimatedTexture::getCurrentFrameIndex() const
{
    const std::lock_guard lock(m_mutex);
    return m_currentFrame;
}

bool AnimatedTexture::isPlaying() const
{
    const std::lock_guard lock(m_mutex);
    return !m_frames.empty() && !m_animationTimer.isStopped();
}
