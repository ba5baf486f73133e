#include "soundsource.h"

#include <algorithm>
#include <cmath>

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>

#include <framework/core/logger.h>
#include <framework/stdext/time.h>

#include "alerrortext.h"
#include "soundbuffer.h"
#include "soundeffect.h"

namespace {

float steadyFadeClock()
{
    return static_cast<float>(stdext::millis()) / 1000.0f;
}

SoundSource::FadeClock fadeClock = steadyFadeClock;

// A fade of no length, or of a length that is no number, completes at once: a division by it
// would give the gain no usable value.
bool isTimedFade(const float fadeTime)
{
    return fadeTime > 0.0f && std::isfinite(fadeTime);
}

} // namespace

SoundSource::SoundSource()
{
    ALuint id = 0;
    alGetError();
    alGenSources(1, &id);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        // Without a context (no audio device) every source fails alike and the program runs
        // silent; only a real refusal, such as the source limit, is worth a message.
        if (alcGetCurrentContext())
            g_logger.error("Unable to create audio source: {}", alErrorText(error));
        id = 0;
    }
    m_sourceId = id;
    if (m_sourceId != 0)
        alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, 128.0f);
}

SoundSource::SoundSource(const Kind kind)
    : m_kind(kind)
{ }

SoundSource::~SoundSource()
{
    if (m_effectSlot != 0)
        SoundSource::removeEffect();
    if (m_sourceId != 0) {
        stopSource();
        const ALuint id = m_sourceId;
        alDeleteSources(1, &id);
    }
}

void SoundSource::setFadeClock(const FadeClock clock)
{
    fadeClock = clock ? clock : steadyFadeClock;
}

float SoundSource::fadeNow()
{
    return fadeClock();
}

void SoundSource::play()
{
    alSourcePlay(m_sourceId);
}

void SoundSource::stop()
{
    stopSource();
}

void SoundSource::stopSource()
{
    alSourceStop(m_sourceId);
    releaseBuffer();
}

void SoundSource::releaseBuffer()
{
    if (m_buffer) {
        alSourcei(m_sourceId, AL_BUFFER, 0);
        m_buffer.reset();
    }
}

bool SoundSource::isBuffering()
{
    if (m_sourceId == 0)
        return false;
    ALint state = AL_PLAYING;
    alGetSourcei(m_sourceId, AL_SOURCE_STATE, &state);
    return state != AL_STOPPED;
}

void SoundSource::setLooping(const bool looping)
{
    alSourcei(m_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    m_looping = looping;
}

void SoundSource::setRelative(const bool relative)
{
    alSourcei(m_sourceId, AL_SOURCE_RELATIVE, relative ? AL_TRUE : AL_FALSE);
    m_relative = relative;
}

void SoundSource::setReferenceDistance(const float distance)
{
    alSourcef(m_sourceId, AL_REFERENCE_DISTANCE, distance);
}

float SoundSource::getReferenceDistance() const
{
    ALfloat distance = 0;
    alGetSourcef(m_sourceId, AL_REFERENCE_DISTANCE, &distance);
    return distance;
}

void SoundSource::setGain(const float gain)
{
    alSourcef(m_sourceId, AL_GAIN, gain);
    m_gain = gain;
}

void SoundSource::setPitch(const float pitch)
{
    alSourcef(m_sourceId, AL_PITCH, pitch);
    m_pitch = pitch;
}

void SoundSource::setPosition(const Point& position)
{
    alSource3f(m_sourceId, AL_POSITION, static_cast<float>(position.x), static_cast<float>(position.y), 0.0f);
    m_position = position;
}

void SoundSource::setVelocity(const Point& velocity)
{
    alSource3f(m_sourceId, AL_VELOCITY, static_cast<float>(velocity.x), static_cast<float>(velocity.y), 0.0f);
    m_velocity = velocity;
}

void SoundSource::setRolloff(const float rolloff)
{
    alSourcef(m_sourceId, AL_ROLLOFF_FACTOR, rolloff);
}

void SoundSource::setBuffer(const SoundBufferPtr& buffer)
{
    alSourcei(m_sourceId, AL_BUFFER, buffer ? static_cast<ALint>(buffer->getBufferId()) : 0);
    m_buffer = buffer;
}

void SoundSource::setFading(const FadeState state, const float fadeTime)
{
    const float now = fadeNow();
    float startTime = now;
    if (m_fadeState != NoFading) {
        // Progress of the fade under way, 0 to 1, carried into the new one so that reversing a
        // fade half-way goes on from where it was.
        const float progress
            = isTimedFade(m_fadeTime) ? std::clamp((now - m_fadeStartTime) / m_fadeTime, 0.0f, 1.0f) : 1.0f;
        if (m_fadeState == FadingIn)
            startTime = now - (1.0f - progress) * fadeTime;
        else
            startTime = now - progress * fadeTime;
    }

    m_fadeState = state;
    m_fadeTime = fadeTime;
    m_fadeStartTime = startTime;
    m_fadeGain = m_gain;

    if (state == NoFading)
        return;
    if (!isTimedFade(fadeTime)) {
        // Done at once: a fade-in is at its target already, a fade-out has ended.
        m_fadeState = NoFading;
        if (state == FadingOut) {
            setGain(m_fadeGain);
            stop();
        }
        return;
    }
    if (state == FadingIn)
        setGain(0.0f);
}

void SoundSource::update()
{
    updateFade();
}

void SoundSource::updateFade()
{
    if (m_fadeState == NoFading)
        return;

    const float elapsed = fadeNow() - m_fadeStartTime;
    if (m_fadeState == FadingOut) {
        if (elapsed >= m_fadeTime) {
            // The gain from before the fade comes back, for whoever plays the source again.
            setGain(m_fadeGain);
            stop();
            m_fadeState = NoFading;
        } else {
            setGain((m_fadeTime - elapsed) / m_fadeTime * m_fadeGain);
        }
    } else if (m_fadeState == FadingIn) {
        if (elapsed >= m_fadeTime) {
            // The last step fell short of the target by up to one poll interval.
            setGain(m_fadeGain);
            m_fadeState = NoFading;
        } else {
            setGain(elapsed / m_fadeTime * m_fadeGain);
        }
    }
}

void SoundSource::setEffect(const SoundEffectPtr& effect)
{
    if (!effect || m_sourceId == 0)
        return;
    m_effectSlot = effect->getSlotId();
    alGetError();
    alSource3i(m_sourceId, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(m_effectSlot), 0, AL_FILTER_NULL);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
        g_logger.error("Failed to set effect on source: {}", alErrorText(error));
}

void SoundSource::removeEffect()
{
    if (m_effectSlot == 0)
        return;
    m_effectSlot = 0;
    if (m_sourceId == 0)
        return;
    alGetError();
    alSource3i(m_sourceId, AL_AUXILIARY_SEND_FILTER, AL_EFFECTSLOT_NULL, 0, AL_FILTER_NULL);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR)
        g_logger.error("Failed to remove effect on source: {}", alErrorText(error));
}
