/*
 * Lets a group of sources be driven as if it were one. Calls that change something go to the
 * members in the order they were added, while the two state queries combine the members' answers
 * into one. Looping, relative, gain, pitch, position and velocity are also stored in the group's
 * own fields; reference distance, fading and effects are only passed on. A call reaches just the
 * members present at that moment, so sources belong in the group before it is configured or
 * played.
 */
#include "combinedsoundsource.h"

CombinedSoundSource::CombinedSoundSource()
    : SoundSource(CombinedKind)
{ }

CombinedSoundSource::~CombinedSoundSource()
{
    // Members are released last added first, an order the vector's own destructor does not
    // promise.
    while (!m_sources.empty())
        m_sources.pop_back();
}

void CombinedSoundSource::play()
{
    for (const auto& source : m_sources)
        source->play();
}

void CombinedSoundSource::stop()
{
    for (const auto& source : m_sources)
        source->stop();
}

bool CombinedSoundSource::isBuffering()
{
    for (const auto& source : m_sources) {
        // One buffering member is enough; an empty group answers false.
        if (source->isBuffering())
            return true;
    }
    return false;
}

bool CombinedSoundSource::isPlaying()
{
    for (const auto& source : m_sources) {
        // The group counts as playing until its last member has stopped.
        if (source->isPlaying())
            return true;
    }
    return false;
}

void CombinedSoundSource::setLooping(const bool looping)
{
    m_looping = looping;
    for (const auto& source : m_sources)
        source->setLooping(looping);
}

void CombinedSoundSource::setRelative(const bool relative)
{
    m_relative = relative;
    for (const auto& source : m_sources)
        source->setRelative(relative);
}

void CombinedSoundSource::setReferenceDistance(const float distance)
{
    for (const auto& source : m_sources)
        source->setReferenceDistance(distance);
}

void CombinedSoundSource::setGain(const float gain)
{
    m_gain = gain;
    // Each member gets the full value, not a share: 0.5 on three members is 0.5 for each.
    for (const auto& source : m_sources)
        source->setGain(gain);
}

void CombinedSoundSource::setPitch(const float pitch)
{
    m_pitch = pitch;
    for (const auto& source : m_sources)
        source->setPitch(pitch);
}

void CombinedSoundSource::setPosition(const Point& position)
{
    m_position = position;
    for (const auto& source : m_sources)
        source->setPosition(position);
}

void CombinedSoundSource::setVelocity(const Point& velocity)
{
    m_velocity = velocity;
    for (const auto& source : m_sources)
        source->setVelocity(velocity);
}

void CombinedSoundSource::setFading(const FadeState state, const float fadeTime)
{
    for (const auto& source : m_sources)
        source->setFading(state, fadeTime);
}

void CombinedSoundSource::setEffect(const SoundEffectPtr& effect)
{
    for (const auto& source : m_sources)
        source->setEffect(effect);
}

void CombinedSoundSource::removeEffect()
{
    for (const auto& source : m_sources)
        source->removeEffect();
}

void CombinedSoundSource::update()
{
    for (const auto& source : m_sources)
        source->update();
}
