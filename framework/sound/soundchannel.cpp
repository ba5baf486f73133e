#include "soundchannel.h"

#include <algorithm>
#include <random>

#include "soundmanager.h"
#include "soundsource.h"

SoundChannel::SoundChannel(const int id, SoundManager& manager)
    : m_manager(manager)
    , m_id(id)
{ }

SoundSourcePtr SoundChannel::play(
    const std::string& fileName, const float fadeTime, const float gain, const float pitch)
{
    if (!m_manager.isAudioEnabled() || !m_enabled)
        return nullptr;
    stopCurrentSource();
    // The channel's gain scales the caller's own, defaulted first, so that a muted channel stays
    // muted instead of its product falling back to full volume.
    m_currentSource = m_manager.playAtGain(fileName, fadeTime, (gain == 0 ? 1.0f : gain) * m_gain, pitch);
    if (m_currentSource)
        m_currentSource->setChannel(static_cast<uint8_t>(m_id));
    return m_currentSource;
}

void SoundChannel::stop(const float fadeTime)
{
    m_queue.clear();
    if (m_currentSource && fadeTime > 0) {
        // The source stops itself when its fade ends; until then it is still the channel's.
        m_currentSource->setFading(SoundSource::FadingOut, fadeTime);
        m_manager.stopChannelSources(m_id, m_currentSource);
        return;
    }
    if (m_currentSource) {
        m_currentSource->stop();
        m_currentSource.reset();
    }
    m_manager.stopChannelSources(m_id, nullptr);
}

void SoundChannel::enqueue(const std::string& fileName, const float fadeTime, const float gain, const float pitch)
{
    m_queue.push_back({ m_manager.resolveSoundPath(fileName), fadeTime, gain == 0 ? 1.0f : gain, pitch });
    std::random_device device("/dev/urandom");
    std::mt19937 random(device());
    std::shuffle(m_queue.begin(), m_queue.end(), random);
}

void SoundChannel::setEnabled(const bool enable)
{
    if (m_enabled == enable)
        return;
    m_enabled = enable;
    if (enable) {
        update();
        return;
    }
    if (m_currentSource) {
        m_currentSource->stop();
        m_currentSource.reset();
    }
    m_manager.stopChannelSources(m_id, nullptr);
}

void SoundChannel::setGain(const float gain)
{
    if (m_currentSource)
        m_currentSource->setGain(gain);
    m_gain = gain;
}

void SoundChannel::update()
{
    if (m_currentSource) {
        if (m_currentSource->isPlaying())
            return;
        m_currentSource.reset();
    }
    if (m_queue.empty() || !m_manager.isAudioEnabled() || !m_enabled)
        return;
    // The entry goes to the back before it plays, so the queue repeats for as long as it runs.
    const SoundQueueItem item = m_queue.front();
    m_queue.pop_front();
    m_queue.push_back(item);
    play(item.path, item.fadeTime, item.gain, item.pitch);
}

void SoundChannel::setPitch(const float pitch)
{
    m_pitch = pitch;
    if (m_currentSource)
        m_currentSource->setPitch(pitch);
}

void SoundChannel::setPosition(const Point& position)
{
    m_position = position;
    if (m_currentSource)
        m_currentSource->setPosition(position);
}

void SoundChannel::stopCurrentSource()
{
    if (m_currentSource)
        m_currentSource->stop();
}
