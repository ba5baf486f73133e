#include "soundbuffer.h"

#include <vector>

#include <AL/al.h>

#include <framework/core/logger.h>

#include "alerrortext.h"
#include "soundfile.h"

SoundBuffer::SoundBuffer()
{
    ALuint id = 0;
    alGenBuffers(1, &id);
    m_bufferId = id;
}

SoundBuffer::~SoundBuffer()
{
    if (m_bufferId != 0) {
        const ALuint id = m_bufferId;
        alDeleteBuffers(1, &id);
    }
}

bool SoundBuffer::fillBuffer(const SoundFilePtr& soundFile)
{
    const ALenum format = soundFile->getSampleFormat();
    if (format == AL_UNDETERMINED) {
        g_logger.error("Unable to determine sample format for '{}'", soundFile->getName());
        return false;
    }

    // The size is the file's own claim; it is 0 when the file gives none that can be allocated.
    const int size = soundFile->getSize();
    if (size <= 0) {
        g_logger.error("Unable to fill audio buffer data for '{}'", soundFile->getName());
        return false;
    }
    std::vector<char> samples(static_cast<size_t>(size), 0);
    const int decoded = soundFile->read(samples.data(), size);
    if (decoded <= 0) {
        g_logger.error("Unable to fill audio buffer data for '{}'", soundFile->getName());
        return false;
    }
    // The whole claimed size is uploaded; what the file did not give stays silent.
    return fillBuffer(format, samples.data(), size, soundFile->getRate());
}

bool SoundBuffer::fillBuffer(const int32_t format, const void* data, const int size, const int rate)
{
    alGetError();
    alBufferData(m_bufferId, format, data, size, rate);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        g_logger.error("Unable to fill audio buffer data: {}", alErrorText(error));
        return false;
    }
    return true;
}
