// One OpenAL buffer of samples: a whole decoded file for a preloaded sound, or one chunk of a
// stream's rotation. Logic thread only, with the sound context current.
#pragma once

#include <cstdint>
#include <memory>

#include <framework/sound/declarations.h>

class SoundBuffer : public std::enable_shared_from_this<SoundBuffer>
{
public:
    SoundBuffer();
    ~SoundBuffer();

    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // Decodes the whole file into the buffer; false (logged) when it cannot.
    bool fillBuffer(const SoundFilePtr& soundFile);
    // Uploads prepared samples in an OpenAL format; false (logged) when OpenAL refuses them.
    bool fillBuffer(int32_t format, const void* data, int size, int rate);

    uint32_t getBufferId() const { return m_bufferId; }

private:
    uint32_t m_bufferId { 0 };
};
